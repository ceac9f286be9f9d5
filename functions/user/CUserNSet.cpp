/*
 * Offers three sources for the binding of one user key: built-in waves, stored waves and stored
 * settings records. The three pickers are given the same slot, so a choice in one replaces what
 * another had put there, and the caption is drawn from that slot.
 */
#include "functions/user/CUserNSet.h"

#include "Param/menu/CFileBrowse.h"
#include "Param/menu/CFileBrowseDir.h"
#include "core/synth/CArbFileDir.h"
#include "core/record/StorePaths.h"
#include "functions/user/CUserN.h"

namespace {
constexpr int kStoredBsvText = 40, kStoredSetText = 41;
}  // namespace

CUserNSet::CUserNSet(CParam* parent, CH_Num ch, const _MenuTEXT* text, MenuTypes, QFileInfo& slot, int* selection)
    : CDirectory(ch, text, MT_DOUBLELINE_DIR, selection), m_file(slot) {
    SetParentMenu(parent);
    Add(CArbFileDir::NewBuiltInDir(parent, this, ch, slot, nullptr), -1);
    Add(new CFileBrowse(parent, ch, CLan::MStr(MSTR_INDEX(kStoredBsvText)), StorePaths::UserStore, "*.bsv", slot), -1);
    Add(new CFileBrowse(parent, ch, CLan::MStr(MSTR_INDEX(kStoredSetText)), StorePaths::UserStore, "*.set", slot), -1);
}

CUserNSet::~CUserNSet() {}

void CUserNSet::init() { Sel(0); }

int CUserNSet::enter(int flag) {
    OpenSub(flag != 0);
    // Prepares the picker that is current at the moment of entry.
    if (CParam* cur = Cur()) cur->init();
    return 0;
}

void CUserNSet::ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea, QString) {
    CUserN::ShowBinding(*this, widget, n, color, m_file);
}

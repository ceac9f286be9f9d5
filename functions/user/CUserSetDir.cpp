/*
 * Builds the menu that binds files to the user keys and keeps the bindings saved. Each entry is
 * given SysParam's own slot for its key, so a picker changes that slot directly. Opening the menu,
 * handling a key and closing it each end with a save, so a new choice needs no separate step.
 */
#include "functions/user/CUserSetDir.h"

#include "Param/menu/CFileBrowse.h"
#include "core/state/CSysParam.h"
#include "functions/user/CUser.h"
#include "functions/user/CUserNSet.h"

#include <QWidget>

namespace {
constexpr int kEntryText = 141;  // "User Setting"
constexpr int kSetDirUser1Text = 71;   // "User1"; the others follow
constexpr int kSetDirTitlePoints = 19;
// The picker's window beside the utility screen, and its columns.
constexpr int kWinX = 452, kWinY = 78, kWinW = 218, kWinH = 360;
constexpr int kRadioX = 5, kFileX = 25, kIndexX = 180;
}  // namespace

CUserSetDir::CUserSetDir(CH_Num ch, const _MenuTEXT* text, MenuTypes type, int* selection)
    : CDirectory(ch, text, type, selection) {
    EnSelectedProcess(true);
}

CUserSetDir::~CUserSetDir() {}

CUserSetDir* CUserSetDir::Build(CParam* utility) {
    const CH_Num ch = utility ? utility->CH() : CH_SYSTEM;
    auto* dir = new CUserSetDir(ch, CLan::MStr(MSTR_INDEX(kEntryText)), MT_DIR, nullptr);
    for (int n = 0; n < USER_KEYS; ++n)
        dir->Add(new CUserNSet(dir, ch, CLan::MStr(MSTR_INDEX(kSetDirUser1Text + n)), MT_DOUBLELINE_DIR,
                               SysParam.GetUserFileInfo(n), nullptr),
                 -1);
    dir->SetParentMenu(utility);
    return dir;
}

void CUserSetDir::init() {
    Sel(0);
    // There may be no parent, or one that is not a widget; the repaint is then left out.
    if (m_parentMenu) {
        m_parentMenu->init();
        if (auto* screen = dynamic_cast<QWidget*>(m_parentMenu)) screen->update();
    }
    // Static settings of CFileBrowse, so they are set again at each opening.
    CFileBrowse::SetWinArea(kWinX, kWinY, kWinW, kWinH);
    CFileBrowse::SetFileShowPos(kRadioX, kFileX, kIndexX);
    SysParam.SaveUserFileInfo();
}

void CUserSetDir::release() {
    Sel(0);
    SysParam.SaveUserFileInfo();
}

RUN_INFO CUserSetDir::Onkey(KBD_KEY key, int n) {
    // Runs before the save, because handling the key may change a slot.
    const RUN_INFO r = CDirectory::Onkey(key, n);
    SysParam.SaveUserFileInfo();
    return r;
}

void CUserSetDir::ShowTitle(QWidget* widget) { DrawTitle(widget, GetAlias(), kSetDirTitlePoints); }

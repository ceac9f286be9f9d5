#include "functions/mod/CPnCodeStr.h"

#include "Param/menu/CHostWindow.h"
#include "Param/menu/CMenuLock.h"
#include "Param/menu/MenuRegistry.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "functions/mod/ModRows.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

constexpr int CPnCodeStr::kOffered[];

namespace {
constexpr int kOfferedCount = int(std::size(CPnCodeStr::kOffered));

// Index of a whole-list position among the offered ones, -1 when not offered.
int OfferedIndex(int position) {
    const int* end = std::end(CPnCodeStr::kOffered);
    const int* hit = std::find(std::begin(CPnCodeStr::kOffered), end, position);
    return hit == end ? -1 : int(hit - std::begin(CPnCodeStr::kOffered));
}
}  // namespace

CPnCodeStr::CPnCodeStr(CH_Num ch)
    : CParamStr(ch, CLan::MStr(MSTR_INDEX(ModRows::PnCode.text)), ChRecord(ch).*ModRows::PnCode.field) {
    for (int i = 0; i < ModRows::PnCode.count; ++i) {
        const ChoiceEntry& e = ModRows::PnCode.entries[i];
        AddEntry(StrMM(CLan::TStr(LAN_INDEX(e.text)), e.value));
        if (OfferedIndex(i) < 0) m_items.back()->hide();  // the pop-up list leaves it out
    }
}

CPnCodeStr::~CPnCodeStr() = default;

void CPnCodeStr::InstallPopList() {
    if (CMenuLock::Forbidden("CPnCodeStr::InstallPopList")) return;
    SetFocusObj(this);
    if (!PopListOpener) return;
    // A code this list lacks opens it on no entry: a cancel gives -1 back
    // and keeps the code, a pick of any entry (the first too) is taken.
    const int picked = PopListOpener(MenuRegistry::MainUI(), OfferedIndex(at()), std::abs(m_cell) % SOFT_KEY_COUNT,
                                     m_items);
    if (picked >= 0 && picked < kOfferedCount) at(kOffered[picked]);
}

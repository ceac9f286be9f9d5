/*
 * Lets the user pick the modulation kind and makes the pick take effect: the pop-up list writes
 * the selection, CheckRange turns it into the work mode, and the matching menu is then brought up.
 */
#include "functions/mod/CModTypeStr.h"

#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"

namespace {
constexpr int kTypeText = 110;     // MStr "Type"
constexpr int kFirstKindText = 5;  // TStr "AM" ... "SUM" in MOD_Type order
}  // namespace

CModTypeStr::CModTypeStr(CH_Num ch) : CParamStr(ch, CLan::MStr(MSTR_INDEX(kTypeText)), ChRecord(ch).ModType) {
    // Each entry's value is its MOD_Type number, with texts in the same order: k = 2 takes text 7.
    for (int k = 0; k < MOD_TYPE_COUNT; ++k) AddEntry(StrMM(CLan::TStr(LAN_INDEX(kFirstKindText + k)), k));
}

CModTypeStr::~CModTypeStr() = default;

RUN_INFO CModTypeStr::CheckRange() {
    CSysParam::SetModWork(CH(), MOD_Type(at()));
    return RUN_OK;
}

RUN_INFO CModTypeStr::Onkey(KBD_KEY key, int) {
    if (key != KEY_F1 && key != KEY_OK) return RUN_NOT_HANDLED;
    InstallPopList();
    CheckRange();
    SysParam.SetModMenuToTop(CH());
    return RUN_OK;
}

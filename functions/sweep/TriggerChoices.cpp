#include "functions/sweep/TriggerChoices.h"

#include "Param/texts/CLan.h"
#include "Param/items/CParamStr.h"
#include "core/CSetParam.h"
#include "core/ChRecord.h"

namespace {

constexpr int kTrigEdgeText = 98;  // "Trg Edge"

const _MenuTEXT* TriggerLabel(int i) { return CLan::MStr(MSTR_INDEX(i)); }
char const** Entry(int i) { return CLan::TStr(LAN_INDEX(i)); }

}  // namespace

namespace TriggerChoices {

CParamStr* Source(CH_Num ch, int text) {
    return new CParamStr(ch, TriggerLabel(text), ChRecord(ch).Source, 3, Entry(28), Entry(29), Entry(30));
}

CParamStr* TrigOut(CH_Num ch, int text) {
    return new CParamStr(ch, TriggerLabel(text), ChRecord(ch).TrigOut, 3, StrMM(Entry(23), TRIG_OUT_OFF),
                         StrMM(Entry(31), TRIG_OUT_RISE), StrMM(Entry(32), TRIG_OUT_FALL));
}

CParamStr* TrigEdge(CH_Num ch) {
    return new CParamStr(ch, TriggerLabel(kTrigEdgeText), ChRecord(ch).TrigEdge, 2, Entry(31), Entry(32));
}

}  // namespace TriggerChoices

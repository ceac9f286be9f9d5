/*
 * Builds the trigger items straight over the channel record's fields, so a choice made in the
 * sweep group is the one the burst group shows, and hands each new item to its caller.
 */
#include "functions/sweep/TriggerChoices.h"

#include "Param/texts/CLan.h"
#include "Param/items/CParamStr.h"
#include "Param/texts/TextSlots.h"
#include "core/hw/CSetParam.h"
#include "core/record/ChRecord.h"

namespace {

constexpr int kTrigEdgeText = 98;  // "Trg Edge"

}  // namespace

namespace TriggerChoices {

CParamStr* Source(CH_Num ch, int text) {
    return new CParamStr(ch, MenuText(text), ChRecord(ch).Source, 3, ShortText(28), ShortText(29), ShortText(30));
}

CParamStr* TrigOut(CH_Num ch, int text) {
    // Position 1, Rise, stands for code 2, so the entries carry explicit values.
    return new CParamStr(ch, MenuText(text), ChRecord(ch).TrigOut, 3, StrMM(ShortText(23), TRIG_OUT_OFF),
                         StrMM(ShortText(31), TRIG_OUT_RISE), StrMM(ShortText(32), TRIG_OUT_FALL));
}

CParamStr* TrigEdge(CH_Num ch) {
    return new CParamStr(ch, MenuText(kTrigEdgeText), ChRecord(ch).TrigEdge, 2, ShortText(31), ShortText(32));
}

}  // namespace TriggerChoices

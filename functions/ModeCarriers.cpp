#include "functions/ModeCarriers.h"

#include "Param/CGroupParam.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"

namespace {

constexpr BASE_WAVE_TYPE kSweep[] = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB};
// Noise stays among the N-cycle carriers, as the shipped list has it.
constexpr BASE_WAVE_TYPE kNCycle[] = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB, WAVE_PULSE, WAVE_NOISE};
constexpr BASE_WAVE_TYPE kGated[] = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB, WAVE_PULSE, WAVE_NOISE};
constexpr BASE_WAVE_TYPE kInfinite[] = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB, WAVE_PULSE};

template <int N>
constexpr ModeCarrierRow Row(GroupSlot slot, const BASE_WAVE_TYPE (&list)[N], int text) {
    return {slot, list, N, LAN_INDEX(text)};
}

constexpr ModeCarrierRow kRows[] = {
    Row(SLOT_SWEEP, kSweep, 150),
    Row(SLOT_BURST_NCYC, kNCycle, 151),
    Row(SLOT_BURST_GATED, kGated, 152),
    Row(SLOT_BURST_INFINITE, kInfinite, 153),
};

}  // namespace

namespace ModeCarriers {

const ModeCarrierRow* Find(int slot) {
    for (const ModeCarrierRow& r : kRows)
        if (r.slot == slot) return &r;
    return nullptr;
}

void Allow(int slot, const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) {
    const ModeCarrierRow* r = Find(slot);
    list = r ? r->list : nullptr;
    count = r ? r->count : 0;
    text = r ? r->text : LAN_INDEX_FIRST;
}

RUN_INFO Limit(CGroupParam& group, bool writeType) {
    const CH_Num ch = group.CH();
    RUN_INFO info = RUN_OK;
    CSysParam::SetBaseWave(ch, group.WaveformLimit(*CSysParam::BaseWave(ch), info));
    if (writeType) CSetParam::SetBaseWaveType(ch);
    return info;
}

}  // namespace ModeCarriers

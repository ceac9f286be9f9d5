/*
 * Keeps a constant table with the base waves and the refusal text for each mode slot, and answers
 * lookups from it. Row finds a slot's entry and Allow unpacks it into the values a group reports.
 * Limit works from the group's side: it asks the group which wave the channel may keep and stores
 * the answer.
 */
#include "functions/ModeCarriers.h"

#include "Param/menu/CGroupParam.h"
#include "core/hw/CSetParam.h"

namespace {

constexpr BASE_WAVE_TYPE kPeriodic[] = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB};
constexpr BASE_WAVE_TYPE kBurstNoNoise[] = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB, WAVE_PULSE};
// Noise stays among the N-cycle carriers too, as the shipped list has it.
constexpr BASE_WAVE_TYPE kBurstNoise[] = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB, WAVE_PULSE, WAVE_NOISE};
constexpr BASE_WAVE_TYPE kSineOnly[] = {WAVE_SINE};
constexpr BASE_WAVE_TYPE kPulseOnly[] = {WAVE_PULSE};
constexpr BASE_WAVE_TYPE kAllButDC[] = {WAVE_SINE,  WAVE_SQUARE, WAVE_RAMP,    WAVE_PULSE,
                                        WAVE_NOISE, WAVE_ARB,    WAVE_HARMONIC};

// N is deduced from the array, so the count of a row cannot drift from its list: kPeriodic gives 4
// and kSineOnly gives 1.
template <size_t N>
constexpr ModeCarrierRow MakeRow(int slot, const BASE_WAVE_TYPE (&waves)[N], int text) {
    return {GroupSlot(slot), waves, int(N), LAN_INDEX(text)};
}

// The rows point at the arrays above, which live for the whole run, so pointers handed out by Row
// and Allow stay valid. Row takes the first match, so a second row for a slot would have no
// effect.
constexpr ModeCarrierRow kRows[] = {
    MakeRow(SLOT_SWEEP, kPeriodic, 150),
    MakeRow(SLOT_BURST_NCYC, kBurstNoise, 151),
    MakeRow(SLOT_BURST_GATED, kBurstNoise, 152),
    MakeRow(SLOT_BURST_INFINITE, kBurstNoNoise, 153),
    MakeRow(SLOT_MOD_FIRST + MOD_AM, kPeriodic, 138),
    MakeRow(SLOT_MOD_FIRST + MOD_FM, kPeriodic, 139),
    MakeRow(SLOT_MOD_FIRST + MOD_PM, kPeriodic, 140),
    MakeRow(SLOT_MOD_FIRST + MOD_ASK, kPeriodic, 141),
    MakeRow(SLOT_MOD_FIRST + MOD_FSK, kPeriodic, 142),
    MakeRow(SLOT_MOD_FIRST + MOD_PSK, kPeriodic, 143),
    MakeRow(SLOT_MOD_FIRST + MOD_BPSK, kPeriodic, 144),
    MakeRow(SLOT_MOD_FIRST + MOD_QPSK, kPeriodic, 145),
    MakeRow(SLOT_MOD_FIRST + MOD_OSK, kSineOnly, 146),
    MakeRow(SLOT_MOD_FIRST + MOD_QAM, kSineOnly, 147),
    MakeRow(SLOT_MOD_FIRST + MOD_PWM, kPulseOnly, 148),
    MakeRow(SLOT_MOD_FIRST + MOD_SUM, kAllButDC, 149),
};

}  // namespace

const ModeCarrierRow* ModeCarriers::Row(int slot) {
    for (const ModeCarrierRow& r : kRows)
        if (r.slot == slot) return &r;
    return nullptr;
}

void ModeCarriers::Allow(int slot, const BASE_WAVE_TYPE*& waves, int& count, LAN_INDEX& text) {
    const ModeCarrierRow* r = Row(slot);
    waves = r ? r->waves : nullptr;
    count = r ? r->count : 0;
    text = r ? r->text : LAN_INDEX_FIRST;
}

RUN_INFO ModeCarriers::Limit(CGroupParam& group, bool writeType) {
    const CH_Num ch = group.CH();
    RUN_INFO info = RUN_OK;
    // WaveformLimit returns the wave to keep and sets info. The result is stored before the write
    // below, which is given only the channel and not the wave.
    CSysParam::SetBaseWave(ch, group.WaveformLimit(*CSysParam::BaseWave(ch), info));
    if (writeType) CSetParam::SetBaseWaveType(ch);
    return info;
}

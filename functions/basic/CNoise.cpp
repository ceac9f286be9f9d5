/*
 * Outputs a noise table that repeats at a fixed rate, with only the levels left to edit. The item
 * set is built with LEVELS alone, so its own frequency and phase items are null, and the group's
 * separate freq serves both the level checks and SetFre.
 */
#include "functions/basic/CNoise.h"

#include "Param/items/CParamAmp.h"
#include "Param/items/CParamDouble.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/WaveMemLayout.h"
#include "functions/basic/BasicWaveRows.h"

namespace {

// Both channels' noise groups share it.
double& RepeatFre() {
    // A static keeps the reference held by each group's item valid until the program ends.
    static double f = CNoise::kRepeatFre;
    return f;
}

}  // namespace

CNoise::CNoise(CH_Num ch, const _MenuTEXT* text, int* selection)
    : CGroupParam(ch, text, selection), m_items(ch, WAVE_NOISE, CBasicWaveItems::LEVELS) {
    freq = MakeItem(ch, BasicRows::NoiseFreq, WAVE_PULSE, RepeatFre());
    // With frequency and phase missing, the layout is Amp/High at 0 and Offset/Low at 1 in every
    // work mode.
    LayOut(*this, m_items.Layout());
}

CNoise::~CNoise() { delete freq; }

RUN_INFO CNoise::CheckRange() {
    m_items.CheckEditedPair(freq, Cur());
    return RUN_OK;
}

RUN_INFO CNoise::Execute() {
    const CH_Num ch = CH();
    // Bounds the levels before they are sent.
    CheckRange();
    CSetParam::SetBaseWaveData(ch, CWaveGreate::GetWaveMem(ch) + WM_BASE, WAVE_POINTS, CSetParam::kBothBanks);
    CSetParam::SetFre(freq);
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
    CSetParam::SetBaseWaveType(ch);
    CSetParam::SetAmpOffset(ch, 0.0, m_items.amp->DoubleValue(), m_items.offset->DoubleValue());
    return RUN_OK;
}

// Gives null for the frequency, as the set has none.
CParam* CNoise::StateItem(GroupItem which) { return m_items.StateItem(which); }

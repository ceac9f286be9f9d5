/*
 * Programs frequency modulation as a fixed run of steps, in which a newly chosen arbitrary file is
 * loaded before the table step. The value returned is the carrier step's result, and nothing after
 * it changes that value. The deviation is limited separately, in CheckRange, which clamps the same
 * stored item that Execute later sends.
 */
#include "functions/mod/CModFM.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "functions/mod/ModRows.h"

#include <algorithm>

CModFM::CModFM(CH_Num ch, const _MenuTEXT* text)
    : CModWave(ch, text, MOD_FM, ModRows::Source06),
      m_freq(Own(MakeItem(ch, ModRows::ModFreq, WAVE_SINE))),
      m_dev(Own(MakeItem(ch, ModRows::FmDev, WAVE_SINE))) {}

CModFM::~CModFM() = default;

void CModFM::UpdateItem() { LayOutWave(m_freq, m_dev, m_freq, m_dev); }

RUN_INFO CModFM::CheckRange() {
    const double fc = SysParam.GetBaseWaveFre(CH());
    double lowest, highest;
    CarrierScope(lowest, highest);
    // A carrier above its wave's bound leaves no room: 0, never a negative bound.
    const double room = std::max(0.0, std::min(fc, highest - fc));
    // The swing may go neither below zero nor above the wave's top: with a top of 60 MHz, carriers
    // of 10 MHz and 50 MHz both allow 10 MHz.
    ClampInto(m_dev, 0.0, room);
    return RUN_OK;
}

RUN_INFO CModFM::Execute() {
    const CH_Num ch = CH();
    LoadArbData();
    const RUN_INFO result = CarrierStep();
    UpdateItem();
    TableStep(IsArb());
    WorkModeStep();
    ModFreStep(m_freq, IsNoise());
    TrigConnectorStep();
    // The trigger gets 1 for Source code 6 and 0 for the rest, not the code itself.
    CSetParam::SetTrigAndEdge(ch, IsCode6() ? 1 : 0, 2);
    CSetParam::SetModWaveType(ch, SentWaveType(IsCode6()));
    CSetParam::SetModFreDev(m_dev);
    AmpOffsetStep();
    return result;
}

CParam* CModFM::StateItem(GroupItem which) { return which == GI_FM_DEV ? m_dev : CModWave::StateItem(which); }

std::vector<CParam*> CModFM::Entries() { return WaveEntries({m_freq, m_dev}); }

/*
 * Programs phase modulation of the carrier by an internal wave or an external input. Soft keys and
 * arbitrary data are brought up to date before the carrier step, whose result is returned after
 * the table, frequency, trigger, wave type and deviation have been sent.
 */
#include "functions/mod/CModPM.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/hw/CSetParam.h"
#include "functions/mod/ModRows.h"

CModPM::CModPM(CH_Num ch, const _MenuTEXT* text)
    : CModWave(ch, text, MOD_PM, ModRows::Source06),
      m_freq(Own(MakeItem(ch, ModRows::PmFreq, WAVE_SINE))),
      m_dev(Own(MakeItem(ch, ModRows::PmDev, WAVE_SINE))) {}

CModPM::~CModPM() = default;

// The first two arguments give the key order; the last two tell which item noise drops and which
// one an external source keeps.
void CModPM::UpdateItem() { LayOutWave(m_dev, m_freq, m_freq, m_dev); }

RUN_INFO CModPM::Execute() {
    const CH_Num ch = CH();
    UpdateItem();
    LoadArbData();
    const RUN_INFO result = CarrierStep();
    TableStep(IsArb());
    WorkModeStep();
    ModFreStep(m_freq, IsNoise());
    CSetParam::SetTrigAndEdge(ch, Source()->IntValue(), 2);
    CSetParam::SetModWaveType(ch, SentWaveType(IsCode6()));
    CSetParam::SetModPhaseDev(m_dev);
    return result;
}

std::vector<CParam*> CModPM::Entries() { return WaveEntries({m_dev, m_freq}); }

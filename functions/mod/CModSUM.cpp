/*
 * Programs the weighted sum of the carrier and a modulating wave. Execute sends the carrier,
 * table, frequency, trigger and wave type from the stored items, but converts the depth on the way
 * out.
 */
#include "functions/mod/CModSUM.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/hw/CSetParam.h"
#include "functions/mod/ModRows.h"

#include <memory>

CModSUM::CModSUM(CH_Num ch, const _MenuTEXT* text)
    : CModWave(ch, text, MOD_SUM, ModRows::Source06),
      m_freq(Own(MakeItem(ch, ModRows::SumFreq, WAVE_SINE))),
      m_depth(Own(MakeItem(ch, ModRows::SumDepth, WAVE_SINE))) {}

CModSUM::~CModSUM() = default;

void CModSUM::UpdateItem() { LayOutWave(m_freq, m_depth, m_freq, m_depth); }

RUN_INFO CModSUM::Execute() {
    const CH_Num ch = CH();
    const RUN_INFO result = CarrierStep();
    UpdateItem();
    LoadArbData();
    NormalizedTableStep(IsArb());
    WorkModeStep();
    ModFreStep(m_freq, IsNoise());
    CSetParam::SetTrigAndEdge(ch, Source()->IntValue(), 2);
    CSetParam::SetModWaveType(ch, SentWaveType(IsExternal()));
    double carrierShare = 100 - m_depth->DoubleValue();
    // The setter takes an item, so a temporary one carries the complement: a depth of 30 % is sent
    // as 70 %. The stored depth, which the user sees, stays 30 %.
    const std::unique_ptr<CParamDouble> sent(MakeItem(ch, ModRows::SumDepth, WAVE_SINE, carrierShare));
    CSetParam::SetModDepth(sent.get());
    return result;
}

std::vector<CParam*> CModSUM::Entries() { return WaveEntries({m_freq, m_depth}); }

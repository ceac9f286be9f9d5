/*
 * Lowers the carrier to leave room for the modulation depth, and programs amplitude modulation.
 * CheckRange works on the stored amplitude and depth, while Execute loads the table data, settles
 * the carrier and then writes source, table, work mode, frequency and depth.
 */
#include "functions/mod/CModAM.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "functions/mod/ModRows.h"

CModAM::CModAM(CH_Num ch, const _MenuTEXT* text)
    : CModWave(ch, text, MOD_AM, ModRows::Source06),
      m_freq(Own(MakeItem(ch, ModRows::ModFreq, WAVE_SINE))),
      m_depth(Own(MakeItem(ch, ModRows::AmDepth, WAVE_SINE))) {}

CModAM::~CModAM() = default;

void CModAM::UpdateItem() { LayOutWave(m_freq, m_depth, m_freq, m_depth); }

RUN_INFO CModAM::CheckRange() {
    const CH_Num ch = CH();
    const double amax = CSysParam::Character(ch)->GetMaxAmpAtFreq(SysParam.GetCurWorkModeMaxFreq(ch));
    const double amp = SysParam.GetBaseWaveAmp(ch);
    double depth = m_depth->DoubleValue();
    // Above 100 % only half the excess counts: 120 becomes 60 + 50 = 110, and 100 would stay 100,
    // so there is no jump. With amax 5 and amp 20, a depth of 100 gives 1 > 0.5, and the amplitude
    // drops to 10.
    if (depth > 100) depth = depth / 2 + 50;
    // A 0 Vpp carrier (or a 0 % depth) fits every output: nothing to lower.
    if (amp > 0 && depth > 0 && depth / 100 > 2 * amax / amp) SysParam.SetBaseWaveAmp(ch, 2 * amax / (depth / 100));
    return CDirectory::CheckRange();
}

RUN_INFO CModAM::Execute() {
    const CH_Num ch = CH();
    UpdateItem();
    LoadArbData();
    // A refused carrier does not stop the sequence; the remaining steps still run and the refusal
    // is returned at the end.
    const RUN_INFO result = CarrierStep();
    CSetParam::SetTrigAndEdge(ch, Source()->IntValue(), 2);
    TableStep(IsArb());
    WorkModeStep();
    ModFreStep(m_freq, IsNoise());
    CSetParam::SetModWaveType(ch, SentWaveType(IsExternal()));
    CSetParam::SetModDepth(m_depth);
    return result;
}

CParam* CModAM::StateItem(GroupItem which) { return which == GI_MOD_FREQ ? m_freq : CModWave::StateItem(which); }

std::vector<CParam*> CModAM::Entries() { return WaveEntries({m_freq, m_depth}); }

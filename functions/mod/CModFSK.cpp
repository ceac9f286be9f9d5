#include "functions/mod/CModFSK.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/CChCharacter.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"
#include "functions/mod/ModOverlays.h"
#include "functions/mod/ModRows.h"

CModFSK::CModFSK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_FSK),
      m_source(MakeChoice(ch, ModRows::Source16)),
      m_hop(MakeItem(ch, ModRows::FskHop, WAVE_SINE)),
      m_rate(MakeItem(ch, ModRows::KeyRate, WAVE_SINE)) {
    UpdateItem();
}

CModFSK::~CModFSK() {
    delete m_rate;
    delete m_hop;
    delete m_source;
}

bool CModFSK::IsExternal() const { return m_source->IntValue() == MODWAVE_EXTERNAL; }

void CModFSK::UpdateItem() {
    if (IsExternal())
        LayOutItems({m_source, m_hop});
    else
        LayOutItems({m_source, m_rate, m_hop});
}

RUN_INFO CModFSK::Execute() {
    const CH_Num ch = CH();
    double lowest = 0, highest = 0;
    CChCharacter::GetBWFreScope(*CSysParam::BaseWave(ch), lowest, highest);
    m_hop->GetData()->Set(lowest, highest, -1, -1);
    m_hop->CheckRange();
    const RUN_INFO result = CarrierStep();
    UpdateItem();
    WorkModeStep();
    KeyedSourceSteps(m_source);
    CSetParam::SetSweepStopFre(m_hop);
    if (CGroupParam* base = SysParam[ch][SLOT_BASE]) base->CheckRange();
    CSetParam::SetAmpOffset(ch, SysParam.GetCurWorkModeMaxFreq(ch), SysParam.GetBaseWaveAmp(ch),
                            SysParam.GetBaseWaveOffset(ch));
    if (!IsExternal()) CSetParam::SetModFre(m_rate);
    return result;
}

int CModFSK::DrawModWave(QWidget* widget) {
    ModOverlays::DrawKeyingSteps(
        widget, ModOverlays::KeyingSteps(MOD_FSK, PreviewX0(CH()), PreviewBaseLine(), CSysParam::IsOpenCntDgt()));
    return 0;
}

CParam* CModFSK::StateItem(GroupItem which) { return which == GI_FSK_HOP ? m_hop : nullptr; }

std::vector<CParam*> CModFSK::Entries() { return EntriesWith({m_source, m_rate, m_hop}); }

#include "functions/basic/CSine.h"

#include "Param/CParamAmp.h"
#include "Param/CParamDMTime.h"
#include "Param/CParamDouble.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"
#include "core/CWaveGreate.h"
#include "core/WaveMemLayout.h"

namespace {
constexpr int kBothBanks = 3;
}

CSine::CSine(CH_Num ch, const _MenuTEXT* text, int* selection)
    : CGroupParam(ch, text, selection), m_items(ch, WAVE_SINE) {
    UpdateItem();
}

CSine::~CSine() = default;

void CSine::UpdateItem() { LayOut(*this, m_items.Layout()); }

RUN_INFO CSine::CheckRange() {
    m_items.freqPeriod->CheckRange();
    m_items.CheckLevels(Cur());
    return RUN_OK;
}

RUN_INFO CSine::Execute() {
    const CH_Num ch = CH();
    CSetParam::SetBaseWaveData(ch, CWaveGreate::GetWaveMem(ch) + WM_BASE, WAVE_POINTS, kBothBanks);
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
    CSetParam::SetBaseWaveType(ch);
    CSetParam::SetFre(m_items.freqPeriod);
    CSetParam::SetAmpOffset(ch, SysParam.GetCurWorkModeMaxFreq(ch), m_items.amp->DoubleValue(),
                            m_items.offset->DoubleValue());
    CSetParam::SetPhase(m_items.phase);
    return RUN_OK;
}

CParam* CSine::StateItem(GroupItem which) { return m_items.StateItem(which); }

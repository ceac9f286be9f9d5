#include "functions/mod/CModBPSK.h"

#include "Param/items/CParamDouble.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"
#include "core/ChRecord.h"
#include "functions/mod/CPnCodeStr.h"
#include "functions/mod/ModOverlays.h"
#include "functions/mod/ModRows.h"

CModBPSK::CModBPSK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_BPSK),
      m_rate(MakeItem(ch, ModRows::KeyRate, WAVE_SINE)),
      m_phase(MakeItem(ch, ModRows::BpskPhase, WAVE_SINE)),
      m_data(new CPnCodeStr(ch)) {
    UpdateItem();
}

CModBPSK::~CModBPSK() {
    delete m_data;
    delete m_phase;
    delete m_rate;
}

void CModBPSK::UpdateItem() { LayOutItems({m_phase, m_data, m_rate}); }

RUN_INFO CModBPSK::Execute() {
    const CH_Num ch = CH();
    UpdateItem();
    ChRecord(ch).Source = 0;  // internal
    const RUN_INFO result = CarrierStep();
    WorkModeStep();
    TrigConnectorStep();
    CSetParam::SetTrigAndEdge(ch, 0, 2);
    CSetParam::SetModWaveType(ch, MODWAVE_SINE);
    CSetParam::SetPN_SEL(m_data);
    CSetParam::SetModFre(m_rate);
    CSetParam::SetPhase1(m_phase);
    return result;
}

int CModBPSK::DrawModWave(QWidget* widget) {
    ModOverlays::DrawKeyingSteps(
        widget, ModOverlays::KeyingSteps(MOD_BPSK, PreviewX0(CH()), PreviewBaseLine(), CSysParam::IsOpenCntDgt()));
    return 0;
}

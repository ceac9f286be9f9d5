#include "functions/mod/CModQPSK.h"

#include "Param/items/CParamDouble.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"
#include "functions/mod/CPnCodeStr.h"
#include "functions/mod/ModOverlays.h"
#include "functions/mod/ModRows.h"

CModQPSK::CModQPSK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_QPSK),
      m_rate(MakeItem(ch, ModRows::KeyRate, WAVE_SINE)),
      m_data(new CPnCodeStr(ch)),
      m_phase{MakeItem(ch, ModRows::QpskPhase1, WAVE_SINE), MakeItem(ch, ModRows::QpskPhase2, WAVE_SINE),
              MakeItem(ch, ModRows::QpskPhase3, WAVE_SINE)} {
    LayOutItems({m_data, m_rate, m_phase[0], m_phase[1], m_phase[2]});
}

CModQPSK::~CModQPSK() {
    for (CParamDouble* p : m_phase) delete p;
    delete m_data;
    delete m_rate;
}

RUN_INFO CModQPSK::Execute() {
    const RUN_INFO result = CarrierStep();
    WorkModeStep();
    CSetParam::SetPN_SEL(m_data);
    CSetParam::SetModFre(m_rate);
    CSetParam::SetPhase1(m_phase[0]);
    CSetParam::SetPhase2(m_phase[1]);
    CSetParam::SetPhase3(m_phase[2]);
    return result;
}

int CModQPSK::DrawModWave(QWidget* widget) {
    ModOverlays::DrawKeyingSteps(
        widget, ModOverlays::KeyingSteps(MOD_QPSK, PreviewX0(CH()), PreviewBaseLine(), CSysParam::IsOpenCntDgt()));
    return 0;
}

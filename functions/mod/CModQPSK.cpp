/*
 * Programs four-phase keying from a pseudo-random code. The constructor creates the items and lays
 * them out once, so Execute has no layout step: it runs the carrier and work mode steps, then
 * sends code, rate and phases.
 */
#include "functions/mod/CModQPSK.h"

#include "Param/items/CParamDouble.h"
#include "core/hw/CSetParam.h"
#include "functions/mod/CPnCodeStr.h"
#include "functions/mod/ModRows.h"

CModQPSK::CModQPSK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_QPSK),
      m_rate(Own(MakeItem(ch, ModRows::KeyRate, WAVE_SINE))),
      m_data(Own(new CPnCodeStr(ch))),
      m_phase{Own(MakeItem(ch, ModRows::QpskPhase1, WAVE_SINE)), Own(MakeItem(ch, ModRows::QpskPhase2, WAVE_SINE)),
              Own(MakeItem(ch, ModRows::QpskPhase3, WAVE_SINE))} {
    // Fixed soft keys: QPSK has no layout of its own to run later.
    LayOutItems({m_data, m_rate, m_phase[0], m_phase[1], m_phase[2]});
}

CModQPSK::~CModQPSK() = default;

RUN_INFO CModQPSK::Execute() {
    const RUN_INFO result = CarrierStep();
    WorkModeStep();
    CSetParam::SetPN_SEL(m_data);
    CSetParam::SetModFre(m_rate);
    // The array counts from 0 and the setters from 1: m_phase[0] goes to SetPhase1 and m_phase[2]
    // to SetPhase3.
    CSetParam::SetPhase1(m_phase[0]);
    CSetParam::SetPhase2(m_phase[1]);
    CSetParam::SetPhase3(m_phase[2]);
    return result;
}

int CModQPSK::DrawModWave(QWidget* widget) { return DrawKeyingSteps(widget); }

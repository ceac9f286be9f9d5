/*
 * Programs a pulse carrier whose duty cycle is swung by a modulating wave. The deviation is
 * handled last: its bound is worked out from the carrier's present duty and frequency, the stored
 * item is clamped to it, and the clamped value is sent.
 */
#include "functions/mod/CModPWM.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "functions/mod/ModRows.h"

#include <algorithm>

namespace {
constexpr double kDutyMargin = 0.02;  // %
}

CModPWM::CModPWM(CH_Num ch, const _MenuTEXT* text)
    : CModWave(ch, text, MOD_PWM, ModRows::Source01),
      m_rate(Own(MakeItem(ch, ModRows::PwmRate, WAVE_SINE))),
      m_duty(Own(MakeItem(ch, ModRows::PwmDuty, WAVE_SINE))) {}

CModPWM::~CModPWM() = default;

void CModPWM::UpdateItem() { LayOutWave(m_duty, m_rate, m_rate, m_duty); }

double CModPWM::DutyDevBound(double duty, double fc, double maxSquare) {
    // With a duty of 50 %, a 1 MHz carrier and a 25 MHz square limit, this is 50 - 2 - 0.02 =
    // 47.98 %. A duty of 1 % would give a negative margin, so the bound becomes 0.
    const double m = std::min(duty, 100 - duty) - 100 * fc / (2 * maxSquare) - kDutyMargin;
    return m > 0 ? m : 0;
}

RUN_INFO CModPWM::Execute() {
    const CH_Num ch = CH();
    UpdateItem();
    LoadArbData();
    const RUN_INFO result = CarrierStep();
    WorkModeStep();
    const int source = Source()->IntValue();
    CSetParam::SetTrigAndEdge(ch, source, 2);
    CSetParam::SetModWaveType(ch, MOD_WAVE_TYPE(source));
    // The external code of this Source row is 1, so any nonzero source counts and the external
    // wave type is sent explicitly.
    if (IsExternal()) {
        CSetParam::SetModWaveType(ch, MODWAVE_EXTERNAL);
    } else {
        CSetParam::SetModWaveType(ch, SentWaveType(false));
        ModFreStep(m_rate, IsNoise());
    }
    if (IsArb())
        TableStep(true);
    else
        NormalizedTableStep(false);
    const double bound = DutyDevBound(SysParam.GetBaseWaveDuty(ch), SysParam.GetBaseWaveFre(ch), Bandwidth.MaxSquareFre);
    ClampInto(m_duty, 0.0, bound);
    CSetParam::SetModPWMDutyDev(m_duty);
    return result;
}

std::vector<CParam*> CModPWM::Entries() { return WaveEntries({m_duty, m_rate}); }

/*
 * Programs binary phase keying from an internal code: phase, code data and rate are the kind's own
 * items, and the remaining steps come from CMod.
 */
#include "functions/mod/CModBPSK.h"

#include "Param/items/CParamDouble.h"
#include "core/hw/CSetParam.h"
#include "core/record/ChRecord.h"
#include "functions/mod/CPnCodeStr.h"
#include "functions/mod/ModRows.h"

CModBPSK::CModBPSK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_BPSK),
      m_rate(Own(MakeItem(ch, ModRows::KeyRate, WAVE_SINE))),
      m_phase(Own(MakeItem(ch, ModRows::BpskPhase, WAVE_SINE))),
      m_data(Own(new CPnCodeStr(ch))) {}

CModBPSK::~CModBPSK() = default;

void CModBPSK::UpdateItem() { LayOutItems({m_phase, m_data, m_rate}); }

RUN_INFO CModBPSK::Execute() {
    const CH_Num ch = CH();
    UpdateItem();
    // This kind lists no Source item, so the stored source is forced to internal here, before the
    // carrier and trigger steps run.
    ChRecord(ch).Source = 0;  // internal
    const RUN_INFO result = CarrierStep();
    WorkModeStep();
    TrigConnectorStep();
    InternalCodeStep();
    CSetParam::SetPN_SEL(m_data);
    CSetParam::SetModFre(m_rate);
    CSetParam::SetPhase1(m_phase);
    return result;
}

int CModBPSK::DrawModWave(QWidget* widget) { return DrawKeyingSteps(widget); }

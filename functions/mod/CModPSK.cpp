/*
 * Programs keying between phases, driven by an internal square wave or an external input. After
 * the carrier step, Execute refreshes the soft keys, sets up the keying source and sends phase and
 * rate from the stored items.
 */
#include "functions/mod/CModPSK.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/hw/CSetParam.h"
#include "functions/mod/ModRows.h"

namespace {
constexpr int kInternalCode = 1;  // the square keying wave
}

CModPSK::CModPSK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_PSK),
      m_source(Own(MakeChoice(ch, ModRows::Source16))),
      m_phase(Own(MakeItem(ch, ModRows::PskPhase, WAVE_SINE))),
      m_rate(Own(MakeItem(ch, ModRows::PskRate, WAVE_SINE))) {}

CModPSK::~CModPSK() = default;

void CModPSK::UpdateItem() { LayOutKeyed(m_source, m_rate, m_phase); }

RUN_INFO CModPSK::Execute() {
    const RUN_INFO result = CarrierStep();
    UpdateItem();
    WorkModeStep();
    KeyedSourceSteps(m_source);
    // One item feeds both phase setters, so the two always get the same value.
    CSetParam::SetPhase1(m_phase);
    CSetParam::SetPhase(m_phase);
    // The rate matters only to internal keying; with another source it is not sent.
    if (m_source->IntValue() == kInternalCode) CSetParam::SetModFre(m_rate);
    return result;
}

int CModPSK::DrawModWave(QWidget*) { return 0; }

std::vector<CParam*> CModPSK::Entries() { return EntriesWith({m_source, m_rate, m_phase}); }

#include "functions/mod/CModPSK.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/CSetParam.h"
#include "functions/mod/ModRows.h"

namespace {
constexpr int kInternalCode = 1;  // the square keying wave
}

CModPSK::CModPSK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_PSK),
      m_source(MakeChoice(ch, ModRows::Source16)),
      m_phase(MakeItem(ch, ModRows::PskPhase, WAVE_SINE)),
      m_rate(MakeItem(ch, ModRows::PskRate, WAVE_SINE)) {
    UpdateItem();
}

CModPSK::~CModPSK() {
    delete m_rate;
    delete m_phase;
    delete m_source;
}

void CModPSK::UpdateItem() {
    if (m_source->IntValue() == MODWAVE_EXTERNAL)
        LayOutItems({m_source, m_phase});
    else
        LayOutItems({m_source, m_rate, m_phase});
}

RUN_INFO CModPSK::Execute() {
    const RUN_INFO result = CarrierStep();
    UpdateItem();
    WorkModeStep();
    KeyedSourceSteps(m_source);
    CSetParam::SetPhase1(m_phase);
    CSetParam::SetPhase(m_phase);
    if (m_source->IntValue() == kInternalCode) CSetParam::SetModFre(m_rate);
    return result;
}

int CModPSK::DrawModWave(QWidget*) { return 0; }

std::vector<CParam*> CModPSK::Entries() { return EntriesWith({m_source, m_rate, m_phase}); }

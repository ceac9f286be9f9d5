/*
 * Runs amplitude-shift keying from the shared steps of CMod, adding only the keying rate.
 */
#include "functions/mod/CModASK.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/hw/CSetParam.h"
#include "functions/mod/ModRows.h"

CModASK::CModASK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_ASK),
      m_source(Own(MakeChoice(ch, ModRows::Source16))),
      m_freq(Own(MakeItem(ch, ModRows::AskFreq, WAVE_SINE))) {}

CModASK::~CModASK() = default;

void CModASK::UpdateItem() { LayOutKeyed(m_source, m_freq, nullptr); }

RUN_INFO CModASK::Execute() {
    const RUN_INFO result = CarrierStep();
    // The keys are laid out again on each run because an external source hides the rate.
    UpdateItem();
    WorkModeStep();
    KeyedSourceSteps(m_source);
    // The rate is written even when the source is external and its key is hidden.
    CSetParam::SetModFre(m_freq);
    return result;
}

int CModASK::DrawModWave(QWidget* widget) { return DrawKeyingSteps(widget); }

std::vector<CParam*> CModASK::Entries() { return EntriesWith({m_source, m_freq}); }

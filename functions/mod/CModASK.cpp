#include "functions/mod/CModASK.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"
#include "functions/mod/ModOverlays.h"
#include "functions/mod/ModRows.h"

CModASK::CModASK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_ASK), m_source(MakeChoice(ch, ModRows::Source16)), m_freq(MakeItem(ch, ModRows::AskFreq, WAVE_SINE)) {
    UpdateItem();
}

CModASK::~CModASK() {
    delete m_freq;
    delete m_source;
}

void CModASK::UpdateItem() {
    if (m_source->IntValue() == MODWAVE_EXTERNAL)
        LayOutItems({m_source});
    else
        LayOutItems({m_source, m_freq});
}

RUN_INFO CModASK::Execute() {
    const RUN_INFO result = CarrierStep();
    UpdateItem();
    WorkModeStep();
    KeyedSourceSteps(m_source);
    CSetParam::SetModFre(m_freq);
    return result;
}

int CModASK::DrawModWave(QWidget* widget) {
    ModOverlays::DrawKeyingSteps(
        widget, ModOverlays::KeyingSteps(MOD_ASK, PreviewX0(CH()), PreviewBaseLine(), CSysParam::IsOpenCntDgt()));
    return 0;
}

std::vector<CParam*> CModASK::Entries() { return EntriesWith({m_source, m_freq}); }

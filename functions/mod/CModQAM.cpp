/*
 * Programs quadrature amplitude modulation driven by an internal code, and draws the constellation
 * of the chosen map. The map item serves both sides: Execute sends it to the hardware, and
 * DrawModWave turns its value into the diagram.
 */
#include "functions/mod/CModQAM.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "functions/mod/ModOverlays.h"
#include "functions/mod/ModRows.h"

CModQAM::CModQAM(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_QAM),
      m_rate(Own(MakeItem(ch, ModRows::QamRate, WAVE_SINE))),
      m_data(Own(MakeChoice(ch, ModRows::PnCode))),
      m_map(Own(MakeChoice(ch, ModRows::IqMap))) {}

CModQAM::~CModQAM() = default;

void CModQAM::UpdateItem() { LayOutItems({m_map, m_data, m_rate}); }

RUN_INFO CModQAM::Execute() {
    const CH_Num ch = CH();
    UpdateItem();
    // There is no Source item to correct a value left by another mode, so the shared field is
    // reset before the hardware steps.
    ChRecord(ch).Source = 0;  // internal
    const RUN_INFO result = CarrierStep();
    WorkModeStep();
    InternalCodeStep();
    CSetParam::SetModFre(m_rate);
    CSetParam::SetPN_SEL(m_data);
    CSetParam::SetQAM_Mode(m_map);
    return result;
}

// Drawing nothing here leaves the panel free for the constellation.
int CModQAM::DrawBaseWave(QWidget*) { return 0; }

int CModQAM::DrawModWave(QWidget* widget) {
    ModOverlays::DrawQam(widget, ModOverlays::Qam(m_map->IntValue(), CH(), CSysParam::IsOpenCntDgt()));
    return 0;
}

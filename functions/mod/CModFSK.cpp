/*
 * Programs keying between the carrier frequency and a hop frequency. Execute first pulls the hop
 * into the carrier wave's range, then runs the carrier step, lays out the soft keys and sends the
 * keying source, the hop and the amplitude.
 */
#include "functions/mod/CModFSK.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/hw/CSetParam.h"
#include "functions/mod/ModRows.h"

CModFSK::CModFSK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_FSK),
      m_source(Own(MakeChoice(ch, ModRows::Source16))),
      m_hop(Own(MakeItem(ch, ModRows::FskHop, WAVE_SINE))),
      m_rate(Own(MakeItem(ch, ModRows::KeyRate, WAVE_SINE))) {}

CModFSK::~CModFSK() = default;

void CModFSK::UpdateItem() { LayOutKeyed(m_source, m_rate, m_hop); }

RUN_INFO CModFSK::Execute() {
    double lowest, highest;
    CarrierScope(lowest, highest);
    ClampInto(m_hop, lowest, highest);
    const RUN_INFO result = CarrierStep();
    UpdateItem();
    WorkModeStep();
    KeyedSourceSteps(m_source);
    // The hop has no setter of its own here: it travels as the sweep's stop frequency.
    CSetParam::SetSweepStopFre(m_hop);
    AmpOffsetStep();
    // With the external code the input sets the pace, so the rate is not sent.
    if (!IsExternalCode(m_source)) CSetParam::SetModFre(m_rate);
    return result;
}

int CModFSK::DrawModWave(QWidget* widget) { return DrawKeyingSteps(widget); }

CParam* CModFSK::StateItem(GroupItem which) { return which == GI_FSK_HOP ? m_hop : nullptr; }

std::vector<CParam*> CModFSK::Entries() { return EntriesWith({m_source, m_rate, m_hop}); }

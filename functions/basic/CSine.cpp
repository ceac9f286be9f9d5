/*
 * Adds no items of its own: layout, level checks, hardware writes and state lookups are passed on
 * to m_items. CheckRange settles the frequency before the levels, and hands over the selected item
 * so that the check knows which one is being edited.
 */
#include "functions/basic/CSine.h"

#include "Param/items/CParamAmp.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/WaveMemLayout.h"

CSine::CSine(CH_Num ch, const _MenuTEXT* text, int* selection)
    : CGroupParam(ch, text, selection), m_items(ch, WAVE_SINE) {
    UpdateItem();
}

CSine::~CSine() = default;

void CSine::UpdateItem() { LayOut(*this, m_items.Layout()); }

RUN_INFO CSine::CheckRange() {
    m_items.freqPeriod->CheckRange();
    m_items.CheckLevels(Cur());
    return RUN_OK;
}

RUN_INFO CSine::Execute() {
    m_items.WriteFrame();
    return RUN_OK;
}

CParam* CSine::StateItem(GroupItem which) { return m_items.StateItem(which); }

std::vector<CParam*> CSine::Entries() { return m_items.Entries(); }

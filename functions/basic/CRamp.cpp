/*
 * Adds a symmetry item to the shared wave items and limits it by the frequency. CheckRange settles
 * the frequency first, since the symmetry window is computed from it, and Execute writes the
 * common frame before the two slope steps. The triangle sketch replaces the normal preview while
 * the symmetry is selected.
 */
#include "functions/basic/CRamp.h"

#include "Param/items/CParamAmp.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/WaveMemLayout.h"
#include "functions/basic/BasicWaveRows.h"

#include <QWidget>

namespace {
constexpr double kShortestSlope = 2.5e-8;  // s
constexpr double kNoLimitBelow = 0.01;     // %
}  // namespace

CRamp::CRamp(CH_Num ch, const _MenuTEXT* text, int* selection)
    : CGroupParam(ch, text, selection), m_items(ch, WAVE_RAMP) {
    symmetry = MakeItem(ch, BasicRows::Symmetry, WAVE_RAMP);
    UpdateItem();
}

CRamp::~CRamp() { delete symmetry; }

void CRamp::UpdateItem() { LayOut(*this, m_items.Layout({symmetry})); }

RUN_INFO CRamp::CheckRange() {
    m_items.freqPeriod->CheckRange();
    m_items.CheckLevels(Cur());
    // The share of the period, in percent, that the shortest slope takes up: 1 MHz gives 2.5,
    // hence a window of 2.5 to 97.5 %. Below 4 kHz the share is under 0.01 and counts as 0, which
    // opens the full 0 to 100 %.
    double m = m_items.freqPeriod->DoubleValue() * (100 * kShortestSlope);
    if (m < kNoLimitBelow)
        m = 0;
    else if (m > 100 - kNoLimitBelow)
        m = 100;
    // From 50 on the two bounds change places, so the lower one is not above the upper: 75 gives
    // 25 to 75.
    if (m >= 50)
        symmetry->GetData()->Set(100 - m, m, -1.0, -1);
    else
        symmetry->GetData()->Set(m, 100 - m, -1.0, -1);
    symmetry->CheckRange();
    return RUN_OK;
}

RUN_INFO CRamp::Execute() {
    m_items.WriteFrame();
    CSetParam::SetTriRiseStep(symmetry);
    CSetParam::SetTriFallStep(symmetry);
    return RUN_OK;
}

PreviewSketch CRamp::Sketch() {
    PreviewSketch s;
    if (Cur() != symmetry) return s;
    const int x0 = PreviewX0(CH()), x1 = x0 + PreviewWidth(CH());
    // At 50 % the peak lies 128 pixels right of x0.
    const int peak = x0 + int(symmetry->DoubleValue() * 256 / 100);
    const int top = PreviewSketch::kTop, bottom = PreviewSketch::Bottom(), y = PreviewSketch::kArrowY;
    s.wave = {QLine(x0, bottom, peak, top), QLine(x1, bottom, peak, top)};
    s.arrows.push_back(QLine(x0, y, peak, y));
    s.dashed.push_back(QLine(x0, PreviewSketch::Baseline(), x1, PreviewSketch::Baseline()));
    return s;
}

int CRamp::DrawBaseWave(QWidget* widget) {
    const PreviewSketch s = Sketch();
    if (s.wave.isEmpty()) return CGroupParam::DrawBaseWave(widget);
    s.Paint(widget, CH());
    return 0;
}

CParam* CRamp::StateItem(GroupItem which) { return m_items.StateItem(which); }

std::vector<CParam*> CRamp::Entries() { return m_items.Entries({symmetry}); }

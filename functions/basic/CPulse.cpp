/*
 * Builds, checks, writes out and sketches the items of the square and the pulse group, with
 * m_square choosing between the two. A key runs through the base group and then CheckRange, which
 * settles frequency, levels, duty and edges in that order; Execute sends the items as they stand
 * and does no checking of its own. Frequency, levels and phase live in m_items, while the duty,
 * width and edge items are created and deleted here. DrawBaseWave paints Sketch's result, or falls
 * back to the base group's drawing when that is empty.
 */
#include "functions/basic/CPulse.h"

#include "Param/items/CParamAmp.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamOffset.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "functions/CCheckParam.h"
#include "functions/basic/BasicWaveRows.h"
#include "functions/basic/CParamDutyPulseWidth.h"

#include <QWidget>

namespace {

// The square groups' edges: the model's shortest, set by the first one built.
double& SquareEdge(int which) {
    // The flag's initialiser runs once, on the first call, so Bandwidth.MinEdgeTime is read then
    // and not at program start. The two values are shared by the square groups of all channels.
    static double edges[2] = {0, 0};
    static const bool set = [] {
        edges[0] = edges[1] = Bandwidth.MinEdgeTime;
        return true;
    }();
    (void)set;
    return edges[which];
}

constexpr int kSketchSegment = 64;  // the pulse sketch's trapezoid

}  // namespace

CPulse::CPulse(CH_Num ch, const _MenuTEXT* text, int* selection, bool square)
    : CGroupParam(ch, text, selection), m_items(ch, WAVE_PULSE), m_square(square) {
    HWinfoParam& rec = ChRecord(ch);
    duty = MakeItem(ch, BasicRows::Duty, WAVE_PULSE);
    width = MakeItem(ch, BasicRows::PulseWidth, WAVE_PULSE);
    dutyWidth = new CParamDutyPulseWidth(ch, rec.PulseKeep);
    // Duty has to go in before width, because the combined item treats duty as member 0 and width
    // as member 1.
    dutyWidth->Add(duty, -1);
    dutyWidth->Add(width, -1);
    if (square) {
        rise = MakeItem(ch, BasicRows::SquareRise, WAVE_PULSE, SquareEdge(0));
        fall = MakeItem(ch, BasicRows::SquareFall, WAVE_PULSE, SquareEdge(1));
    } else {
        rise = MakeItem(ch, BasicRows::Rise, WAVE_PULSE);
        fall = MakeItem(ch, BasicRows::Fall, WAVE_PULSE);
    }
    // Comes last because the layout hands out pointers to all the items made above.
    UpdateItem();
}

CPulse::~CPulse() {
    // Reverse order of creation, so that dutyWidth is gone before the two members it was given.
    delete fall;
    delete rise;
    delete dutyWidth;
    delete width;
    delete duty;
}

void CPulse::UpdateItem() {
    if (!m_square) {
        // The same in every mode; Fall opens page 2 on Rise's row.
        LayOut(*this, std::vector<SoftKeyCell>{{m_items.freqPeriod, 0},
                       {m_items.ampHigh, 1},
                       {m_items.offsetLow, 2},
                       {m_items.phase, 3},
                       {dutyWidth, 4},
                       {rise, 5},
                       {fall, 5}});
        return;
    }
    LayOut(*this, m_items.Layout({dutyWidth}));
}

RUN_INFO CPulse::Onkey(KBD_KEY key, int count) {
    const RUN_INFO r = CGroupParam::Onkey(key, count);
    CheckRange();
    return r;
}

RUN_INFO CPulse::CheckRange() {
    m_items.freqPeriod->CheckRange();
    CDirectory::CheckRange();
    double f = SysParam.GetCurWorkModeMaxFreq(CH());
    // The checks below are made against a temporary frequency item holding the work mode's limit
    // frequency, not against the frequency being edited. It is freed on return.
    const std::unique_ptr<CParamDouble> F = CBasicWaveItems::FrequencyItem(CH(), f);
    CParam* sel = Cur();
    // A true result ends the check here, so duty, width and edges are not re-ranged in that call.
    if (m_items.CheckEditedPair(F.get(), sel)) return RUN_OK;
    CCheckParam::CheckAmp(F.get(), m_items.amp, m_items.offset);
    // Must precede CheckRiseFall, which takes the duty as an input.
    CCheckParam::CheckDuty(F.get(), duty, width);
    if (sel != dutyWidth && sel != rise && sel != fall)
        CCheckParam::CheckHighLow(F.get(), m_items.amp, m_items.offset, m_items.high, m_items.low);
    // The square's edges are fixed: re-ranging them would let them move
    // (above the square maximum the edge window closes below the shortest edge).
    if (!m_square) CCheckParam::CheckRiseFall(F.get(), duty, rise, fall);
    return RUN_OK;
}

RUN_INFO CPulse::Execute() {
    const CH_Num ch = CH();
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
    CSetParam::SetFre(m_items.freqPeriod);
    CSetParam::SetAmpOffset(ch, SysParam.GetCurWorkModeMaxFreq(ch), m_items.amp->DoubleValue(),
                            m_items.offset->DoubleValue());
    CSetParam::SetBaseWaveType(ch);
    CSetParam::SetPhase(m_items.phase);
    // The generator is given the duty even while the width is on show; that works because
    // dutyWidth makes the hidden member follow the shown one.
    CSetParam::SetPulseParam(ch, CSetParam::GetFre(m_items.freqPeriod), duty->DoubleValue(), rise->DoubleValue(),
                             fall->DoubleValue());
    return RUN_OK;
}

PreviewSketch CPulse::Sketch() {
    PreviewSketch s;
    CParam* sel = Cur();
    if (sel != dutyWidth && sel != rise && sel != fall) return s;
    const int x0 = PreviewX0(CH()), x1 = x0 + PreviewWidth(CH());
    const int top = PreviewSketch::kTop, bottom = PreviewSketch::Bottom(), y = PreviewSketch::kArrowY;
    s.dashed.push_back(QLine(x0, PreviewSketch::Baseline(), x1, PreviewSketch::Baseline()));
    if (m_square) {
        // A period is drawn 256 pixels wide: a duty of 25 % puts the falling edge at x0 + 64, and
        // 33 % gives 84.48, cut to 84.
        const int d = int(float(duty->DoubleValue()) * 256 / 100);
        s.wave = {QLine(x0, bottom, x0, top), QLine(x0, top, x0 + d, top), QLine(x0 + d, bottom, x0 + d, top),
                  QLine(x0 + d, bottom, x1, bottom)};
        s.arrows.push_back(QLine(x0, y, x0 + d, y));
        return s;
    }
    // The trapezoid is a fixed picture of four 64-pixel pieces (rise, top, fall, low) and does not
    // follow the values; the selection just moves the arrow.
    const int k = kSketchSegment;
    s.wave = {QLine(x0, bottom, x0 + k, top), QLine(x0 + k, top, x0 + 2 * k, top),
              QLine(x0 + 2 * k, top, x0 + 3 * k, bottom), QLine(x0 + 3 * k, bottom, x0 + 4 * k, bottom)};
    // The width is marked between the middles of the edges, from x0 + 32 to x0 + 160.
    if (sel == dutyWidth) s.arrows.push_back(QLine(x0 + k / 2, y, x0 + 5 * k / 2, y));
    if (sel == rise) s.arrows.push_back(QLine(x0, y, x0 + k, y));
    if (sel == fall) s.arrows.push_back(QLine(x0 + 2 * k, y, x0 + 3 * k, y));
    return s;
}

int CPulse::DrawBaseWave(QWidget* widget) {
    const PreviewSketch s = Sketch();
    if (s.wave.isEmpty()) return CGroupParam::DrawBaseWave(widget);
    s.Paint(widget, CH());
    return 0;
}

CParam* CPulse::StateItem(GroupItem which) {
    // Hands out the duty item itself, not dutyWidth, so the caller gets a percentage whichever
    // member is shown.
    if (which == GI_DUTY) return duty;
    return m_items.StateItem(which);
}

std::vector<CParam*> CPulse::Entries() {
    return m_square ? m_items.Entries({dutyWidth}) : m_items.Entries({dutyWidth, rise, fall});
}

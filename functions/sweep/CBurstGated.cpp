/*
 * Sets up a burst that follows an external gate and draws its preview and gate signal. CheckRange
 * limits the carrier and forces the external source, while Execute writes the trigger, work mode,
 * burst mode and phase settings. The two drawings share the pixel columns kOpen and kClose, so the
 * trace and the gate edges line up.
 */
#include "functions/sweep/CBurstGated.h"

#include "Param/fields/CIndicator.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "Param/screen/PreviewFrame.h"
#include "Param/screen/RGB.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "functions/GroupLayout.h"
#include "functions/ModeCarriers.h"
#include "functions/sweep/CBurstType.h"
#include "functions/sweep/SweepBurstRows.h"
#include "functions/sweep/TriggerChoices.h"

namespace {

constexpr int kOpen = 64;    // the gate opens at this pixel
constexpr int kClose = 192;  // and closes at this one
constexpr unsigned char kGatedRise = 3;
constexpr unsigned char kGatedFall = 2;

}  // namespace

CBurstGated::CBurstGated(CH_Num ch, const _MenuTEXT* text, int* selection) : CBurst(ch, text, selection) {
    edge = TriggerChoices::TrigEdge(ch);
    phase = MakeItem(ch, SweepBurstRows::Phase, WAVE_SINE);
    LayOut(*this, {{type, 0}, {edge, 1}, {phase, 2}});
}

// The type item is left out because the base destructor deletes it.
CBurstGated::~CBurstGated() {
    delete phase;
    delete edge;
}

void CBurstGated::AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) {
    ModeCarriers::Allow(SLOT_BURST_GATED, list, count, text);
}

RUN_INFO CBurstGated::CheckRange() {
    const RUN_INFO carrier = ModeCarriers::Limit(*this, true);
    ChRecord(CH()).Source = SOURCE_EXTERNAL;
    return carrier;
}

// The carrier step is not run here, so its result comes from CheckRange and this returns RUN_OK.
RUN_INFO CBurstGated::Execute() {
    const CH_Num ch = CH();
    CSysParam::VerdictTrogIO(ch);
    CSetParam::SetTrigIO(ch, TRIG_OUT_OFF);
    CSetParam::SetModWaveType(ch, MODWAVE_EXTERNAL);
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
    // Edge choice 0 selects the rising code 3, any other choice the falling code 2.
    CSetParam::SetBurstMode(ch, edge->IntValue() == 0 ? kGatedRise : kGatedFall);
    CSetParam::SetPhase(phase);
    return RUN_OK;
}

// Yields one stroke per pixel column, 256 in all: 64 idle, 128 for the trace, one for the return
// at kClose and 63 idle.
QVector<PreviewStroke> CBurstGated::BurstPreview(CH_Num ch) {
    const int x0 = PreviewX0(ch);
    const int idle = PreviewFrame::Of(ch).centreY;
    QVector<PreviewStroke> strokes;
    auto idlePoint = [&](int i) { strokes.push_back({QPoint(x0 + i, idle), QPoint(x0 + i, idle)}); };
    for (int i = 0; i < kOpen; ++i) idlePoint(i);
    // The trace starts from the idle level, unless it crosses that level on
    // its own before the next pixel.
    int prev = TraceY(ch, kOpen);
    const int next = TraceY(ch, kOpen + 1);
    // A product of zero or less means the two levels lie on opposite sides of idle, or one is on
    // it. With idle 350, levels 340 and 345 give 50, so a line joins 350 to 340; levels 348 and
    // 353 give -6, so just a point is drawn. The wide type keeps the product from overflowing.
    const bool crosses = (long long)(prev - idle) * (next - idle) <= 0;
    strokes.push_back({QPoint(x0 + kOpen, crosses ? prev : idle), QPoint(x0 + kOpen, prev)});
    for (int i = kOpen + 1; i < kClose; ++i) {
        const int y = TraceY(ch, i);
        strokes.push_back({QPoint(x0 + i, prev), QPoint(x0 + i, y)});
        prev = y;
    }
    strokes.push_back({QPoint(x0 + kClose, prev), QPoint(x0 + kClose, idle)});
    for (int i = kClose + 1; i < PREVIEW_POINTS; ++i) idlePoint(i);
    return strokes;
}

QVector<QPoint> CBurstGated::GatePath(CH_Num ch, int edge) {
    const int x0 = PreviewX0(ch), x1 = x0 + PreviewWidth(ch);
    const PreviewFrame f = PreviewFrame::Of(ch);
    // Screen y grows downwards, so the top edge is the high level and the bottom edge the low one.
    const int idle = f.centreY, high = edge == 0 ? f.topY : f.bottomY;
    return {QPoint(x0, idle),          QPoint(x0 + kOpen, idle), QPoint(x0 + kOpen, high),
            QPoint(x0 + kClose, high), QPoint(x0 + kClose, idle), QPoint(x1, idle)};
}

int CBurstGated::DrawBaseWave(QWidget* widget) {
    DrawBurst(widget, BurstPreview(CH()));
    return 0;
}

int CBurstGated::DrawModWave(QWidget* widget) {
    if (!widget) return 0;
    const QVector<QPoint> path = GatePath(CH(), edge->IntValue());
    CIndicator marks;
    // Starts at 1 because each segment joins a point to the one before it; six points give five
    // lines.
    for (int i = 1; i < path.size(); ++i)
        marks.DrawLine(widget, Qt::DotLine, RGB::rgb(QColor(Qt::green)), path[i - 1].x(), path[i - 1].y(), path[i].x(),
                       path[i].y());
    return 0;
}

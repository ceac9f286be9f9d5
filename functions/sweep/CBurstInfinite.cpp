/*
 * Runs the endless burst: it lays out the items for the current trigger source, writes the trigger
 * and burst settings, and draws a trace with a pause. The items edit the channel record, and
 * UpdateItem reads the source from there to decide whether the edge is shown. Execute refreshes
 * the layout first and restarts the burst last.
 */
#include "functions/sweep/CBurstInfinite.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "Param/screen/PreviewFrame.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "functions/GroupLayout.h"
#include "functions/ModeCarriers.h"
#include "functions/sweep/CBurstType.h"
#include "functions/sweep/SweepBurstRows.h"
#include "functions/sweep/TriggerChoices.h"

namespace {

constexpr int kPause = 96;   // the trace stops at this pixel
constexpr int kResume = 160; // and starts again at this one
constexpr unsigned char kBurstInfinite = 1;

}  // namespace

CBurstInfinite::CBurstInfinite(CH_Num ch, const _MenuTEXT* text, int* selection) : CBurst(ch, text, selection) {
    source = TriggerChoices::Source(ch, 99);
    trigOut = TriggerChoices::TrigOut(ch, 100);
    edge = TriggerChoices::TrigEdge(ch);
    phase = MakeItem(ch, SweepBurstRows::Phase, WAVE_SINE);
    // The layout refers to the items, so it comes after they have been created.
    UpdateItem();
}

CBurstInfinite::~CBurstInfinite() {
    for (CParam* item : std::initializer_list<CParam*>{phase, edge, trigOut, source}) delete item;
}

void CBurstInfinite::AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) {
    ModeCarriers::Allow(SLOT_BURST_INFINITE, list, count, text);
}

RUN_INFO CBurstInfinite::CheckRange() { return RUN_OK; }

// The edge matters just for an external trigger; without it the phase moves up from position 4 to
// 3.
void CBurstInfinite::UpdateItem() {
    if (ChRecord(CH()).Source == SOURCE_EXTERNAL)
        LayOut(*this, {{type, 0}, {source, 1}, {trigOut, 2}, {edge, 3}, {phase, 4}});
    else
        LayOut(*this, {{type, 0}, {source, 1}, {trigOut, 2}, {phase, 3}});
}

RUN_INFO CBurstInfinite::Execute() {
    const CH_Num ch = CH();
    UpdateItem();
    const RUN_INFO carrier = ModeCarriers::Limit(*this, false);
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
    CSysParam::VerdictTrogIO(ch);
    CSetParam::SetTrigIO(ch, EXT_TRIG_OUT(trigOut->IntValue()));
    // The source and edge, as the N-cycle burst gives them: otherwise the
    // FPGA would keep whatever trigger type the last group wrote.
    const int from = source->IntValue();
    CSetParam::SetTrigAndEdge(ch, from, edge->IntValue());
    CSetParam::SetBurstMode(ch, kBurstInfinite);
    CSetParam::SetPhase(phase);
    // Comes last so that the burst starts with the settings written above.
    Restart(from);
    return carrier;
}

QVector<PreviewStroke> CBurstInfinite::BurstPreview(CH_Num ch) {
    const int x0 = PreviewX0(ch);
    const int idle = PreviewFrame::Of(ch).centreY;
    QVector<PreviewStroke> strokes;
    auto points = [&](const QVector<QPoint>& dots) {
        for (const QPoint& p : dots) strokes.push_back({p, p});
    };
    int prev = TraceY(ch, 0);
    // Shares prev with the code around it: each stroke runs from the previous level to the new
    // one, which keeps steep parts of the trace joined.
    auto trace = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const int y = TraceY(ch, i);
            strokes.push_back({QPoint(x0 + i, prev), QPoint(x0 + i, y)});
            prev = y;
        }
    };
    trace(0, kPause);
    // Runs from the trace level to idle, so the idle point is sure to be drawn. Pixel 96 reads
    // sample (97 * 8) mod 256 = 8.
    points(DotVLine(idle, x0 + kPause, TraceY(ch, kPause)));
    for (int i = kPause + 1; i < kResume; ++i)
        if (i % 2 != 0) points({QPoint(x0 + i, idle)});
    // Without this, the stroke at pixel 161 would start from the level of pixel 95, before the
    // pause.
    prev = TraceY(ch, kResume);
    points(DotVLine(prev, x0 + kResume, idle));
    trace(kResume + 1, PREVIEW_POINTS);
    return strokes;
}

int CBurstInfinite::DrawBaseWave(QWidget* widget) {
    DrawBurst(widget, BurstPreview(CH()));
    return 0;
}

int CBurstInfinite::DrawModWave(QWidget*) { return 0; }

// Lists the edge as well, even while the layout hides it.
std::vector<CParam*> CBurstInfinite::Entries() { return {type, source, trigOut, edge, phase}; }

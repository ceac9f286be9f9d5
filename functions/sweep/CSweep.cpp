/*
 * Sweeps the carrier between two frequencies and shows the sweep with a marker for the sync
 * frequency. Execute limits the carrier and the frequency items before it writes wave data,
 * trigger, mode and sweep settings. CalcSyncPhase turns the sync frequency into a position along
 * the sweep, which serves both the hardware setting and the preview arrow. The preview reads the
 * channel's wave memory.
 */
#include "functions/sweep/CSweep.h"

#include "Param/data/CData.h"
#include "Param/fields/CIndicator.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "Param/screen/RGB.h"
#include "Param/texts/TextSlots.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "core/record/WaveMemLayout.h"
#include "functions/GroupLayout.h"
#include "functions/ModeCarriers.h"
#include "functions/sweep/SweepBurstRows.h"
#include "functions/sweep/TriggerChoices.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLowestFre = 1e-6;
constexpr double kFallbackFre = 1000;
constexpr int kArrowSpan = PREVIEW_POINTS - 1;

}  // namespace

CSweep::CSweep(CH_Num ch, const _MenuTEXT* text, int* selection) : CGroupParam(ch, text, selection) {
    HWinfoParam& rec = ChRecord(ch);
    type = new CParamStr(ch, MenuText(127), rec.SweepType, 2, ShortText(35), ShortText(36));
    time = MakeItem(ch, SweepBurstRows::SweepTime, WAVE_SINE);
    start = MakeItem(ch, SweepBurstRows::Start, WAVE_SINE);
    stop = MakeItem(ch, SweepBurstRows::Stop, WAVE_SINE);
    source = TriggerChoices::Source(ch, 94);
    trigOut = TriggerChoices::TrigOut(ch, 95);
    sync = MakeItem(ch, SweepBurstRows::Sync, WAVE_SINE);
    edge = TriggerChoices::TrigEdge(ch);
    // Needs the items to exist, since it places them in the layout.
    UpdateItem();
}

// Groups live until the program ends; this matters to short-lived ones (tests).
CSweep::~CSweep() {
    for (CParam* item : std::initializer_list<CParam*>{edge, sync, trigOut, source, stop, start, time, type})
        delete item;
}

void CSweep::AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) {
    ModeCarriers::Allow(SLOT_SWEEP, list, count, text);
}

void CSweep::UpdateItem() {
    std::vector<SoftKeyCell> cells = {{type, 0}, {source, 1}, {time, 2}, {start, 3}, {stop, 4}};
    switch (ChRecord(CH()).Source) {
    case SOURCE_INTERNAL:
        // With the internal source, sync and trigger output share position 5.
        cells.push_back({sync, 5});
        cells.push_back({trigOut, 5});
        break;
    case SOURCE_EXTERNAL: cells.push_back({edge, 5}); break;
    default: cells.push_back({trigOut, 5}); break;
    }
    LayOut(*this, cells);
}

void CSweep::NarrowFrequencies() {
    double lo = 0, hi = 0;
    // The bounds depend on the channel's present base wave, so they are fetched anew on every
    // call.
    CChCharacter::GetBWFreScope(*CSysParam::BaseWave(CH()), lo, hi);
    for (CParamDouble* f : {start, stop}) {
        f->GetData()->Set(lo, hi, -1, -1);
        f->CheckRange();
    }
    // Read after the loop, so the sync bounds follow the corrected values. A downward sweep from
    // 1000 to 100 still gives the bounds 100 to 1000.
    const double s = start->DoubleValue(), e = stop->DoubleValue();
    sync->GetData()->Set(std::min(s, e), std::max(s, e), -1, -1);
    sync->CheckRange();
}

RUN_INFO CSweep::Execute() {
    const CH_Num ch = CH();
    HWinfoParam& rec = ChRecord(ch);
    UpdateItem();
    const RUN_INFO carrier = ModeCarriers::Limit(*this, true);
    rec.TimeSel = 0;
    // The negated comparison also catches NaN, which would pass a plain less-than test.
    if (!(rec.Frequency >= kLowestFre)) rec.Frequency = kFallbackFre;
    // Must come before the frequencies are written and before CalcSyncPhase, which relies on sync
    // lying between start and stop.
    NarrowFrequencies();
    short* mem = CWaveGreate::GetWaveMem(ch);
    CSetParam::SetBaseWaveData(ch, mem + WM_BASE, WAVE_POINTS, CSetParam::kBothBanks);
    CSetParam::SetModWaveData(ch, mem + WM_SOURCE, SOURCE_POINTS);
    CSysParam::VerdictTrogIO(ch);
    CSetParam::SetTrigIO(ch, EXT_TRIG_OUT(trigOut->IntValue()));
    CSetParam::SetTrigAndEdge(ch, source->IntValue(), edge->IntValue());
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
    CSetParam::SetSweepMode(ch, (unsigned char)type->IntValue());
    CSetParam::SetModFre(time);
    CSetParam::SetFre(start);
    CSetParam::SetSweepStopFre(stop);
    // The hardware gets the share of the sweep left after the sync point: from 100 to 1100 with
    // sync at 350 the phase is 0.25, so 0.75 is written.
    CSetParam::SetSweepSyncFre(ch, 1 - CalcSyncPhase());
    // The base group's range check comes before the amplitude and offset are read for the call
    // below.
    if (CGroupParam* base = SysParam[ch][SLOT_BASE]) base->CheckRange();
    CSetParam::SetAmpOffset(ch, SysParam.GetCurWorkModeMaxFreq(ch), SysParam.GetBaseWaveAmp(ch),
                            SysParam.GetBaseWaveOffset(ch));
    return carrier;
}

// Gives 0 at the start and 1 at the stop, for downward sweeps too, since both differences change
// sign together.
double CSweep::CalcSyncPhase() {
    const double s = start->DoubleValue(), e = stop->DoubleValue(), y = sync->DoubleValue();
    // Equal ends would make the divisor zero in both formulas.
    if (s == e) return 0;
    if (type->IntValue() == 0) return (y - s) / (e - s);
    // Equal frequency ratios take equal shares here: from 100 to 10000, sync at 1000 gives 1 / 2 =
    // 0.5.
    return std::log10(y / s) / std::log10(e / s);
}

QVector<QPoint> CSweep::PreviewDots() {
    const short* p = CWaveGreate::GetWaveMem(CH()) + WM_SOURCE_PREVIEW;
    const int x0 = PreviewX0(CH()), y0 = PreviewBaseLine();
    QVector<QPoint> dots;
    // Subtracts because screen y grows downwards; the odd samples give 128 dots.
    for (int i = 1; i < PREVIEW_POINTS; i += 2) dots.push_back(QPoint(x0 + i, y0 - p[i]));
    return dots;
}

bool CSweep::SyncArrowTip(QPoint& tip) {
    // The arrow shows just while the sync item is selected.
    if (Cur() != sync) return false;
    // Compared before the conversion: a phase far out (or not a number)
    // would not fit an int.
    const double at = CalcSyncPhase() * kArrowSpan;
    // The conversion cuts towards zero, so values just above -1 land on pixel 0. A phase of 1
    // gives 255, the last sample; NaN fails the test.
    if (!(at > -1 && at < PREVIEW_POINTS)) return false;
    const int k = int(at);
    const short* p = CWaveGreate::GetWaveMem(CH()) + WM_SOURCE_PREVIEW;
    // The extra 1 puts the tip one pixel above the trace.
    tip = QPoint(PreviewX0(CH()) + k, PreviewBaseLine() - p[k] - 1);
    return true;
}

int CSweep::DrawModWave(QWidget* widget) {
    if (!widget) return 0;
    QPainter painter(widget);
    painter.setPen(RGB::rgb(QColor(Qt::green)));
    painter.drawPoints(PreviewDots());
    QPoint tip;
    if (SyncArrowTip(tip)) {
        painter.setPen(RGB::rgb(QColor(Qt::white)));
        CIndicator().DrawDownArrow(painter, tip.x(), tip.y());
    }
    return 0;
}

CParam* CSweep::StateItem(GroupItem which) {
    switch (which) {
    case GI_SWEEP_TIME: return time;
    case GI_SWEEP_START: return start;
    case GI_SWEEP_STOP: return stop;
    // Callers get null for any other item and must be ready for it.
    default: return nullptr;
    }
}

std::vector<CParam*> CSweep::Entries() { return {type, source, time, start, stop, sync, trigOut, edge}; }

/*
 * Runs the burst of a set number of cycles and keeps its period and count compatible. Execute
 * limits the carrier first, because both checks read the carrier frequency, then adjusts period or
 * count and writes them to the hardware. The item being edited decides which of the two gives way.
 * The check functions do this by setting an item's bounds and calling its CheckRange.
 */
#include "functions/sweep/CBurstNCyc.h"

#include "Param/data/CData.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamNum.h"
#include "Param/items/CParamStr.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "functions/GroupLayout.h"
#include "functions/ModeCarriers.h"
#include "functions/sweep/CBurstType.h"
#include "functions/sweep/SweepBurstRows.h"
#include "functions/sweep/TriggerChoices.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinCycles = 1;
constexpr int kMaxCycles = 50000;
constexpr double kMargin = 1e-6;  // one microsecond
constexpr double kMaxPeriod = 500;
constexpr unsigned char kBurstNCycle = 0;
constexpr int kQuarter = PREVIEW_POINTS / 4;

}  // namespace

CBurstNCyc::CBurstNCyc(CH_Num ch, const _MenuTEXT* text, int* selection) : CBurst(ch, text, selection) {
    source = TriggerChoices::Source(ch, 99);
    trigOut = TriggerChoices::TrigOut(ch, 100);
    edge = TriggerChoices::TrigEdge(ch);
    period = MakeItem(ch, SweepBurstRows::Period, WAVE_SINE);
    phase = MakeItem(ch, SweepBurstRows::Phase, WAVE_SINE);
    cycles = new CParamNum(ch, CLan::MStr(MSTR_INDEX(47)), ChRecord(ch).BurstCycles, UINT_NUMBER, kMinCycles,
                           kMaxCycles, 10, 0);
    UpdateItem();
}

CBurstNCyc::~CBurstNCyc() {
    for (CParam* item : std::initializer_list<CParam*>{cycles, phase, period, edge, trigOut, source}) delete item;
}

void CBurstNCyc::AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) {
    ModeCarriers::Allow(SLOT_BURST_NCYC, list, count, text);
}

// The period appears for the internal source alone. An external source shows the edge in place of
// the trigger output, and any other source shows the trigger output without a period.
void CBurstNCyc::UpdateItem() {
    switch (ChRecord(CH()).Source) {
    case SOURCE_INTERNAL:
        LayOut(*this, {{type, 0}, {source, 1}, {trigOut, 2}, {period, 3}, {phase, 4}, {cycles, 5}});
        break;
    case SOURCE_EXTERNAL: LayOut(*this, {{type, 0}, {source, 1}, {edge, 2}, {phase, 3}, {cycles, 4}}); break;
    default: LayOut(*this, {{type, 0}, {source, 1}, {trigOut, 2}, {phase, 3}, {cycles, 4}}); break;
    }
}

void CBurstNCyc::CheckBstPeriod(int n) {
    const double f = SysParam.GetBaseWaveFre(CH());
    // Written this way to reject NaN as well as zero and negative values; the period then keeps
    // its present bounds.
    if (!(f > 0)) return;
    // Three cycles at 1000 Hz need 0.003 s, so the lower bound becomes 0.003001 s.
    double m = n / f + kMargin;
    if (m > kMaxPeriod) {
        CSetParam::SetFre(CH(), f);
        // Both bounds are then 500, which leaves the period a single value.
        m = kMaxPeriod;
    }
    m = std::max(m, kMargin);
    period->GetData()->Set(m, kMaxPeriod, -1, -1);
    period->CheckRange();
}

void CBurstNCyc::CheckCycNum(double t) {
    const double f = SysParam.GetBaseWaveFre(CH());
    if (!(f > 0)) return;
    // Limited as a double first, so any product converts.
    double whole = std::floor((t - kMargin) * f);
    // The negated test also turns NaN into the minimum.
    if (!(whole >= kMinCycles)) whole = kMinCycles;
    if (whole > kMaxCycles) whole = kMaxCycles;
    cycles->GetData()->Set(kMinCycles, int(whole), 0, 0);
    cycles->CheckRange();
    // The tight upper bound serves just for the cut above. The full range is put back so that a
    // larger count can be entered later, which then lengthens the period.
    cycles->GetData()->Set(kMinCycles, kMaxCycles, 0, 0);
}

RUN_INFO CBurstNCyc::Execute() {
    const CH_Num ch = CH();
    const RUN_INFO carrier = ModeCarriers::Limit(*this, true);
    UpdateItem();
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
    CSysParam::VerdictTrogIO(ch);
    CSetParam::SetTrigIO(ch, EXT_TRIG_OUT(trigOut->IntValue()));
    const int from = source->IntValue();
    CSetParam::SetTrigAndEdge(ch, from, edge->IntValue());
    // Without the internal source no period limits the count, so it gets its full range.
    if (from != SOURCE_INTERNAL) {
        cycles->GetData()->Set(kMinCycles, kMaxCycles, 0, 0);
    } else if (Cur() == cycles) {
        CheckBstPeriod(cycles->IntValue());
    } else {
        // Otherwise the period wins. It is first raised to hold at least one cycle, and the count
        // is then cut to what fits, so the order matters.
        CheckBstPeriod(1);
        CheckCycNum(period->DoubleValue());
    }
    CSetParam::SetBurstMode(ch, kBurstNCycle);
    CSetParam::SetModFre(period);
    CSetParam::SetPhase(phase);
    CSetParam::SetBurstCycles(cycles);
    Restart(from);
    return carrier;
}

QVector<PreviewStroke> CBurstNCyc::BurstPreview(CH_Num ch) {
    const int x0 = PreviewX0(ch);
    QVector<PreviewStroke> strokes;
    int prev = TraceY(ch, 0);
    for (int i = 0; i < PREVIEW_POINTS; ++i) {
        const QPoint at(x0 + i, prev);
        // Quarters are 64 pixels wide. In the odd ones prev stays unchanged, so the stroke at
        // pixel 128 joins the held level of pixel 63 to the new trace.
        if ((i / kQuarter) % 2 == 0) {
            const int y = TraceY(ch, i);
            strokes.push_back({at, QPoint(x0 + i, y)});
            prev = y;
        } else if (i % 2 != 0) {
            strokes.push_back({at, at});
        }
    }
    return strokes;
}

int CBurstNCyc::DrawBaseWave(QWidget* widget) {
    DrawBurst(widget, BurstPreview(CH()));
    return 0;
}

int CBurstNCyc::DrawModWave(QWidget*) { return 0; }

std::vector<CParam*> CBurstNCyc::Entries() { return {type, source, trigOut, edge, period, phase, cycles}; }

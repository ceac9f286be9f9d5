/*
 * Keeps a basic wave's linked settings consistent by narrowing item ranges and clamping values.
 * The limit functions turn the frequency, the channel's load and the optional limit band into
 * windows; each check then settles the edited item first and fits its partner into what is left.
 * Two checks convert between amplitude with offset and high with low levels. The order inside a
 * check matters, because later windows are computed from values already clamped.
 */
#include "functions/CCheckParam.h"

#include "Param/data/CData.h"
#include "Param/items/CParam.h"
#include "Param/items/CParamAmp.h"
#include "core/cal/CChCharacter.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinVpp = 0.002;  // open circuit; also the least High-Low gap
constexpr double kCheckEdgeShare = 0.8;  // of the time an edge may take

double Value(CParam* item) { return item->DoubleValue(); }

// Bounds only: resolution and digit count stay.
void SetRange(CParam* item, double min, double max) {
    if (CData* d = item->GetData()) d->Set(min, max, -1.0, -1);
}

// The 2 mV minimum is for an open circuit; a load gain of 0.5 makes it 1 mV.
double MinAmp(CParam* item) { return kMinVpp * CCheckParam::LoadGain(item->CH()); }

// The levels' windows: the high level at least m above the floor, the low
// level at least m below the ceiling.
void SettleHigh(CParam* H, double low, double high, double m) {
    // With a window of -5 to 5 and m = 0.002, the high level may span -4.998 to 5 and the low
    // level -5 to 4.998, so each leaves room for the other.
    SetRange(H, low + m, high);
    H->CheckRange();
}
void SettleLow(CParam* L, double low, double high, double m) {
    SetRange(L, low, high - m);
    L->CheckRange();
}
// The low level l kept at least m under the high level h, then settled.
void PlaceLowUnder(CParam* L, double l, double h, double low, double high, double m) {
    // Expects h to be at least low + m already. Then raising l to the floor still leaves the gap,
    // and h - m cannot fall below the floor. With h = 1 and l = 1.5, l becomes 0.998.
    if (l < low)
        l = low;
    else if (h - m < l)
        l = h - m;
    L->SetValue(l);
    SettleLow(L, low, high, m);
}

}  // namespace

double CCheckParam::MinWidth() { return 1 / (2 * Bandwidth.MaxSquareFre); }

double CCheckParam::LoadGain(CH_Num ch) {
    if (!IsAnalog(ch)) return 1.0;
    const CChCharacter* c = CSysParam::Character(ch);
    return c ? c->GetLoadGain() : 1.0;
}

double CCheckParam::GetLimitAmp(CParam* F) {
    const CChCharacter* c = CSysParam::Character(F->CH());
    // Without a channel model the peak is 0, which closes the windows built on it.
    return c ? c->GetMaxAmpAtFreq(Value(F)) : 0.0;
}

double CCheckParam::GetLimitOffset(CParam* F, double amp, double& low, double& high) {
    const CChCharacter* c = CSysParam::Character(F->CH());
    const double centre = c && c->AmpLimit() ? c->GetLimitOffset() : 0.0;
    // With a peak of 5 and 4 Vpp, 3 V remain on either side of the centre. The window is in order
    // only while amp is at most twice the peak.
    const double room = GetLimitAmp(F) - amp / 2;
    low = centre - room;
    high = centre + room;
    return centre;
}

int CCheckParam::GetLimitHighLow(CParam* F, double& low, double& high) {
    const CChCharacter* c = CSysParam::Character(F->CH());
    const bool limit = c && c->AmpLimit();
    const double b = 2 * GetLimitAmp(F);
    // The limit band can only narrow the window: a peak of 5 gives -10 to 10, and a band of -3 to
    // 4 cuts that to -3 to 4.
    high = limit && b > c->GetLimitHigh() ? c->GetLimitHigh() : b;
    low = limit && -b < c->GetLimitLow() ? c->GetLimitLow() : -b;
    return 0;
}

int CCheckParam::CheckAmp(CParam* F, CParamAmp* A, CParam* O) {
    if (!F || !A) return 0;
    const double m = MinAmp(A);
    double max = 2 * GetLimitAmp(F);
    // Keeps the range from turning inside out when the peak is very small or 0.
    if (max < m) max = m;
    A->SetRang(m, max);
    A->CheckRange();
    if (!O) return 0;
    double low, high;
    // Uses the amplitude after clamping. With a peak of 5, a request for 12 Vpp becomes 10 and
    // leaves the offset no room.
    GetLimitOffset(F, A->DoubleValue(), low, high);
    SetRange(O, low, high);
    return O->CheckRange();
}

int CCheckParam::CheckOffset(CParam* F, CParamAmp* A, CParam* O) {
    if (!O) return 0;
    if (!F && !A) {
        // No frequency and no amplitude: a DC level.
        const CChCharacter* c = CSysParam::Character(O->CH());
        const double p0 = c ? c->GetMaxAmpAtFreq(0) : 0.0;
        SetRange(O, -p0, p0);
        return O->CheckRange();
    }
    if (!F || !A) return O->CheckRange();
    const double o = Value(O);
    double low, high;
    // The offset is the edited item, so its window assumes the smallest amplitude and is as wide
    // as it can be.
    const double centre = GetLimitOffset(F, MinAmp(O), low, high);
    SetRange(O, low, high);
    const double m = MinAmp(A);
    // The amplitude gets what the offset leaves: peak 5, centre 0 and offset 3 allow 4 Vpp. An
    // offset beyond its window gives less than m, and the next line raises that to m, which fits
    // the offset once it is clamped to the edge.
    double max = 2 * (GetLimitAmp(F) - ABS(centre - o));
    if (max < m) max = m;
    A->SetRang(m, max);
    A->CheckRange();
    return O->CheckRange();
}

int CCheckParam::CheckHigh(CParam* F, CParam* H, CParam* L) {
    if (!F || !H || !L) return 0;
    const double m = MinAmp(H);
    double low, high;
    GetLimitHighLow(F, low, high);
    SettleHigh(H, low, high, m);
    // The high level is read again here, after its clamp, so the gap is measured from the value it
    // really has.
    PlaceLowUnder(L, Value(L), Value(H), low, high, m);
    return 0;
}

int CCheckParam::CheckLow(CParam* F, CParam* H, CParam* L) {
    if (!F || !H || !L) return 0;
    const double m = MinAmp(H);
    double low, high;
    GetLimitHighLow(F, low, high);
    SettleLow(L, low, high, m);
    const double l = Value(L);
    double h = Value(H);
    // The low level pushes the high one up: 2 over 1 gives 2.002. It is already at most high - m,
    // so the sum stays within the ceiling.
    if (l + m > h) h = l + m;
    H->SetValue(h);
    SettleHigh(H, low, high, m);
    return 0;
}

int CCheckParam::CheckHighLow(CParam* F, CParamAmp* A, CParam* O, CParam* H, CParam* L) {
    if (!F || !A || !O || !H || !L) return 0;
    const double m = MinAmp(A);
    const double a = A->DoubleValue(), o = Value(O);
    // 4 Vpp at an offset of 1 gives levels of 3 and -1.
    double h = o + a / 2, l = o - a / 2;
    double low, high;
    GetLimitHighLow(F, low, high);
    if (low + m > h)
        h = low + m;
    else if (h > high)
        h = high;
    H->SetValue(h);
    SettleHigh(H, low, high, m);
    PlaceLowUnder(L, l, h, low, high, m);
    return 0;
}

int CCheckParam::CheckAmpOffset(CParam* F, CParamAmp* A, CParam* O, CParam* H, CParam* L) {
    if (!F || !A || !O || !H || !L) return 0;
    const double h = Value(H), l = Value(L);
    // The reverse of CheckHighLow: levels 3 and -1 give offset 1 and 4 Vpp. Both are worked out
    // before any item changes.
    const double o = (h + l) / 2, a = h - l;
    // The levels may reach twice the peak; the offset window below keeps
    // the output within what the stage makes.
    A->SetRang(MinAmp(A), 2 * GetLimitAmp(F) - ABS(o));
    A->CheckRange();
    A->SetValue(a);
    O->SetValue(o);
    double low, high;
    GetLimitOffset(F, A->DoubleValue(), low, high);
    SetRange(O, low, high);
    O->CheckRange();
    return 0;
}

int CCheckParam::CheckDuty(CParam* F, CParam* D, CParam* W) {
    if (!F || !D || !W) return 0;
    const double T = 1 / Value(F);
    const double wmin = MinWidth();
    // The shortest pulse as a share of the period: 20 ns in 1 µs is 2 %, so the duty may run from
    // 2 to 98 %. The frequency must not be 0.
    double dmin = wmin * 100 / T;
    double dmax = 100 - dmin;
    if (ChRecord(D->CH()).PulseKeep != 0) {
        // The width is shown and kept.
        SetRange(D, dmin, dmax);
        SetRange(W, wmin, T - wmin);
        D->CheckRange();
        W->CheckRange();
        // The duty follows the clamped width: 250 ns in 1 µs shows as 25 %.
        D->SetValue(Value(W) * 100 / T);
    } else {
        // The limits are rounded inwards to 0.001 %, so 2.0004 becomes 2.001 and a duty at the
        // limit cannot give a pulse below the minimum.
        dmin = std::ceil(dmin * 1000) / 1000;
        dmax = std::floor(dmax * 1000) / 1000;
        SetRange(D, dmin, dmax);
        SetRange(W, T * dmin / 100, T * dmax / 100);
        W->CheckRange();
        D->CheckRange();
        // Overwrites whatever the width's own clamp gave; the duty decides here.
        W->SetValue(Value(D) * T / 100);
    }
    return 0;
}

int CCheckParam::CheckRiseFall(CParam* F, CParam* D, CParam* R, CParam* Fl) {
    if (!F || !D || !R || !Fl) return 0;
    const double T = 1 / Value(F);
    const double w = T * Value(D) / 100;  // the high time
    const double edgeMin = Bandwidth.MinEdgeTime, edgeMax = Bandwidth.MaxEdgeTime;
    // Chosen so that a part of exactly the minimum width leaves exactly the minimum edge. The
    // range then shrinks to one value and does not invert, provided the duty has already been
    // through CheckDuty.
    const double k = MinWidth() - edgeMin;
    const double e1 = std::min(w - k, edgeMax);
    const double e2 = std::min(T - w - k, edgeMax);
    const double e = std::min(e2, e1);
    // Only the part above the minimum is scaled. With a 20 ns width, an 8 ns least edge and a 100
    // ns high time, e is 88 and emax is 80 * 0.8 + 8 = 72 ns, if the other limits are wider.
    const double emax = (e - edgeMin) * kCheckEdgeShare + edgeMin;
    SetRange(R, edgeMin, emax);
    SetRange(Fl, edgeMin, emax);
    R->CheckRange();
    Fl->CheckRange();
    return 0;
}

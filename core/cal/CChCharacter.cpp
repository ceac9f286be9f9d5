/*
 * Holds what each analog channel can put out and turns a requested frequency and level into an
 * attenuator code and a fine-amplitude curve. Construction finds the model, lets its limits file
 * adjust the shared bounds, then builds the channel's own amplitude and range tables from them.
 * Calibration is stored in those range entries, so rebuilding the ranges discards it. Levels given
 * at the load are divided by the load gain before they are compared with range bounds, which are
 * for an open circuit. Curves must be sorted by amplitude and their points by frequency before a
 * fine curve is computed.
 */
#include "core/cal/CChCharacter.h"

#include "core/cal/CCalFile.h"
#include "core/record/ChannelState.h"
#include "core/record/StorePaths.h"
#include "core/record/ChRecord.h"
#include "platform/seams/GadgetNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Shared by both channels; constructing either one writes it again.
_HardwareBandwidth Bandwidth;
double MAX_VPP = 20.0;
double MAX_VPP_Freq = 2e6;

namespace {


// One bandwidth model: the nodes that reveal it, its tag and its limits.
struct ModelRow {
    const char* nodes[2];
    const char* tag;
    double sine, square, pulse, ramp, harmonic, arb, minEdge;
};

// Tried in this order; the first model whose node exists wins.
const ModelRow kModels[] = {
    {{"/dev/DDS80M", "/dev/usbtmc80"}, "DDS80M", 80e6, 30e6, 30e6, 2e6, 40e6, 20e6, 7e-9},
    {{"/dev/DDS100M", nullptr}, "DDS100M", 100e6, 35e6, 35e6, 3e6, 50e6, 25e6, 7e-9},
    {{"/dev/DDS120M", "/dev/usbtmc120"}, "DDS120M", 120e6, 40e6, 40e6, 3e6, 60e6, 30e6, 6e-9},
    {{"/dev/DDS200M", "/dev/usbtmc200"}, "DDS200M", 200e6, 60e6, 60e6, 5e6, 100e6, 50e6, 4.2e-9},
    {{"/dev/DDS160M", "/dev/usbtmc160"}, "DDS160M", 160e6, 50e6, 50e6, 4e6, 80e6, 40e6, 4.2e-9},
};
// Bound by position to the DDS160M row, so inserting or reordering rows in kModels changes the
// limits used when no model node exists.
const ModelRow& kFallbackLimits = kModels[4];
const char* const kFallbackNode = "/dev/DDS";
const char* const kFallbackTag = "DDS";
constexpr double kMaxEdgeTime = 10.0;

constexpr unsigned char kNoRef = 255;
// The same code as a factor of 1.0, since factors are scaled by 65535.
constexpr unsigned short kNoCorrection = 0xFFFF;

// Built on first use; only row 0 changes afterwards.
QVector<AmpFreTable>& AmpFreTab() {
    // Bounds must rise, because the lookup takes the first row that reaches the frequency: 50 MHz
    // passes the 20e6 row and gets 5.0 from the 80e6 row. The DBL_MAX row catches every higher
    // finite frequency.
    static QVector<AmpFreTable> tab{
        {MAX_VPP_Freq, MAX_VPP / 2}, {20e6, 10.0}, {80e6, 5.0}, {120e6, 2.5}, {DBL_MAX, 1.0}};
    return tab;
}

// A new range has no frequency bound of its own, a neutral DC calibration and no AC curves.
AmpSWMap Range(double amp, unsigned char code, unsigned char ref, double offset) {
    return AmpSWMap{amp, code, ref, DBL_MAX, offset, 1.0, 0.0, {}};
}

const QVector<AmpSWMap>& AmpToSW() {
    // Ordered by rising amplitude, as RangeFor takes the first entry that fits. Codes 27 and 26
    // borrow the AC curves of code 25. MAX_VPP is read once, on first use; InitAmpSWMap adapts the
    // channel's copy later.
    static const QVector<AmpSWMap> tab{
        Range(0.008, 27, 25, 0.08),        Range(0.04, 26, 25, 0.2),
        Range(0.2, 25, kNoRef, 2.0),       Range(1.0, 24, kNoRef, MAX_VPP / 2),
        Range(5.0, 16, kNoRef, MAX_VPP / 2), Range(25.0, 0, kNoRef, MAX_VPP / 2)};
    return tab;
}

void CopyText(char (&dst)[64], const char* src) {
    // Clearing first and copying at most 63 characters keeps the text terminated whatever the
    // length of src.
    std::memset(dst, 0, sizeof dst);
    std::strncpy(dst, src, sizeof dst - 1);
}

bool NodeExists(const char* node) { return node && GadgetNode::Exists(node); }

// A fine-amplitude code: 0xFFFF is the full multiplier; values beyond it
// must clamp, not wrap.
unsigned short FineCode(double v) {
    // Written as a negation so that NaN also gives 0; converting NaN or an out-of-range double to
    // an integer is undefined.
    if (!(v > 0)) return 0;
    if (v >= 65535.0) return 65535;
    return static_cast<unsigned short>(v);
}

void Fill(unsigned short* out, int count, unsigned short v) {
    for (int i = 0; i < count; ++i) out[i] = v;
}

// Factor of the first point of the last curve, 0 when there is none.
double LastCurveFirstFactor(const QVector<ACAmpFre>& curves) {
    if (curves.isEmpty() || curves.last().points.isEmpty()) return 0;
    return curves.last().points.first().factor;
}

// Factors of 0.5 over 0.25 give r = 2, so 20000 becomes 40000 while 40000 is held at 65535 by
// FineCode.
void ScaleAll(unsigned short* out, int count, double num, double den) {
    if (!(num > 0) || !(den > 0)) return;  // no usable factor: leave the curve
    const double r = num / den;
    for (int i = 0; i < count; ++i) out[i] = FineCode(out[i] * r);
}

}  // namespace

namespace {
// Live to the program's end: nothing runs after them that could miss them.
CChCharacter* gChannel[2] = {nullptr, nullptr};
}  // namespace

CChCharacter* CChCharacter::Channel(CH_Num ch) { return gChannel[ch == CH2 ? 1 : 0]; }

void CChCharacter::MakeChannels() {
    for (int c = 0; c < 2; ++c) {
        // Pointers obtained earlier from Channel, or into its tables, are dangling after this, and
        // the new object starts without calibration.
        delete gChannel[c];
        gChannel[c] = new CChCharacter(CH_Num(c));
    }
}

CChCharacter::CChCharacter(CH_Num ch) : ch_(ch) {
    // The order matters: this call may change both globals through its reference parameters, and
    // the two tables below are built from the result. The DC values go last because they are
    // written into the ranges.
    InitBandwidth(MAX_VPP_Freq, MAX_VPP);
    InitAmpFreTab(MAX_VPP_Freq, MAX_VPP);
    InitAmpSWMap(MAX_VPP);
    SetAllDCCalValue(1.0, 0.0);
}

namespace {

void TakeLimits(const ModelRow& lim) {
    Bandwidth.MaxSineFre = lim.sine;
    Bandwidth.MaxSquareFre = lim.square;
    Bandwidth.MaxPulseFre = lim.pulse;
    Bandwidth.MaxRampFre = lim.ramp;
    Bandwidth.MaxHarmonicFre = lim.harmonic;
    Bandwidth.MaxArbFre = lim.arb;
    Bandwidth.MinEdgeTime = lim.minEdge;
    Bandwidth.MaxEdgeTime = kMaxEdgeTime;
}

}  // namespace

// Changes only the limits and the tag. The device path, the amplitude globals and the tables of
// existing channels stay as they are, and an unknown tag changes nothing.
bool CChCharacter::UseModelLimits(const char* tag) {
    for (const ModelRow& m : kModels) {
        if (std::strcmp(m.tag, tag) != 0) continue;
        TakeLimits(m);
        CopyText(Bandwidth.Tag, m.tag);
        return true;
    }
    return false;
}

void CChCharacter::InitBandwidth(double& freq, double& vpp) {
    CopyText(Bandwidth.DevPath, "");
    CopyText(Bandwidth.Tag, "");
    const ModelRow* found = nullptr;
    const char* node = kFallbackNode;
    for (const ModelRow& m : kModels) {
        for (const char* n : m.nodes) {
            if (NodeExists(n)) {
                found = &m;
                node = n;
                break;
            }
        }
        // The inner break leaves only the node loop; this one stops a later model from replacing
        // the match.
        if (found) break;
    }
    TakeLimits(found ? *found : kFallbackLimits);
    CopyText(Bandwidth.DevPath, node);
    // The tag must be in place before the limits file is loaded, as it forms part of the file's
    // path.
    CopyText(Bandwidth.Tag, found ? found->tag : kFallbackTag);
    // The model's own limits file may widen its limits and the amplitude
    // bound before the amplitude tables are built from them.
    CCalFile().LoadBandwidthRange(QString(StorePaths::AppData) + Bandwidth.Tag + StorePaths::LimitsSuffix, Bandwidth,
                                  freq, vpp);
}

void CChCharacter::InitAmpFreTab(double freq, double vpp) {
    // Row 0 is changed in the shared table and then copied, so a channel built earlier keeps its
    // old copy. The table holds peak volts: 20 Vpp is stored as 10.
    AmpFreTab()[0] = AmpFreTable{freq, vpp / 2};
    ampFre_ = AmpFreTab();
}

void CChCharacter::InitAmpSWMap(double vpp) {
    ranges_.clear();
    // r is a copy, which leaves the shared table unchanged. Offsets of 10 and above follow vpp, so
    // 24 Vpp gives 12, while the small bounds 0.08, 0.2 and 2.0 stay fixed.
    for (AmpSWMap r : AmpToSW()) {
        if (r.offset >= 10) r.offset = vpp / 2;
        ranges_.append(r);
    }
}

double CChCharacter::GetLoad() const { return ChRecord(ch_).Load; }

void CChCharacter::SetLoad(double R) {
    // std::clamp would hand a NaN through, and its conversion to int is undefined.
    if (std::isnan(R)) return;
    // The record holds 1-1000 ohm; clamping first keeps the int from wrapping.
    ChRecord(ch_).Load = static_cast<int>(std::clamp(R, double(LOAD_MIN), double(LOAD_HIGH_Z)));
}

double CChCharacter::GetLoadGain(double R) {
    if (R >= LOAD_HIGH_Z) return 1.0;
    R = UsableLoad(R);
    // The voltage divider of source and load: a load equal to LOAD_SOURCE_OHM halves the
    // open-circuit voltage.
    return R / (R + LOAD_SOURCE_OHM);
}

double CChCharacter::GetLoadGain() const { return GetLoadGain(GetLoad()); }

double CChCharacter::GetLoadRate(CH_Num ch) { return GetLoadGain(ChRecord(ch).Load); }

bool CChCharacter::AmpLimit() const { return ChRecord(ch_).AmpLimitOn != 0; }

double CChCharacter::GetLimitHigh() const { return ChRecord(ch_).AmpLimitHigh; }

double CChCharacter::GetLimitLow() const { return ChRecord(ch_).AmpLimitLow; }

// Half the span, so a peak value around GetLimitOffset: limits of 5 and -1 give an amplitude of 3
// and an offset of 2.
double CChCharacter::GetLimitAmp() const { return (GetLimitHigh() - GetLimitLow()) / 2; }

double CChCharacter::GetLimitOffset() const { return (GetLimitHigh() + GetLimitLow()) / 2; }

double CChCharacter::GetMaxAmpAtFreq(double freq) const {
    double peak = ampFre_.last().amp;
    for (const AmpFreTable& row : ampFre_) {
        if (row.freq >= freq) {
            peak = row.amp;
            break;
        }
    }
    // The table value is for an open circuit, so it is scaled to the load before the user's limit
    // is applied. A table peak of 5.0 with a gain of 0.5 allows 2.5.
    double v = GetLoadGain() * peak;
    if (AmpLimit() && v > GetLimitAmp()) v = GetLimitAmp();
    return v;
}

void CChCharacter::GetBWFreScope(int type, double& min, double& max) {
    double top;
    switch (type) {
    case WAVE_SINE: top = Bandwidth.MaxSineFre; break;
    case WAVE_SQUARE: top = Bandwidth.MaxSquareFre; break;
    case WAVE_RAMP: top = Bandwidth.MaxRampFre; break;
    case WAVE_PULSE: top = Bandwidth.MaxPulseFre; break;
    case WAVE_ARB: top = Bandwidth.MaxArbFre; break;
    case WAVE_HARMONIC: top = Bandwidth.MaxHarmonicFre; break;
    case WAVE_NOISE:
    // For noise and DC the minimum and maximum are the same value. An unknown type returns with
    // both outputs untouched.
    case WAVE_DC: top = 1e-6; break;
    default: return;
    }
    min = 1e-6;
    max = top;
}

AmpSWMap* CChCharacter::RangeFor(double freq, double level, double AmpSWMap::*bound) {
    if (!(GetLoad() > 0)) return &ranges_.last();
    // With a gain of 0.5, 2 Vpp at the load needs 4 Vpp open circuit; that exceeds the 1.0 bound
    // and selects the 5.0 range, code 16. The returned pointer refers into ranges_ and lasts until
    // InitAmpSWMap rebuilds it.
    const double g = GetLoadGain();
    for (AmpSWMap& r : ranges_)
        if (level / g <= r.*bound && freq <= r.freq) return &r;
    return &ranges_.last();
}

AmpSWMap* CChCharacter::GetACSWMap(double freq, double amp) { return RangeFor(freq, amp, &AmpSWMap::amp); }
AmpSWMap* CChCharacter::GetDCSWMap(double freq, double offset) { return RangeFor(freq, offset, &AmpSWMap::offset); }

unsigned char CChCharacter::GetACMapSW(double freq, double amp) { return GetACSWMap(freq, amp)->code; }

unsigned char CChCharacter::GetDCMapSW(double freq, double offset) { return GetDCSWMap(freq, offset)->code; }

// The null past the last range is what ends the saving loops in CCalFile.
AmpSWMap* CChCharacter::GetAmpATTMap(int i) { return i >= 0 && i < ranges_.size() ? &ranges_[i] : nullptr; }

AmpSWMap* CChCharacter::GetATTtoAmpMap(unsigned char code) {
    for (AmpSWMap& r : ranges_)
        if (r.code == code) return &r;
    return nullptr;
}

double CChCharacter::GetMapAmp(unsigned char code) {
    const AmpSWMap* r = GetATTtoAmpMap(code);
    return (r ? r->amp : MAX_VPP) * GetLoadGain();
}

double CChCharacter::GetACGain(unsigned char code) {
    // Bits 1 and 8 divide by 5, bits 2 and 4 by 25, and higher bits have no effect here. Code 27
    // sets 1, 2 and 8, giving 1/625; times 5.0 that is the 0.008 bound of its range.
    double g = 1.0;
    if (code & 1) g /= 5;
    if (code & 2) g /= 25;
    if (code & 4) g /= 25;
    if (code & 8) g /= 5;
    return g;
}

double CChCharacter::GetDCGain(unsigned char code) { return calcDCGain(code); }

double CChCharacter::calcDCGain(unsigned char code) {
    static const double kGain[4] = {6.0, 1.2, 0.24, 0.048};
    // Only the two lowest bits count, which also keeps the index within the table: codes 24, 16
    // and 0 share 6.0, and code 27 gives 0.048.
    return kGain[code & 3];
}

double CChCharacter::GetDcCalValue(unsigned char code, double v) {
    const AmpSWMap* r = GetATTtoAmpMap(code);
    // B counts twice: A = 1.01 and B = 0.002 turn 1.0 into 1.014. A code without a range returns v
    // uncorrected.
    return r ? r->A * v + 2 * r->B : v;
}

void CChCharacter::SetDCCalValue(unsigned char code, double a, double b) {
    AmpSWMap* r = GetATTtoAmpMap(code);
    if (!r) return;
    // A gain outside this open interval, or NaN, discards the offset too, because the pair belongs
    // together. B itself has no bound.
    if (a > 0.8 && a < 1.2) {
        r->A = a;
        r->B = b;
    } else {
        r->A = 1.0;
        r->B = 0.0;
    }
}

void CChCharacter::SetAllDCCalValue(double a, double b) {
    for (AmpSWMap& r : ranges_) {
        r.A = a;
        r.B = b;
    }
}

void CChCharacter::ClearAcCalValue() {
    // Loading a calibration text merges points into existing curves, so old curves go away only by
    // this call or by a rebuild of the ranges.
    for (AmpSWMap& r : ranges_) r.ac.clear();
}

QVector<ACFrePiont>* CChCharacter::GetATTtoAmpForMap(unsigned char code, double amp) {
    AmpSWMap* r = GetATTtoAmpMap(code);
    if (!r) return nullptr;
    for (ACAmpFre& e : r->ac)
        if (e.amp == amp) return &e.points;
    // Amplitudes must match exactly, otherwise a new empty curve is added. The returned pointer
    // may become invalid when another curve is appended to the same range.
    r->ac.append(ACAmpFre{amp, {}});
    return &r->ac.last().points;
}

void CChCharacter::SetAddACCalValue(QVector<ACFrePiont>* list, double freq, double factor) {
    char text[32];
    // Rounds to the four significant digits that SaveACToFlie writes, so 1234567 becomes 1.235e6
    // and a point keeps its frequency through saving and loading.
    std::snprintf(text, sizeof text, "%.3e", freq);
    freq = std::strtod(text, nullptr);
    if (!list || !(freq > 0)) return;
    // A factor of 0 or below is no correction at all: it would zero the
    // output and later divide by zero. Such a point is not taken.
    if (!(factor > 0) || !std::isfinite(factor)) return;
    for (ACFrePiont& p : *list) {
        const double ratio = p.freq / freq;
        // The tolerance absorbs floating-point error; a repeated frequency replaces its factor
        // instead of adding a second point.
        if (ratio >= 0.9999 && ratio <= 1.0001) {
            p.factor = factor;
            return;
        }
    }
    list->append(ACFrePiont{freq, factor});
}

void CChCharacter::SortACCalValue(unsigned char code) {
    AmpSWMap* r = GetATTtoAmpMap(code);
    if (!r) return;
    QVector<ACAmpFre>& ac = r->ac;
    // GetAcFineforATT relies on the first and last curve having the smallest and largest
    // amplitude, and LinearInterpolation on rising frequencies.
    for (int i = 0; i < ac.size(); ++i)
        for (int j = i + 1; j < ac.size(); ++j)
            if (ac[j].amp < ac[i].amp) std::swap(ac[i], ac[j]);
    for (ACAmpFre& e : ac) {
        QVector<ACFrePiont>& p = e.points;
        for (int i = 0; i < p.size(); ++i)
            for (int j = i + 1; j < p.size(); ++j)
                if (p[j].freq < p[i].freq) std::swap(p[i], p[j]);
    }
}

void CChCharacter::GetAcFineforATT(unsigned char code, double amp, unsigned short* out, int count, double step) {
    if (!out || count <= 0) return;
    AmpSWMap* rec = GetATTtoAmpMap(code);
    if (!rec) return Fill(out, count, kNoCorrection);
    AmpSWMap* ref = rec;
    if (rec->refCode != kNoRef) {
        if (AmpSWMap* other = GetATTtoAmpMap(rec->refCode)) ref = other;
        // A borrowing range needs a curve of its own as well, since the borrowed one is scaled by
        // its factor at the end.
        if (rec->ac.isEmpty()) return Fill(out, count, kNoCorrection);
    }
    // Moves the level from the requested range into the one that owns the curves. A level that
    // fills the range gives exactly ref->amp / 2, the point from which the last curve is used
    // alone.
    const double a = amp / GetLoadGain() * (ref->amp / rec->amp) / 2;
    QVector<ACAmpFre>& L = ref->ac;
    if (L.isEmpty()) return Fill(out, count, kNoCorrection);

    const ACAmpFre* lo = &L.first();
    const ACAmpFre* hi = lo;
    if (L.size() == 1) {
        // both the one entry
    } else if (L.size() == 2 && rec == ref && !L[0].points.isEmpty() && !L[1].points.isEmpty() &&
               (L[0].points.first().freq > L[1].points.last().freq ||
                L[1].points.first().freq > L[0].points.last().freq)) {
        // Two curves over disjoint spans are one curve in two pieces.
        const bool firstLower = L[0].points.last().freq < L[1].points.first().freq;
        // The curves are sorted by amplitude, not frequency, so the lower span has to be put first
        // for the interpolation. The requested amplitude plays no part in this case.
        QVector<ACFrePiont> joined = firstLower ? L[0].points + L[1].points : L[1].points + L[0].points;
        LinearInterpolation(joined, out, count, step);
        return;
    } else if (a >= ref->amp / 2) {
        lo = hi = &L.last();
    } else if (L.first().amp >= a) {
        lo = hi = &L.first();
    } else {
        // There is no early exit: later matches overwrite earlier ones, leaving lo at the highest
        // usable curve not above a. With curves at 0.02, 0.04 and 0.08, a = 0.05 gives lo = 0.04
        // and hi = 0.08.
        for (int k = 0; k < L.size(); ++k) {
            const ACAmpFre& l = L[k];
            if (!(l.amp <= a) || l.points.isEmpty()) continue;
            lo = &l;
            if (l.points.size() == 1) {
                hi = &L.last();
            } else if (k + 1 < L.size() && l.amp < a) {
                hi = &L[k + 1];
                // A neighbour whose point count differs from that of the last curve is passed over
                // in favour of the last one.
                if (hi->points.size() != L.last().points.size()) hi = &L.last();
            } else {
                hi = lo;
            }
        }
    }
    if (lo->points.size() == 1) hi = &L.last();

    LinearInterpolation(lo->points, out, count, step);
    if (hi != lo) {
        QVector<unsigned short> T(count);
        LinearInterpolation(hi->points, T.data(), count, step);
        if (lo->points.isEmpty()) {
            std::copy(T.begin(), T.end(), out);
        } else if (lo->points.size() == 1) {
            const double hiFactor = hi->points.isEmpty() ? 0 : hi->points.first().factor;
            if (hiFactor > 0) {  // without it the flat curve of lo stands
                // A single point tells only a level, so the shape comes from hi, scaled by the
                // ratio of the two first factors.
                const double r = lo->points.first().factor / hiFactor;
                for (int i = 0; i < count; ++i) out[i] = FineCode(T[i] * r);
            }
        } else if (hi->amp > lo->amp) {
            // With a = 0.05 between 0.04 and 0.08, t is 0.25, so codes 60000 and 62000 blend to
            // 60500. The condition above keeps the divisor positive.
            const double t = (a - lo->amp) / (hi->amp - lo->amp);
            for (int i = 0; i < count; ++i) out[i] = FineCode(out[i] + (double(T[i]) - out[i]) * t);
        }
    }
    // Adjusts the borrowed curve to the requested range by the ratio of their first factors; if
    // either is missing, the curve stays as borrowed.
    if (rec != ref) ScaleAll(out, count, LastCurveFirstFactor(rec->ac), LastCurveFirstFactor(ref->ac));
}

void CChCharacter::LinearInterpolation(const QVector<ACFrePiont>& points, unsigned short* out, int count, double step) {
    if (!out || count <= 0) return;
    const int n = points.size();
    if (n == 0) return Fill(out, count, kNoCorrection);
    if (n == 1) return Fill(out, count, FineCode(points[0].factor * 65535));
    // The window starts on the first point alone and only moves forward, which works because x
    // rises with i and the points are sorted.
    int lo = 0, hi = 0;
    for (int i = 0; i < count; ++i) {
        const double x = i * step;
        while (x < points[lo].freq || x > points[hi].freq) {
            // Before the first point, or with the window already at the last, no move can help;
            // stopping here keeps hi within the list.
            if (x < points[0].freq || hi == n - 1) break;
            lo = hi;
            ++hi;
        }
        // Outside the points the nearest end factor is held, and equal frequencies skip the
        // division by zero. Between 1e6 at 1.0 and 3e6 at 0.5, x = 2e6 gives 0.75, stored as
        // 49151.
        const double fLo = points[lo].freq, fHi = points[hi].freq;
        double v;
        if (x <= fLo || fLo == fHi)
            v = points[lo].factor;
        else if (x <= fHi)
            v = (points[lo].factor * (fHi - x) + points[hi].factor * (x - fLo)) / (fHi - fLo);
        else
            v = points[hi].factor;
        out[i] = FineCode(v * 65535 + 0.5);
    }
}

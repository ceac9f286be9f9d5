/*
 * Keeps a frequency and a period as two members of which one is shown, each recomputed as 1 / the
 * other. Edits go to the shown member and the hidden one is then derived from it, while SetValue
 * and DoubleValue work on the frequency whichever is shown. CheckRange sets both windows from the
 * work mode before it clamps, so it has to run again when the mode or the base wave changes.
 */
#include "Param/items/CParamDMTime.h"

#include "Param/data/CData.h"
#include "Param/fields/CIndicator.h"
#include "Param/menu/GlobalMethod.h"
#include "Param/screen/PreviewFrame.h"
#include "core/record/ChRecord.h"
#include "core/record/ChannelState.h"
#include "core/record/HardwareBandwidth.h"

#include <QColor>

namespace {

constexpr int kFrequency = 0;
constexpr int kPeriod = 1;
// The limits pair up as reciprocals, 1e-6 Hz with 1e6 s and 0.002 Hz with 500 s; change both of a
// pair together.
constexpr double kMinFrequency = 1e-6;
constexpr double kBurstFrequencyCap = 1e8;
constexpr double kBurstMinFrequency = 0.002;
constexpr double kBurstMaxPeriod = 500.0;
constexpr double kMaxPeriod = 1e6;

}  // namespace

CParamDMTime::CParamDMTime(CH_Num ch, int& timeSelection) : CParamDoubleMultiple(ch, timeSelection, Paired{}) {}

CParamDMTime::~CParamDMTime() = default;

int CParamDMTime::enter(int flag) {
    if (flag) {
        double v = 0;
        GetMember(-1)->GetValue(v);
        at((at() + 1) % Size());
        // The value was read before the switch, so 1000 Hz shown becomes 0.001 s in the newly
        // shown period.
        GetMember(-1)->SetValue(1 / v);
    }
    return GetMember(-1)->enter(1);
}

void CParamDMTime::DeriveOther() {
    if (at() == kFrequency)
        GetMember(kPeriod)->SetValue(1 / GetMember(kFrequency)->DoubleValue());
    else
        GetMember(kFrequency)->SetValue(1 / GetMember(kPeriod)->DoubleValue());
}

RUN_INFO CParamDMTime::Onkey(KBD_KEY key, int count) {
    return KeyThenFollow(key, count, [this] { DeriveOther(); });
}

double CParamDMTime::DoubleValue() { return GetMember(kFrequency)->DoubleValue(); }

RUN_INFO CParamDMTime::SetValue(double frequency) {
    // Written as a negated comparison so that NaN is refused as well.
    if (!(frequency >= kMinFrequency)) return RUN_INVALID;
    CParam* f = GetMember(kFrequency);
    const RUN_INFO r = f->SetValue(frequency);
    // Derived from what the frequency member holds after its clamp, not from the argument, so the
    // two stay reciprocal.
    GetMember(kPeriod)->SetValue(1 / f->DoubleValue());
    return r;
}

RUN_INFO CParamDMTime::SetValueAndUint(UintType type, double value) {
    if (!(value > 0)) return RUN_OUT_OF_RANGE;
    CParam* f = GetMember(kFrequency);
    CParam* t = GetMember(kPeriod);
    if (type == UINT_FREQUENCY) {
        // The derived member is written first and the requested one last, so the caller gets the
        // requested one's result. The selector does not move.
        t->SetValue(1 / value);
        return f->SetValue(value);
    }
    f->SetValue(1 / value);
    return t->SetValue(value);
}

RUN_INFO CParamDMTime::CheckRange() {
    CData* freq = GetMember(kFrequency)->GetData();
    CData* period = GetMember(kPeriod)->GetData();
    double lo = 0, fmax = 0;
    freq->Get(lo, fmax);
    const HWinfoParam& rec = ChRecord(CH());
    if (rec.WorkMode == WORK_BURST && rec.BurstType == BURST_NCYCLE) {
        fmax = GlobalMethod::Min<double>(fmax, kBurstFrequencyCap);
        freq->Set(kBurstMinFrequency, fmax, -1.0, -1);
        period->Set(1 / fmax, kBurstMaxPeriod, -1.0, -1);
    } else {
        // Lifts the 1e8 cap that burst mode leaves in the window; a lower maximum is kept, and so
        // is that of a harmonic wave.
        if (fmax >= kBurstFrequencyCap && rec.BaseWave != WAVE_HARMONIC) fmax = Bandwidth.MaxSineFre;
        freq->Set(kMinFrequency, fmax, -1.0, -1);
        period->Set(1 / fmax, kMaxPeriod, -1.0, -1);
    }
    const RUN_INFO r = GetMember(-1)->CheckRange();
    // The hidden member follows the clamped shown one.
    DeriveOther();
    return r;
}

void CParamDMTime::DrawIndicator(QPaintDevice* device) {
    const PreviewFrame f = PreviewFrame::Of(CH());
    CIndicator().DrawArrowsHorizontal(device, QColor(Qt::white), f.startX, f.endX, PreviewFrame::kTimeArrowY);
    f.DrawCentreLine(device);
}

/*
 * Keys a sine carrier's oscillation on and off, at an internal rate or from an external input.
 * Execute lays out the soft keys, clamps rate and time against the current source and carrier, and
 * only then programs the hardware, so the setters receive values already in range.
 */
#include "functions/mod/CModOSK.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "Param/screen/RGB.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "functions/mod/ModOverlays.h"
#include "functions/mod/ModRows.h"

#include <QPainter>
#include <QWidget>
#include <cstdint>

namespace {
constexpr double kMaxRate = 1e6;        // Hz
constexpr double kMaxInternalTime = 200;  // s
constexpr double kMaxExternalTime = 250;  // s
constexpr uint64_t kTimeGrain = ~uint64_t(3);  // whole 4 ns
}  // namespace

CModOSK::CModOSK(CH_Num ch, const _MenuTEXT* text)
    : CMod(ch, text, MOD_OSK),
      m_source(Own(MakeChoice(ch, ModRows::OskSource))),
      m_rate(Own(MakeItem(ch, ModRows::KeyRate, WAVE_SINE))),
      m_time(Own(MakeItem(ch, ModRows::OscTime, WAVE_SINE))) {}

CModOSK::~CModOSK() = default;

void CModOSK::UpdateItem() {
    // An external source leaves the rate without a soft key, though Execute still sends the stored
    // rate.
    if (m_source->IntValue() != 0)
        LayOutItems({m_source, m_time});
    else
        LayOutItems({m_source, m_time, m_rate});
}

// A rate of 300 kHz has a half period of 1666.67 ns, which is cut to 1666 and then to 1664 ns. A
// rate of 0.001 Hz would give 500 s and is held to 200 s.
double CModOSK::OscTimeBound(double rate) {
    const double half = 1 / rate / 2;
    const double ns = half * 1e9;
    // Past 2^64 ns the cap below holds anyway.
    const uint64_t whole = ns >= 18446744073709551615.0 ? ~uint64_t(0) : uint64_t(ns > 0 ? ns : 0);
    const double bound = double(whole & kTimeGrain) / 1e9;
    return bound > kMaxInternalTime ? kMaxInternalTime : bound;
}

void CModOSK::Bound() {
    double low = 0, high = 0;
    m_time->GetData()->Get(low, high);
    if (m_source->IntValue() != 0) {
        ClampInto(m_time, ModRows::OscTime.min, kMaxExternalTime);
        return;
    }
    double b = SysParam.GetBaseWaveFre(CH()) / 2;
    if (b > kMaxRate) b = kMaxRate;
    ClampInto(m_rate, ModRows::KeyRate.min, b);
    // The rate must be clamped first, because the time bound derives from it. A 1 kHz carrier
    // limits the rate to 500 Hz and so the time to at most 1 ms; a 10 MHz carrier meets the 1 MHz
    // cap, which leaves 500 ns.
    ClampInto(m_time, low, OscTimeBound(m_rate->DoubleValue()));
}

RUN_INFO CModOSK::Execute() {
    const CH_Num ch = CH();
    UpdateItem();
    Bound();
    const RUN_INFO result = CarrierStep();
    WorkModeStep();
    // The Source code itself serves as the wave type, without a translation.
    CSetParam::SetModWaveType(ch, MOD_WAVE_TYPE(m_source->IntValue()));
    CSetParam::SetModFre(m_rate);
    CSetParam::SetOscTime(m_time);
    return result;
}

int CModOSK::DrawModWave(QWidget* widget) {
    if (!widget) return 0;
    QPainter p(widget);
    p.setPen(RGB::rgb(QColor(Qt::green)));
    for (const QPoint& dot : ModOverlays::Dots(ModPreview(CH()), PreviewX0(CH()), PreviewBaseLine())) p.drawPoint(dot);
    return 0;
}

std::vector<CParam*> CModOSK::Entries() { return EntriesWith({m_source, m_time, m_rate}); }

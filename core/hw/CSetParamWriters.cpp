// The channel register map: instrument quantities turned into register
// values and written through the FPGA port.
#include "Param/data/CData.h"
#include "Param/items/CParam.h"
#include "Param/items/CUnit.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/record/ChRecord.h"
#include "core/record/ChannelState.h"
#include "core/record/WaveMemLayout.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"
#include "platform/seams/FpgaTransaction.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Converts frequencies, times, angles and percentages into fixed-point register words and writes
// them to the FPGAs. The forms taking a CParam only fetch channel and value, then call the number
// form, so the arithmetic stands in one place. Conversions from double go through truncating
// helpers that clamp instead of overflowing. Table uploads set an enable register around the block
// write and select a bank first. The arbitrary upload must run prepare, data, finish in that
// order, since its sum and count are static and shared by both channels.
short CSetParam::WaveBak[2][16384];
double CSetParam::DDRSquareSum = 0;
long long CSetParam::DDRCount = 0;

namespace {

constexpr double kDdsClock = kFpgaClockHz;
// One full period in the 48-bit phase units of the DDS; edge points and duties are fractions of
// it.
constexpr double k2p48 = 281474976710656.0;  // 2^48
constexpr double k2p47 = 140737488355328.0;  // 2^47
constexpr double kDepthScale = 140737488355327.0;  // 2^47 - 1
// One less than 2^32, so that a full 360 degrees gives 0xFFFFFFFF and still fits four bytes.
constexpr double kPhaseScale32 = 4294967295.0;
constexpr double kPhaseScale16 = 65535.0;
// One DDS clock period plus the FPGA's edge latency, in s.
constexpr double kEdgeLatency = 1.2254901960784314e-9;
constexpr double kEdgeRateBase = 67108864.0 / kDdsClock;  // 2^26 / the clock
constexpr double kEdgeRateFloor = 65536.0;
constexpr uint64_t kLargest3Byte = 0xFFFFFF;
constexpr unsigned char kLatchTripped = 0xA5;
constexpr int kLatchClearMs = 25;
constexpr int kManualTrigMs = 20;
constexpr int kSyncLoops = 1000;
constexpr int kCounterPreset = -16;  // what a counter read leaves without the FPGA

// Double to unsigned, truncated toward zero; NaN and values below 0 give 0 and
// values past the type's range its largest value.
uint64_t TruncU64(double v) {
    // Written as a negated comparison so that not-a-number also lands here.
    if (!(v > 0)) return 0;
    // As a double this literal is 2^64 itself, so every value that passes the test converts
    // without overflow.
    if (v >= 18446744073709551615.0) return UINT64_MAX;
    return uint64_t(v);
}
unsigned TruncU32(double v) {
    // Going through 64 bits lets a value past 32 bits be clamped rather than wrapped.
    const uint64_t u = TruncU64(v);
    return u > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(u);
}
int TruncInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(v);
}

// A null item reads as 0, which GetFre then turns into 1000 Hz.
double Value(CParam* item) {
    double v = 0;
    if (item) item->GetValue(v);
    return v;
}
int IntValue(CParam* item) {
    int v = 0;
    if (item) item->GetValue(v);
    return v;
}
CH_Num ChOf(CParam* item) { return item ? item->CH() : CH1; }
// Any unit other than frequency holds a period; an item without data is a
// frequency.
bool IsPeriod(CParam* item) {
    CData* data = item ? item->GetData() : nullptr;
    return data && data->Uint() != UINT_FREQUENCY;
}

// Edge point of a time at a frequency: f x 2^48 x t.
uint64_t EP(double f, double t) { return TruncU64(f * k2p48 * t); }
// A duty of 50 percent gives 2^47, half a period.
uint64_t DutyPoint(double duty) { return TruncU64(duty * k2p48 / 100); }

// The rate is the mantissa divided by two to the power of the exponent.
struct EdgeRate {
    unsigned mantissa;
    unsigned char exponent;
};

// Mantissa and exponent of an edge time at a frequency. A mantissa past the
// 3-byte register (frequencies far below a hertz) is held at the largest
// word rather than wrapped.
EdgeRate GetEdgeRate(double f, double t) {
    const double w = std::ceil(f * k2p48 / kDdsClock);
    const double p = (t + kEdgeLatency) * w;
    // A zero or negative frequency, or not-a-number, ends here with a zero rate, before the
    // division and before a loop that could not finish on 0.
    if (!(p > 0)) return {0, 0};
    double d = kEdgeRateBase / p;
    int count = 0;
    // Doubles the rate until it has at least 17 significant bits and counts the doublings. A rate
    // of 20000 becomes 80000 with exponent 2; one that already reaches 65536 keeps exponent 0.
    while (d < kEdgeRateFloor) {
        d *= 2;
        ++count;
    }
    uint64_t m = TruncU64(d);
    if (m > kLargest3Byte) m = kLargest3Byte;
    return {unsigned(m), (unsigned char)count};
}

// The model's minimum edge time.
double MinEdge() { return Bandwidth.MinEdgeTime; }

// Pulse edge time as the FPGA wants it. An edge below the minimum counts as
// the minimum, so a zero edge never divides.
double PulseEdge(double t) {
    const double m = MinEdge();
    // Not-a-number also becomes the minimum, because the comparison is negated.
    if (!(t >= m)) t = m;
    if (!(t > 0)) return 0;
    // At the minimum m this gives 0.85 m; at twice the minimum it gives 0.85 m + 0.075 m + 1.25 m
    // = 2.175 m.
    return 0.85 * m + 0.15 * m * (t - m) / t + (t - m) / 0.8;
}

void Write6(CH_Num ch, unsigned reg, uint64_t v) { CSetParam::SetFPGA_reg(ch, reg, (unsigned long long)v, 6u); }
// The cast selects the SetFPGA_reg overload and with it the register width; higher bits are
// dropped, so callers pass values that fit.
void Write1(CH_Num ch, unsigned reg, unsigned v) { CSetParam::SetFPGA_reg(ch, reg, (unsigned char)v); }
void Write2(CH_Num ch, unsigned reg, unsigned v) { CSetParam::SetFPGA_reg(ch, reg, (unsigned short)v); }

// Number of the 16384 table points on the rising side, 8192 at 50 percent. Keeping it within 2 to
// 16382 leaves at least 2 points on either side, so neither ramp step divides by zero.
int RampPoints(double symmetry) {
    int n = TruncInt(symmetry * 16384 / 100);
    if (n <= 1) n = 2;
    if (n > 16382) n = 16382;
    return n;
}

}  // namespace

// ---- conversions ----

double CSetParam::GetFre(CParam* item) { return GetFre(Value(item), IsPeriod(item)); }

double CSetParam::GetFre(double v, bool period) {
    // Tested before the reciprocal, so a period of 0 never divides; not-a-number takes the same
    // default.
    if (!(v > 0)) return 1000.0;
    return period ? 1.0 / v : v;
}

// Rounding up keeps any positive frequency at a word of at least 1. The result stays a double so
// that the caller's truncation can clamp it.
double CSetParam::GetFreToStep(double f) { return std::ceil(f * k2p48 / kDdsClock); }

// Kept as part of the class's interface; nothing in the program calls it.
double CSetParam::GetFreStep(CParam* item) { return GetFreToStep(GetFre(item)); }

// Only computes, and writes nothing. The word is a fraction of the clock in 32 bits: a rate of a
// quarter of the clock gives 2^30. It truncates, where GetFreToStep rounds up.
unsigned CSetParam::SetDigitalFreToStep(double f) { return TruncU32(f * 4294967296.0 / kDdsClock); }

CChCharacter* CSetParam::GetCharacter(CH_Num ch) { return CChCharacter::Channel(ch); }

// ---- work mode, frequency, phase ----

void CSetParam::SetWorkMode(CH_Num ch, bool on, WORK_MODE mode) { SetWorkModeReg(ch, on ? mode : WORK_IDLE); }

void CSetParam::SetFre(CParam* item) { SetFre(ChOf(item), GetFre(item)); }

void CSetParam::SetFre(CH_Num ch, double f) { Write6(ch, FpgaReg::Fre, TruncU64(GetFreToStep(f))); }

void CSetParam::SetPhase(CParam* item) { SetPhase(ChOf(item), Value(item)); }

void CSetParam::SetPhase(CH_Num ch, double deg) {
    // Adds one turn only: -90 becomes 270 and the word 3221225471. An angle still negative after
    // that is written as 0, and one above 360 is held at the largest word.
    if (deg < 0) deg += 360;
    SetFPGA_reg(ch, FpgaReg::Phase, TruncU32(deg * kPhaseScale32 / 360), 4u);
}

void CSetParam::SetSweepStopFre(CParam* item) { SetSweepStopFre(ChOf(item), GetFre(item)); }

void CSetParam::SetSweepStopFre(CH_Num ch, double f) { Write6(ch, FpgaReg::SweepStopFre, TruncU64(GetFreToStep(f))); }

void CSetParam::SetModFre(CParam* item) { SetModFre(ChOf(item), GetFre(item)); }

// Truncated, not rounded up as in SetFre, so a frequency below one step gives 0.
void CSetParam::SetModFre(CH_Num ch, double f) { Write6(ch, FpgaReg::ModFre, TruncU64(f * k2p48 / kDdsClock)); }

void CSetParam::SetOscTime(CParam* item) { SetOscTime(ChOf(item), Value(item)); }

// The register takes the word of the time's reciprocal.
void CSetParam::SetOscTime(CH_Num ch, double s) {
    Write6(ch, FpgaReg::OscTime, TruncU64(GetFreToStep(GetFre(s, true))));
}

// ---- modulation ----

void CSetParam::SetBurstCycles(CParam* item) { SetBurstCycles(ChOf(item), IntValue(item)); }

// The register has 16 bits, so cycles must stay within 65535.
void CSetParam::SetBurstCycles(CH_Num ch, int cycles) { Write2(ch, FpgaReg::BurstCycles, unsigned(cycles)); }

void CSetParam::SetModDepth(CParam* item) { SetModDepth(ChOf(item), Value(item)); }

// Depth and the frequency, phase and duty deviations share the ModAmount register. The last of the
// four calls wins, so only the one matching the active modulation should follow a mode change.
void CSetParam::SetModDepth(CH_Num ch, double percent) {
    Write6(ch, FpgaReg::ModAmount, TruncU64(percent * kDepthScale / 100));
}

// Reads the plain value and not GetFre, so that a deviation of 0 stays 0 instead of turning into
// 1000 Hz.
void CSetParam::SetModFreDev(CParam* item) { SetModFreDev(ChOf(item), Value(item)); }

void CSetParam::SetModFreDev(CH_Num ch, double f) { Write6(ch, FpgaReg::ModAmount, TruncU64(GetFreToStep(f))); }

void CSetParam::SetModPhaseDev(CParam* item) { SetModPhaseDev(ChOf(item), Value(item)); }

void CSetParam::SetModPhaseDev(CH_Num ch, double deg) {
    // A full turn either way is kept as 360, since the remainder would fold it to 0. Other angles
    // are brought into one turn: 450 becomes 90, and -90 becomes 270.
    if (std::fabs(deg) != 360) deg = deg < 0 ? 360 - std::fmod(std::fabs(deg), 360) : std::fmod(deg, 360);
    else deg = 360;
    Write6(ch, FpgaReg::ModAmount, TruncU64(deg * k2p47 / 360));
}

void CSetParam::SetModPWMDutyDev(CParam* item) { SetModPWMDutyDev(ChOf(item), Value(item)); }

void CSetParam::SetModPWMDutyDev(CH_Num ch, double percent) {
    // Full scale is a whole period, 2^48, as in DutyPoint, and twice the scale used for depth and
    // phase: 25 percent gives 2^46.
    Write6(ch, FpgaReg::ModAmount, TruncU64(percent * k2p48 / 100));
}

void CSetParam::SetModWaveType(CH_Num ch, MOD_WAVE_TYPE type) { Write1(ch, FpgaReg::ModWaveType, unsigned(type)); }

namespace {
// Expects 0 to 360 degrees: 180 gives 32767. A negative angle becomes 0, with no turn added as
// SetPhase does.
void KeyingPhase(CH_Num ch, unsigned reg, double deg) { Write2(ch, reg, TruncU32(deg * kPhaseScale16 / 360)); }
}  // namespace

void CSetParam::SetPhase1(CParam* item) { SetPhase1(ChOf(item), Value(item)); }
void CSetParam::SetPhase1(CH_Num ch, double deg) { KeyingPhase(ch, FpgaReg::Phase1, deg); }
void CSetParam::SetPhase2(CParam* item) { SetPhase2(ChOf(item), Value(item)); }
void CSetParam::SetPhase2(CH_Num ch, double deg) { KeyingPhase(ch, FpgaReg::Phase2, deg); }
void CSetParam::SetPhase3(CParam* item) { SetPhase3(ChOf(item), Value(item)); }
void CSetParam::SetPhase3(CH_Num ch, double deg) { KeyingPhase(ch, FpgaReg::Phase3, deg); }

void CSetParam::SetPN_SEL(CParam* item) { SetPN_SEL(ChOf(item), IntValue(item)); }
void CSetParam::SetPN_SEL(CH_Num ch, int code) { Write1(ch, FpgaReg::PnSel, unsigned(code)); }

void CSetParam::SetQAM_Mode(CParam* item) { SetQAM_Mode(ChOf(item), IntValue(item)); }
void CSetParam::SetQAM_Mode(CH_Num ch, int code) { Write1(ch, FpgaReg::QamMode, unsigned(code)); }

void CSetParam::SetArbPlayEN(CParam* item) { SetArbPlayEN(ChOf(item), IntValue(item)); }
void CSetParam::SetArbPlayEN(CH_Num ch, int code) { Write1(ch, FpgaReg::ArbPlayEN, unsigned(code)); }

// ---- bursts, sweeps, triggers ----

void CSetParam::SetBurstMode(CH_Num ch, unsigned char mode) { Write1(ch, FpgaReg::BurstMode, mode); }
void CSetParam::SetBurstStart(CH_Num ch, bool run) { SetFPGA_reg(ch, FpgaReg::BurstStart, run); }
void CSetParam::SetSweepMode(CH_Num ch, unsigned char mode) { Write1(ch, FpgaReg::SweepMode, mode); }
// Kept as part of the class's interface; nothing in the program calls it.
void CSetParam::SetTrigType(CH_Num ch, unsigned char type) { Write1(ch, FpgaReg::TrigType, type); }

void CSetParam::SetTrigAndEdge(CH_Num ch, int source, int edge) {
    // Sources other than 0 and 1 keep this code, and the edge counts only for source 1.
    unsigned code = 3;
    if (source == 0) code = 0;
    else if (source == 1) code = edge == 0 ? 1 : 2;
    Write1(ch, FpgaReg::TrigType, code);
}

// The channel is ignored, as both writes go to CH1. Writing 0 first makes the later 3 a change
// even if the register already held 3. The call blocks for 20 ms.
void CSetParam::SetManualTrig(CH_Num) {
    Write1(CH1, FpgaReg::ManualTrig, 0);
    Clock::SleepMs(kManualTrigMs);
    Write1(CH1, FpgaReg::ManualTrig, 3);
}

void CSetParam::SetEXT_TrigOut(CH_Num ch, unsigned char code) { Write1(ch, FpgaReg::ExtTrigOut, code); }

void CSetParam::SetFSK_TrigType(CH_Num ch, unsigned char type) { Write1(ch, FpgaReg::TrigConnector, type); }

void CSetParam::SetTrigIO(CH_Num ch, EXT_TRIG_OUT out) {
    const unsigned char connector = (unsigned char)HWinfo.TrigConnector;
    // Both channels get the connector setting first, on every path, even when the output is then
    // switched off.
    SetFSK_TrigType(CH1, connector);
    SetFSK_TrigType(CH2, connector);
    // For anything past CH2 both trigger outputs are switched off.
    if (ch > CH2) {
        SetEXT_TrigOut(CH1, 0);
        SetEXT_TrigOut(CH2, 0);
        return;
    }
    if (out == TRIG_OUT_OFF) {
        // Switching off touches this channel alone; the other may still be driving the output.
        SetEXT_TrigOut(ch, 0);
        return;
    }
    SetEXT_TrigOut(ch, out == TRIG_OUT_RISE ? 2 : 3);
    // Enabling one channel turns the other off, so after this call at most one of the two drives
    // the trigger output.
    SetEXT_TrigOut(OtherAnalog(ch), 0);
}

void CSetParam::Channels_SYNC() {
    // The delay before each write separates the 0 from whatever went before and the 3 from the 0.
    Dlay(kSyncLoops);
    Write1(CH1, FpgaReg::ChannelsSync, 0);
    Dlay(kSyncLoops);
    Write1(CH1, FpgaReg::ChannelsSync, 3);
}

void CSetParam::SetSweepSyncFre(CH_Num ch, double x) {
    // Here x is a fraction of full scale and not a frequency in Hz: 0.5 gives 2147483647, and 1 or
    // more the largest word.
    SetFPGA_reg(ch, FpgaReg::SweepSyncFre, TruncU32(x * kPhaseScale32), 4u);
}

// ---- ramp and pulse ----

void CSetParam::SetTriRiseStep(CParam* item) { SetTriRiseStep(ChOf(item), Value(item)); }

void CSetParam::SetTriRiseStep(CH_Num ch, double symmetry) {
    // Integer division: 50 percent gives 27304 / 8192 = 3, and 0 percent gives 27304 / 2 = 13652.
    // The falling step mirrors this with the remaining points.
    Write2(ch, FpgaReg::TriRiseStep, unsigned(27304 / RampPoints(symmetry)));
}

void CSetParam::SetTriFallStep(CParam* item) { SetTriFallStep(ChOf(item), Value(item)); }

void CSetParam::SetTriFallStep(CH_Num ch, double symmetry) {
    Write2(ch, FpgaReg::TriFallStep, unsigned(27304 / (16384 - RampPoints(symmetry))));
}

void CSetParam::SetPulseParam(CH_Num ch, double f, double duty, double rise, double fall) {
    const double r = PulseEdge(rise), fl = PulseEdge(fall);
    const uint64_t epr = EP(f, r), epf = EP(f, fl), dp = DutyPoint(duty);
    Write6(ch, FpgaReg::PulseRise, epr);
    // The duty is measured between the middles of the two edges. With a rise of 100, a fall of 60
    // and a duty of 1000 units, the high level ends at 1000 + 50 - 30 = 1020 and the fall at 1080.
    // The middles are then 50 and 1050, exactly 1000 apart.
    Write6(ch, FpgaReg::PulseHigh, dp + (epr >> 1) - (epf >> 1));
    Write6(ch, FpgaReg::PulseFall, (epf >> 1) + (epr >> 1) + dp);
    const EdgeRate er = GetEdgeRate(f, r), ef = GetEdgeRate(f, fl);
    SetFPGA_reg(ch, FpgaReg::PulseRiseRate, er.mantissa, 3u);
    SetFPGA_reg(ch, FpgaReg::PulseFallRate, ef.mantissa, 3u);
    Write1(ch, FpgaReg::PulseRiseExp, er.exponent);
    Write1(ch, FpgaReg::PulseFallExp, ef.exponent);
    // The word of a frequency whose period is the edge time plus the latency; the latency keeps
    // the divisor above zero even for a zero edge.
    Write6(ch, FpgaReg::PulseRiseStep, TruncU64(k2p48 / kDdsClock / (r + kEdgeLatency)));
    Write6(ch, FpgaReg::PulseFallStep, TruncU64(k2p48 / kDdsClock / (fl + kEdgeLatency)));
}

// ---- sync output ----

void CSetParam::SetSyncParam(CH_Num ch, double f, double duty, double a, double b) {
    Write6(ch, FpgaReg::SyncFre, TruncU64(GetFreToStep(f)));
    Write6(ch, FpgaReg::SyncEdge, EP(f, a));
    // Added as doubles, so the sum is clamped by TruncU64 instead of wrapping. Time b enters only
    // here, while a sets the edge point and the rate. Neither passes through PulseEdge, so the
    // caller supplies usable times.
    Write6(ch, FpgaReg::SyncEnd, TruncU64(double(EP(f, b)) + duty * k2p48 / 100));
    const EdgeRate e = GetEdgeRate(f, a);
    SetFPGA_reg(ch, FpgaReg::SyncRate, e.mantissa, 3u);
    Write1(ch, FpgaReg::SyncExp, e.exponent);
}

void CSetParam::SetSyncOut(CH_Num ch, int type) {
    // Types 1 and 2 switch the output on, and 1 also inverts it. Any other type switches it off
    // and clears the inversion.
    Write1(ch, FpgaReg::SyncOut, type == 1 || type == 2 ? 1 : 0);
    SetSyncInversion(ch, type == 1);
}

void CSetParam::SetSyncInversion(CH_Num ch, bool on) { SetFPGA_reg(ch, FpgaReg::SyncInversion, on); }
void CSetParam::SetSYNCMode(CH_Num ch, bool on) { SetFPGA_reg(ch, FpgaReg::SyncMode, on); }

// ---- small channel switches ----

void CSetParam::SetWaveOutEN(CH_Num ch, bool bank) { SetFPGA_reg(ch, FpgaReg::WaveOutEn, bank); }
void CSetParam::SetDACMode(CH_Num ch, bool counter) { SetFPGA_reg(ch, FpgaReg::DacMode, counter); }
void CSetParam::SetSafeRegClr(CH_Num ch, bool on) { SetFPGA_reg(ch, FpgaReg::SafeRegClr, on); }
void CSetParam::SetExtCLKIn(bool on) { SetFPGA_reg(CH_Num(kPanelFpga), FpgaReg::ExtClk, on); }
// The sense is reversed: 0 enables the output and 2 disables it. It also goes to CH1, while the
// input switch goes to the panel FPGA.
void CSetParam::SetExtCLKOut(bool on) { Write1(CH1, FpgaReg::ExtClk, on ? 0 : 2); }

void CSetParam::SetAD5627(CH_Num ch, unsigned word) {
    // The word must be in its register before the strobe. The 1 ms wait spaces out consecutive
    // words, such as the two SetOffset sends.
    SetFPGA_reg(ch, FpgaReg::Ad5627Word, word, 3u);
    Write1(ch, FpgaReg::Ad5627Strobe, 1);
    Clock::SleepMs(1);
}

// ---- uploads ----

void CSetParam::SetBaseWaveData(CH_Num ch, short* samples, int count, int banks) {
    if (!samples || count < 0) return;
    // Only these channels and sizes have room in WaveBak; anything else is uploaded every time.
    const bool backed = (ch == CH1 || ch == CH2) && count <= WAVE_POINTS;
    if (backed) {
        // An unchanged table is not sent again. The comparison does not look at the bank mask, so
        // it relies on callers passing both banks each time.
        if (std::memcmp(WaveBak[ch], samples, size_t(count) * sizeof(short)) == 0) return;
        std::memcpy(WaveBak[ch], samples, size_t(count) * sizeof(short));
    }
    for (int bank = 0; bank < 2; ++bank) {
        if (!(banks & (1 << bank))) continue;
        // Bank 1 is selected by true. The selection has to precede the block write, and the line
        // after the loop returns to bank 0.
        SetWaveOutEN(ch, bank == 1);
        Write1(ch, FpgaReg::BaseWaveEnable, 1);
        FpgaWriteBlock(ch, FpgaReg::BaseWaveData, FpgaReg::BaseWaveAddr, samples, count, 0);
        Write1(ch, FpgaReg::BaseWaveEnable, 0);
    }
    SetWaveOutEN(ch, false);
}

void CSetParam::SetModWaveData(CH_Num ch, short* data, int count) {
    // Bank 1 goes first so that the loop ends with bank 0 selected, with nothing left to restore.
    for (bool bank : {true, false}) {
        SetWaveOutEN(ch, bank);
        Write1(ch, FpgaReg::ModWaveEnable, 1);
        FpgaWriteBlock(ch, FpgaReg::ModWaveData, FpgaReg::ModWaveAddr, data, count, 0);
        Write1(ch, FpgaReg::ModWaveEnable, 0);
    }
}

void CSetParam::SetDDRWaveDataPrepare(CH_Num ch) {
    SetWaveOutEN(ch, true);
    Write1(ch, FpgaReg::ArbUploadEnable, 1);
    // Cleared for each upload, otherwise the level computed at the end would include earlier
    // samples. As both channels use these sums, two uploads must not overlap.
    DDRSquareSum = 0;
    DDRCount = 0;
}

// The sum of the squares, exact: a square is below 2^31, and lanes of whole
// numbers keep the adds independent, so the compiler vectorises them. Any
// order of adding whole numbers gives the same sum.
int64_t CSetParam::SquareSum(const short* s, int n) {
    constexpr int kLanes = 8;
    int64_t lane[kLanes] = {};
    // For 19 samples, 16 go through the lanes and the last loop adds the other 3.
    const int whole = n / kLanes * kLanes;
    for (int i = 0; i < whole; i += kLanes)
        for (int j = 0; j < kLanes; ++j) lane[j] += int32_t(s[i + j]) * int32_t(s[i + j]);
    int64_t sum = 0;
    for (int j = 0; j < kLanes; ++j) sum += lane[j];
    for (int i = whole; i < n; ++i) sum += int32_t(s[i]) * int32_t(s[i]);
    return sum;
}

void CSetParam::SetDDRData(CH_Num ch, short* samples, int n) {
    // Rejected blocks change neither sum nor count, so the two keep describing the same samples.
    if (!samples || n <= 0) return;
    DDRSquareSum += double(SquareSum(samples, n));
    DDRCount += n;
    // A flag of -1 clears both flag bytes of the record, where the wave tables pass 0.
    FpgaWriteBlock(ch, FpgaReg::DdrData, FpgaReg::DdrAddr, samples, n, -1);
}

void CSetParam::SetDDRWaveDataFinish(CH_Num ch) {
    Write1(ch, FpgaReg::ArbUploadEnable, 0);
    SetWaveOutEN(ch, false);
    // With no samples there is no division by zero and the earlier level stays. Otherwise the
    // level is the root mean square relative to full scale: samples all at half scale give 0.5.
    if (DDRCount > 0)
        CUnit::SetArbVrms(ch, std::sqrt(DDRSquareSum / double(WAVE_FULL_SCALE) / double(WAVE_FULL_SCALE) / double(DDRCount)));
}

// ---- digital outputs ----

void CSetParam::WriteDigitalData(unsigned enableReg, unsigned dataReg, unsigned addrReg, unsigned short* words,
                                 int n) {
    // Lives until the function returns, so it spans enable, block and disable together.
    FpgaTransaction sequence;
    Write1(CH1, enableReg, 1);
    FpgaWriteBlock(CH1, dataReg, addrReg, words, n, 0);
    Write1(CH1, enableReg, 0);
}

void CSetParam::WriteUart(unsigned short* words, int n) {
    WriteDigitalData(FpgaReg::UartEnable, FpgaReg::DigitalData, FpgaReg::DigitalAddr, words, n);
}
void CSetParam::WriteSPI(unsigned short* words, int n) {
    WriteDigitalData(FpgaReg::SpiEnable, FpgaReg::DigitalData, FpgaReg::DigitalAddr, words, n);
}
void CSetParam::WriteI2C(unsigned short* words, int n) {
    WriteDigitalData(FpgaReg::I2cEnable, FpgaReg::DigitalData, FpgaReg::DigitalAddr, words, n);
}
void CSetParam::WriteDArb(unsigned short* words, int n) {
    WriteDigitalData(FpgaReg::DArbEnable, FpgaReg::DArbData, FpgaReg::DArbAddr, words, n);
}

void CSetParam::SetUartBandRate(double rate) { SetFPGA_reg(CH1, FpgaReg::UartBaud, SetDigitalFreToStep(rate), 4u); }
// Uses the UART's rate register, so setting either rate replaces the other. SetDArbTrigTime shares
// the UART's trigger time in the same way.
void CSetParam::SetDArbBandRate(double rate) { SetUartBandRate(rate); }
// A 16-bit fraction of 50 MHz, unlike the SPI rate, which refers to the DDS clock: 400 kHz gives
// 524.
void CSetParam::SetI2CBandRate(double rate) { Write2(CH1, FpgaReg::I2cBaud, TruncU32(rate * 65536 / 50e6)); }
void CSetParam::SetSPIBandRate(double rate) { Write2(CH1, FpgaReg::SpiBaud, TruncU32(rate * 65536 / kDdsClock)); }
void CSetParam::SetUartBitType(unsigned char bits) { Write1(CH1, FpgaReg::UartBits, bits); }
void CSetParam::SetUartParityType(unsigned char type) { Write1(CH1, FpgaReg::UartParity, type != 0 ? 1 : 0); }
void CSetParam::SetUartStopBitType(unsigned char bits) { Write1(CH1, FpgaReg::UartStopBits, bits); }
void CSetParam::SetDArbOE(bool on) { SetFPGA_reg(CH1, FpgaReg::DArbOE, on); }
void CSetParam::SetDArbTrigMode(bool on) { SetFPGA_reg(CH1, FpgaReg::DArbTrigMode, on); }
void CSetParam::SetSPITrigMode(bool on) { SetFPGA_reg(CH1, FpgaReg::SpiTrigMode, on); }
void CSetParam::SetI2CTrigMode(bool on) { SetFPGA_reg(CH1, FpgaReg::I2cTrigMode, on); }
void CSetParam::SetUartTrigMode(bool on) { SetFPGA_reg(CH1, FpgaReg::UartTrigMode, on); }
// Whole milliseconds in 16 bits: 0.25 s gives 250, and the longest time that fits is 65.535 s.
void CSetParam::SetUartTrigTime(double s) { Write2(CH1, FpgaReg::UartTrigTime, TruncU32(s / 0.001)); }
void CSetParam::SetDArbTrigTime(double s) { SetUartTrigTime(s); }
void CSetParam::SetI2CTrigTime(double s) { Write2(CH1, FpgaReg::I2cTrigTime, TruncU32(s / 0.001)); }
void CSetParam::SetSPITrigTime(double s) { Write2(CH1, FpgaReg::SpiTrigTime, TruncU32(s / 0.001)); }

// ---- frequency counter ----

void CSetParam::SetCounterDivider(bool on) { SetFPGA_reg(CH1, FpgaReg::CounterDivider, on); }

// Bit 0 carries ac and bit 4 carries hf, so both together give 17.
void CSetParam::SetCounterAC_HFR(bool ac, bool hf) { Write1(CH1, FpgaReg::CounterAcHfr, unsigned(ac) + 16u * hf); }

namespace {
constexpr unsigned kAd5627DacA = 0x180000;
constexpr unsigned kAd5627DacB = 0x190000;
int Code12(double v) {
    const int code = TruncInt(v);
    return code < 0 ? 0 : code > 4095 ? 4095 : code;
}
// Borrows CH1's DAC for one word: the mode is switched to the counter, the word sent, and the mode
// switched back for the channel's own offset. The 12-bit code sits above four unused bits, so code
// 2047 with the first frame gives 0x187FF0.
void CounterDac(int code, unsigned frame) {
    CSetParam::SetDACMode(CH1, true);
    CSetParam::SetAD5627(CH1, unsigned(code) << 4 | frame);
    CSetParam::SetDACMode(CH1, false);
}
int ReadCount(unsigned reg) {
    int v = kCounterPreset;
    CSetParam::FpgaReadDouble(CH1, reg, &v, 4);
    return v;
}
}  // namespace

// Maps -2.5 to 2.5 onto codes 0 to 4094, with level 0 at 2047; levels outside are held at the ends
// of the 12-bit range.
void CSetParam::SetCounterTRGLever(double level) { CounterDac(Code12(level / 2.5 * 2047 + 2047), kAd5627DacA); }

void CSetParam::SetCounterTRGPrecision(double sensitivity) {
    CounterDac(Code12(sensitivity / 100 * 4095), kAd5627DacB);
}

int CSetParam::GetCnterTimeSingle() { return ReadCount(FpgaReg::CnterTimeSingle); }
int CSetParam::GetCnterTimeGate() { return ReadCount(FpgaReg::CnterTimeGate); }
int CSetParam::GetCnterTimeHigh() { return ReadCount(FpgaReg::CnterTimeHigh); }

// Kept as part of the class's interface; nothing in the program calls it.
bool CSetParam::SetCounterOPTstate() {
    unsigned char v = 0;
    FpgaReadDouble(CH1, FpgaReg::CounterReady, &v, 1);
    return v != 0;
}

int CSetParam::GetCnterDivider() {
    unsigned char v = 0;
    FpgaReadDouble(CH1, FpgaReg::CnterDivider, &v, 1);
    return v & 1;
}

// ---- protection latch ----

// A tripped latch always reports true, cleared or not: the output has been
// switched off either way and the caller must show the overload.
bool CSetParam::GetSafeReg(CH_Num ch) {
    unsigned char v = 0;
    FpgaReadDouble(ch, FpgaReg::SafeReg, &v, 1);
    // Only this exact value counts as tripped. The preset 0 means that a read leaving v untouched
    // reports no trip.
    if (v != kLatchTripped) return false;
    std::printf("%d (%03x)SAFE_REG \t\t : 0x%02x\n", int(ch), unsigned(FpgaReg::SafeReg), unsigned(v));
    std::fflush(stdout);
    // The output goes off before the latch is cleared, so that clearing cannot happen with the
    // overloaded output still on.
    SetChOutput(ch, false);
    SetSyncOut(ch, 0);
    SetSafeRegClr(ch, true);
    Clock::SleepMs(kLatchClearMs);
    SetSafeRegClr(ch, true);
    Clock::SleepMs(kLatchClearMs);
    // The latch is read again as after every clear (0x69 when it cleared).
    unsigned char after = 0;
    FpgaReadDouble(ch, FpgaReg::SafeReg, &after, 1);
    return true;
}

// More than a query: a tripped latch switches the output and sync off and blocks for at least 50
// ms.
bool CSetParam::ChannelProtect(CH_Num ch) { return GetSafeReg(ch); }

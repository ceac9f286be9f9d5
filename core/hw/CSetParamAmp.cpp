// The amplitude path of CSetParam: attenuator range, DAC full scale, the
// amplitude multiplier, the offset DAC and the fine-amplitude table.
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/record/ChannelState.h"
#include "Param/menu/MenuRegistry.h"
#include "core/record/ChRecord.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"

#include <cmath>

namespace {

constexpr double kMilliVolt = 0.001;
constexpr unsigned short kFullScale = 0x380;  // AD9122 full-scale word
constexpr unsigned kAd9122FsLow = 0x14000;    // full-scale current register 0x40
constexpr unsigned kAd9122FsHigh = 0x14100;   // and 0x41
constexpr unsigned kDacA = 0x180000;
constexpr unsigned kDacB = 0x190000;
constexpr int kDacMid = 2048;
constexpr int kDacMax = 4095;
constexpr double kFineStepV = 3.809116199443612e-05;
constexpr unsigned char kMidScaleCode = 14;  // a code no range has: no calibration
constexpr int kMultiplierMax = 65535;
constexpr unsigned char kAltPath = 0x10;
constexpr int kMainEntries = 1024;
constexpr double kMainStep = kFpgaClockHz / 1024;      // Hz per entry, 0 to the clock
constexpr int kLowEntries = 512;
constexpr double kLowStep = kFpgaClockHz / 131072;     // Hz per entry, 0 to about 996 kHz

int Index(CH_Num ch) { return ch == CH2 ? 1 : 0; }

// A double truncated toward zero into [lo, hi]; not-a-number gives lo.
int TruncClamp(double x, int lo, int hi) {
    if (!(x >= lo)) return lo;
    if (x >= hi) return hi;
    return int(x);
}

// Whole millivolts, the 0.0005 only absorbing floating-point error.
double Millivolts(double x) { return std::floor(x / kMilliVolt + 0.0005) * kMilliVolt; }

// The output is muted across a range change so the relays switch silently.
void ApplyCode(CH_Num ch, unsigned char code, bool settleWhenSame) {
    if (code == CSetParam::ATT[Index(ch)]) {
        CSetParam::SetATT(ch, code);
        if (settleWhenSame) Clock::SleepMs(1);
        return;
    }
    CSetParam::SetChOutput(ch, false);
    CSetParam::SetOffset(ch, kMidScaleCode, 0.0);
    CSetParam::SetVolAdjFine(ch, 0);
    Clock::SleepMs(10);
    CSetParam::SetATT(ch, code);
    Clock::SleepMs(1);
    CSetParam::SetChOutput(ch, MenuRegistry::ChState(ch));
    Clock::SleepMs(10);
    CSetParam::SetWorkModeReg(ch, WORK_MODE(ChRecord(ch).WorkMode));
}

}  // namespace

double CSetParam::MyRound(double x) { return x > 0 ? x + 0.5 : x - 0.5; }

void CSetParam::SetAmpOffset(CH_Num ch, double freq, double amp, double offset) {
    CChCharacter* c = GetCharacter(ch);
    if (!c) return;
    const double limit = c->GetLoadGain() * MAX_VPP;
    if (amp > limit) amp = limit;
    double A = Millivolts(amp);
    const double O = Millivolts(std::fabs(offset));
    const double S = offset < 0 ? -O : O;
    const unsigned char acCode = c->GetACMapSW(freq, A);
    const unsigned char dcCode = c->GetDCMapSW(freq, O);

    unsigned char code;
    if (amp == 0) {
        code = dcCode;
        ApplyCode(ch, code, false);
    } else if (CChCharacter::GetDCGain(dcCode) <= CChCharacter::GetDCGain(acCode)) {
        // The signal's range also covers the offset.
        code = acCode;
        ApplyCode(ch, code, true);
    } else if (CChCharacter::GetACGain(dcCode) == CChCharacter::GetACGain(acCode)) {
        code = dcCode;
        ApplyCode(ch, code, false);
    } else {
        // A large offset with a small signal: the offset's range, and each
        // ÷5 step of the signal moved from the DAC into the attenuator.
        const double mapAmp = c->GetMapAmp(dcCode);
        const double gD = CChCharacter::GetACGain(dcCode);
        double v = CChCharacter::GetACGain(acCode);
        int n = ((dcCode & 4) ? 2 : 0) | ((dcCode & 8) ? 1 : 0);
        n += (dcCode & kAltPath) ? 1 : 0;
        while (gD / v >= 5 && n <= 3 && A * 5 <= mapAmp) {
            v *= 5;
            A *= 5;
            ++n;
        }
        unsigned char big = dcCode & 3;
        if (n > 0) {
            big |= kAltPath;
            --n;
        }
        if (n & 1) big |= 8;
        if (n & 2) big |= 4;
        ApplyCode(ch, big, false);
        SetFineAmpCal(ch, dcCode, A);
        SetAmpBigDC(ch, A, mapAmp);
        SetOffset(ch, dcCode, S);
        return;
    }
    SetAmp(ch, code, A);
    SetOffset(ch, code, S);
}

void CSetParam::SetATT(CH_Num ch, unsigned char code) {
    ATT[Index(ch)] = code;
    SetFPGA_reg(ch, FpgaReg::Attenuator, code);
    // The alternative path inverts; the inversion setting cancels it there.
    const bool invert = ChRecord(ch).Invert != 0;
    if (code & kAltPath) {
        SetFPGA_reg(ch, FpgaReg::OutputPath, (unsigned char)0);
        SetChInversion(ch, !invert);
    } else {
        SetFPGA_reg(ch, FpgaReg::OutputPath, (unsigned char)1);
        SetChInversion(ch, invert);
    }
}

void CSetParam::SetChInversion(CH_Num ch, bool on) { SetFPGA_reg(ch, FpgaReg::Inversion, on); }

void CSetParam::SetOffset(CH_Num ch, unsigned char code, double offset) {
    CChCharacter* c = GetCharacter(ch);
    if (!c) return;
    double v = offset / c->GetLoadGain();
    if (!isDcCal) v = c->GetDcCalValue(code, v);
    const double d = -v / CChCharacter::GetDCGain(code);  // the output stage inverts
    const int e = TruncClamp(MyRound(d / kMilliVolt), -kDacMid - kDacMax, kDacMax);
    // Below 0 is 0, not the 4095 an unsigned wrap would give.
    const unsigned coarse = unsigned(TruncClamp(double(e + kDacMid), 0, kDacMax));
    // The fine code carries the coarse count as well as the residual.
    const unsigned fine =
        unsigned(TruncClamp(double(e + kDacMid) + MyRound((d - e * kMilliVolt) / kFineStepV), 0, kDacMax));
    SetDACMode(ch, false);
    const unsigned coarseDac = ch == CH1 ? kDacB : kDacA;
    const unsigned fineDac = ch == CH1 ? kDacA : kDacB;
    SetAD5627(ch, coarseDac | coarse << 4);
    SetAD5627(ch, fineDac | fine << 4);
}

void CSetParam::SetAmp(CH_Num ch, unsigned char code, double amp) {
    CChCharacter* c = GetCharacter(ch);
    if (!c) return;
    double r = amp / c->GetMapAmp(code);
    if (r > 1) r = 1;
    if (isAcCal)
        SetFineAmpData(ch, 0xFFFF);
    else
        SetFineAmpCal(ch, code, amp);
    SetAD9122(ch, kFullScale);
    SetVolAdjFine(ch, TruncClamp(r * kMultiplierMax, 0, kMultiplierMax));
}

void CSetParam::SetAmpBigDC(CH_Num ch, double amp, double mapAmp) {
    double r = amp / mapAmp;
    if (r > 1) r = 1;
    r = SetVolAdjCoarse(ch, r);
    SetVolAdjFine(ch, TruncClamp(r * kMultiplierMax, 0, kMultiplierMax));
}

void CSetParam::SetAD9122(CH_Num ch, unsigned short fullScale) {
    SetFPGA_reg(ch, FpgaReg::Ad9122Word, kAd9122FsLow | (fullScale & 0xFFu), 3u);
    SetFPGA_reg(ch, FpgaReg::Ad9122Word, kAd9122FsHigh | unsigned(fullScale >> 8), 3u);
}

void CSetParam::SetVolAdjFine(CH_Num ch, int m) {
    if (m > kMultiplierMax) m = kMultiplierMax;
    if (m <= 0) m = 1;
    SetFPGA_reg(ch, FpgaReg::VolAdjFine, (unsigned short)m);
}

double CSetParam::SetVolAdjCoarse(CH_Num ch, double r) {
    SetAD9122(ch, kFullScale);
    return r;
}

void CSetParam::SetFineAmpCal(CH_Num ch, unsigned char code, double amp) {
    CChCharacter* c = GetCharacter(ch);
    if (!c) return;
    unsigned short table[kFineAmpEntries];
    c->GetAcFineforATT(code, amp, table, kMainEntries, kMainStep);
    c->GetAcFineforATT(code, amp, table + kMainEntries, kLowEntries, kLowStep);
    SetFineAmpDataReg(ch, table, kFineAmpEntries);
}

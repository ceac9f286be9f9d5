// The writer of the base-wave type: from 1 MHz up a square or pulse plays a
// band-limited table, which the synthesis makes, so it lives beside it.
#include "core/hw/CSetParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "core/record/HardwareBandwidth.h"
#include "platform/seams/FpgaReg.h"

namespace {
constexpr double kBandLimitFre = 1e6;  // square and pulse tables from here up
constexpr double kFastestEdge = 8e7;
}  // namespace

void CSetParam::SetBaseWaveType(CH_Num ch) {
    const BASE_WAVE_TYPE wave = BASE_WAVE_TYPE(ChRecord(ch).BaseWave);
    const HWinfoParam& rec = ChRecord(ch);
    unsigned code = 0;
    switch (wave) {
    case WAVE_SQUARE:
        if (rec.Frequency < kBandLimitFre) {
            code = 1;
        } else {
            short* band = CWaveGreate::GetWaveMem(ch) + WM_BAND;
            const double edge = Bandwidth.MinEdgeTime;
            CWaveGreate::GreatSquareWaveSin(ch, band, WAVE_POINTS, WAVE_FULL_SCALE, edge, edge,
                                            CWaveGreate::GetBasePeriod(ch), rec.Duty, kFastestEdge, edge);
            SetBaseWaveData(ch, band, WAVE_POINTS, kBothBanks);
        }
        break;
    case WAVE_PULSE:
        if (rec.Frequency < kBandLimitFre || WORK_MODE(ChRecord(ch).WorkMode) == WORK_PWM) {
            code = 4;
        } else {
            CWaveGreate::GreateBasePulseSin(ch);
            SetBaseWaveData(ch, CWaveGreate::GetWaveMem(ch) + WM_BAND, WAVE_POINTS, kBothBanks);
        }
        break;
    case WAVE_NOISE:
    case WAVE_HARMONIC:
    case WAVE_DC:
        code = 0;
        break;
    case WAVE_ARB:
        code = rec.ArbPlayMode != 0 ? 6 : 0;
        break;
    default:
        code = unsigned(wave);
        break;
    }
    SetFPGA_reg(ch, FpgaReg::BaseWaveType, (unsigned char)code);
}

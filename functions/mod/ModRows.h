#pragma once
#include "functions/ItemRow.h"

// The items of the modulation groups, one row each. Rows that two kinds
// share (the same field, bounds and digits) are written once.
namespace ModRows {

// Columns: item, text slot, field, unit, digits, min, max, resolution, limits.
// Modulating frequency of AM and FM; PM shows three digits more.
inline constexpr ItemRow ModFreq = {RowItem::Double, 111, &HWinfoParam::ModFre, UINT_FREQUENCY, 8,
                                    1e-6, 200000.0, 1e-6, RowLimits::Fixed};
inline constexpr ItemRow PmFreq = {RowItem::Double, 111, &HWinfoParam::ModFre, UINT_FREQUENCY, 11,
                                   1e-6, 200000.0, 1e-6, RowLimits::Fixed};
inline constexpr ItemRow AmDepth = {RowItem::Double, 113, &HWinfoParam::AmDepth, UINT_RATIO, 6,
                                    0.0, 120.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow FmDev = {RowItem::Double, 115, &HWinfoParam::FmDev, UINT_FREQUENCY, 12,
                                  1e-6, 20e6, 1e-6, RowLimits::Fixed};
inline constexpr ItemRow PmDev = {RowItem::Double, 121, &HWinfoParam::PmDev, UINT_ANGLE, 6,
                                  0.0, 360.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow PwmRate = {RowItem::Double, 117, &HWinfoParam::ModFre, UINT_FREQUENCY, 8,
                                    0.002, 50000.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow PwmDuty = {RowItem::Double, 88, &HWinfoParam::PwmDutyDev, UINT_RATIO, 5,
                                    0.01, 50.0, 0.01, RowLimits::Fixed};
inline constexpr ItemRow SumFreq = {RowItem::Double, 111, &HWinfoParam::ModFre, UINT_FREQUENCY, 8,
                                    0.002, 100000.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow SumDepth = {RowItem::Double, 113, &HWinfoParam::AmDepth, UINT_RATIO, 6,
                                     0.0, 100.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow AskFreq = {RowItem::Double, 111, &HWinfoParam::ModFre, UINT_FREQUENCY, 12,
                                    0.002, 1e6, 1e-6, RowLimits::Fixed};
inline constexpr ItemRow FskHop = {RowItem::Double, 120, &HWinfoParam::FskHopFre, UINT_FREQUENCY, 8,
                                   1e-6, 1e6, 1e-6, RowLimits::Fixed};
// Keying rate of FSK, BPSK, QPSK and OSK; PSK shows twelve digits.
inline constexpr ItemRow KeyRate = {RowItem::Double, 117, &HWinfoParam::ModFre, UINT_FREQUENCY, 8,
                                    0.002, 1e6, 0.001, RowLimits::Fixed};
inline constexpr ItemRow PskRate = {RowItem::Double, 117, &HWinfoParam::ModFre, UINT_FREQUENCY, 12,
                                    0.002, 1e6, 0.001, RowLimits::Fixed};
inline constexpr ItemRow QamRate = {RowItem::Double, 117, &HWinfoParam::ModFre, UINT_FREQUENCY, 8,
                                    0.002, 100000.0, 0.001, RowLimits::Fixed};
// PSK keys the carrier phase itself.
inline constexpr ItemRow PskPhase = {RowItem::Double, 81, &HWinfoParam::Phase, UINT_ANGLE, 5,
                                     0.0, 360.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow BpskPhase = {RowItem::Double, 81, &HWinfoParam::BpskPhase, UINT_ANGLE, 5,
                                      0.0, 360.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow QpskPhase1 = {RowItem::Double, 124, &HWinfoParam::BpskPhase, UINT_ANGLE, 5,
                                       0.0, 360.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow QpskPhase2 = {RowItem::Double, 125, &HWinfoParam::QpskPhase2, UINT_ANGLE, 5,
                                       0.0, 360.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow QpskPhase3 = {RowItem::Double, 126, &HWinfoParam::QpskPhase3, UINT_ANGLE, 5,
                                       0.0, 360.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow OscTime = {RowItem::Double, 122, &HWinfoParam::OskTime, UINT_PERIOD, 12,
                                    8e-9, 200.0, 1e-9, RowLimits::Fixed};

// Choices. The Source field holds the entry's index (0 Internal, 1
// External); the codes the FPGA and the remote see are the entries' values.
inline constexpr ChoiceEntry kSource06[] = {{28, 0}, {29, 6}};  // AM, FM, PM, SUM
inline constexpr ChoiceEntry kSource16[] = {{28, 1}, {29, 6}};  // ASK, FSK, PSK: 1 is the square keying
inline constexpr ChoiceEntry kSource01[] = {{28, 0}, {29, 1}};  // PWM, OSK
inline constexpr ChoiceRow Source06 = {114, &HWinfoParam::Source, kSource06, 2};
inline constexpr ChoiceRow Source16 = {114, &HWinfoParam::Source, kSource16, 2};
inline constexpr ChoiceRow Source01 = {114, &HWinfoParam::Source, kSource01, 2};
inline constexpr ChoiceRow OskSource = {99, &HWinfoParam::Source, kSource01, 2};

inline constexpr ChoiceEntry kWaves[] = {{1, MODWAVE_SINE},      {2, MODWAVE_SQUARE}, {43, MODWAVE_RAMP_UP},
                                         {44, MODWAVE_RAMP_DOWN}, {3, MODWAVE_NOISE},  {4, MODWAVE_ARB}};
inline constexpr ChoiceRow Wave = {112, &HWinfoParam::ModWave, kWaves, 6};

// The one list of pseudo-random codes: the field holds a position 0-7.
inline constexpr ChoiceEntry kPnCodes[] = {{46, 7}, {47, 9}, {48, 11}, {49, 15},
                                           {50, 17}, {51, 21}, {52, 23}, {53, 25}};
inline constexpr ChoiceRow PnCode = {118, &HWinfoParam::PnCode, kPnCodes, 8};

inline constexpr ChoiceEntry kIqMaps[] = {{54, 0}, {55, 1}, {56, 2}, {57, 3}, {58, 4}, {59, 5}, {60, 6}};
inline constexpr ChoiceRow IqMap = {123, &HWinfoParam::QamMap, kIqMaps, 7};

}  // namespace ModRows

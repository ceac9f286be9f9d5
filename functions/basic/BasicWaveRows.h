#pragma once
#include "functions/ItemRow.h"

// The value items the basic-wave groups share (sine, square, pulse, ramp,
// noise, harmonic, arbitrary, DC), one row each. The frequency and period
// bounds are those of the wave the group passes (the square and pulse
// groups pass the pulse, the others their own wave). The amplitude item
// keeps its three unit rows (Vpp, dBm, Vrms) in Param/items/CParamAmp.
namespace BasicRows {

// Columns: item, text slot, field, unit, digits, min, max, resolution, limits.
inline constexpr ItemRow Freq = {RowItem::Double, 24, &HWinfoParam::Frequency, UINT_FREQUENCY, 12,
                                 1e-6, 0.0, 1e-6, RowLimits::WaveMaxFre};
inline constexpr ItemRow Period = {RowItem::Double, 44, &HWinfoParam::Period, UINT_PERIOD, 12,
                                   0.0, 1e6, 1e-10, RowLimits::WaveMinPeriod};
inline constexpr ItemRow High = {RowItem::Double, 83, &HWinfoParam::HighLevel, UINT_VOLTAGE, 5,
                                 -20.0, 20.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow Offset = {RowItem::Double, 82, &HWinfoParam::Offset, UINT_VOLTAGE, 5,
                                   -20.0, 20.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow Low = {RowItem::Double, 25, &HWinfoParam::LowLevel, UINT_VOLTAGE, 5,
                                -20.0, 20.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow Phase = {RowItem::Phase, 81, &HWinfoParam::Phase, UINT_ANGLE, 5,
                                  -360.0, 360.0, 0.001, RowLimits::Fixed};


// Square and pulse. The square's edges are bound to doubles the square
// groups share, not to the record: they are the model's shortest.
inline constexpr ItemRow Duty = {RowItem::Double, 88, &HWinfoParam::Duty, UINT_RATIO, 6,
                                 0.001, 99.999, 0.001, RowLimits::Fixed};
inline constexpr ItemRow PulseWidth = {RowItem::Double, 89, &HWinfoParam::PulseWidth, UINT_PERIOD, 12,
                                       0.0, 1e6, 1e-10, RowLimits::SquareWidth};
inline constexpr ItemRow Rise = {RowItem::Double, 85, &HWinfoParam::RiseTime, UINT_PERIOD, 12,
                                 0.0, 0.0, 1e-10, RowLimits::EdgeTime};
inline constexpr ItemRow Fall = {RowItem::Double, 86, &HWinfoParam::FallTime, UINT_PERIOD, 12,
                                 0.0, 0.0, 1e-10, RowLimits::EdgeTime};
inline constexpr ItemRow SquareRise = {RowItem::Double, 85, nullptr, UINT_PERIOD, 12,
                                       0.0, 0.0, 1e-9, RowLimits::MinEdge};
inline constexpr ItemRow SquareFall = {RowItem::Double, 86, nullptr, UINT_PERIOD, 12,
                                       0.0, 0.0, 1e-9, RowLimits::MinEdge};

// Ramp.
inline constexpr ItemRow Symmetry = {RowItem::Double, 87, &HWinfoParam::Symmetry, UINT_RATIO, 5,
                                     0.0, 100.0, 0.01, RowLimits::Fixed};

// Noise: a frequency never shown, bound to a double both noise groups share.
inline constexpr ItemRow NoiseFreq = {RowItem::Double, 24, nullptr, UINT_FREQUENCY, 12,
                                      1e-6, 0.0, 1e-6, RowLimits::WaveMaxFre};

// Harmonic: the amplitude and phase of the harmonic the SN item names; the
// group points them at that harmonic's doubles.
inline constexpr ItemRow SnAmp = {RowItem::Double, 79, nullptr, UINT_VOLTAGE, 5,
                                  0.0, 20.0, 0.001, RowLimits::Fixed};
inline constexpr ItemRow SnPhase = {RowItem::Double, 80, nullptr, UINT_ANGLE, 5,
                                    0.0, 360.0, 0.001, RowLimits::Fixed};

}  // namespace BasicRows

#pragma once
#include "functions/ItemRow.h"

// The value items the basic-wave groups share (sine, square, pulse, ramp,
// noise, harmonic, arbitrary, DC), one row each. The frequency and period
// bounds are those of the wave the group passes (the square and pulse
// groups pass the pulse, the others their own wave). The amplitude item
// keeps its three unit rows (Vpp, dBm, Vrms) in Param/CParamAmp.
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

}  // namespace BasicRows

#pragma once
#include "functions/ItemRow.h"

// The value items of the sweep and burst groups, one row each. The sweep
// time and the burst period share their field, as do the burst phase and
// the carrier phase of the basic waves.
namespace SweepBurstRows {

// Columns: item, text slot, field, unit, digits, min, max, resolution, limits.
inline constexpr ItemRow SweepTime = {RowItem::Double, 90, &HWinfoParam::SweepTime, UINT_PERIOD, 7,
                                      0.001, 500.0, 1e-6, RowLimits::Fixed};
// Execute narrows the three frequencies to the carrier's span and the sync
// frequency to the span between start and stop.
inline constexpr ItemRow Start = {RowItem::Double, 91, &HWinfoParam::Frequency, UINT_FREQUENCY, 12,
                                  1e-6, 160e6, 1e-7, RowLimits::Fixed};
inline constexpr ItemRow Stop = {RowItem::Double, 92, &HWinfoParam::SweepStopFre, UINT_FREQUENCY, 12,
                                 1e-6, 160e6, 1e-7, RowLimits::Fixed};
inline constexpr ItemRow Sync = {RowItem::Double, 93, &HWinfoParam::SweepMarkerFre, UINT_FREQUENCY, 12,
                                 1e-6, 160e6, 1e-7, RowLimits::Fixed};
// The N-cycle period's minimum follows the cycle count and the carrier.
inline constexpr ItemRow Period = {RowItem::Double, 45, &HWinfoParam::SweepTime, UINT_PERIOD, 7,
                                   1e-6, 500.0, 1e-6, RowLimits::Fixed};
inline constexpr ItemRow Phase = {RowItem::Double, 46, &HWinfoParam::Phase, UINT_ANGLE, 6,
                                  -360.0, 360.0, 0.001, RowLimits::Fixed};

}  // namespace SweepBurstRows

#pragma once
#include "core/record/UintType.h"

// One row of a unit table: how a number is shown in this unit and what the
// numeric input dialog's soft key of the row enters.
struct UnitStruct {
    double scale;       // factor from the row's unit to the base unit
    UintType type;      // kind of a number entered through this row
    const char* unit;   // text written after a number in this unit
    const char* label;  // input dialog key label; empty: the row has no key
    double preset;      // above 0: the key enters this value (base units)
};

extern const UnitStruct FrequencyUint[5];
extern const UnitStruct FrequencyUintInt[3];
extern const UnitStruct PeriodUint[5];
extern const UnitStruct VoltageUint[2];
extern const UnitStruct VoltageAmpUint[5];
extern const UnitStruct RatioUint[5];
extern const UnitStruct AngleUint[5];
extern const UnitStruct NumUint[4];
extern const UnitStruct NumFrequencyUint[3];
extern const UnitStruct OhmUint[5];

#pragma once

// Kind of unit of an edited or remotely set value; selects a unit table.
// -1 stands for "not set yet" in the value holders.
enum UintType : int {
    UINT_NONE = -1,
    UINT_FREQUENCY = 0,
    UINT_FREQUENCY_INT = 1,
    UINT_PERIOD = 2,
    UINT_VOLTAGE = 3,
    UINT_VPP = 4,
    UINT_DBM = 5,
    UINT_VRMS = 6,
    UINT_RATIO = 7,
    UINT_ANGLE = 8,
    UINT_NUMBER = 9,
    UINT_NUM_FREQUENCY = 10,
    UINT_OHM = 11,
};

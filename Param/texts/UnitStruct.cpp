#include "Param/texts/UnitStruct.h"

// Rows rise in scale within each run of one type; the row choice relies on it.

const UnitStruct FrequencyUint[5] = {
    {1e-6, UINT_FREQUENCY, "uHz", "uHz", 0},
    {1e-3, UINT_FREQUENCY, "mHz", "mHz", 0},
    {1, UINT_FREQUENCY, "Hz", "Hz", 0},
    {1e3, UINT_FREQUENCY, "kHz", "kHz", 0},
    {1e6, UINT_FREQUENCY, "MHz", "MHz", 0},
};

const UnitStruct FrequencyUintInt[3] = {
    {1, UINT_FREQUENCY_INT, "Hz", "Hz", 0},
    {1e3, UINT_FREQUENCY_INT, "kHz", "kHz", 0},
    {1e6, UINT_FREQUENCY_INT, "MHz", "MHz", 0},
};

const UnitStruct PeriodUint[5] = {
    {1e-9, UINT_PERIOD, "ns", "ns", 0},
    {1e-6, UINT_PERIOD, "\u03bcs", "\u03bcs", 0},
    {1e-3, UINT_PERIOD, "ms", "ms", 0},
    {1, UINT_PERIOD, "s", "s", 0},
    {1e3, UINT_PERIOD, "ks", "ks", 0},
};

const UnitStruct VoltageUint[2] = {
    {1e-3, UINT_VOLTAGE, "mV", "mV", 0},
    {1, UINT_VOLTAGE, "V", "V", 0},
};

// Vpp, Vrms and dBm share one table; each row reports its own kind.
const UnitStruct VoltageAmpUint[5] = {
    {1e-3, UINT_VPP, "mVpp", "mVpp", 0},
    {1, UINT_VPP, "Vpp", "Vpp", 0},
    {1e-3, UINT_VRMS, "mVrms", "mVrms", 0},
    {1, UINT_VRMS, "Vrms", "Vrms", 0},
    {1, UINT_DBM, "dBm", "dBm", 0},
};

const UnitStruct RatioUint[5] = {
    {1, UINT_RATIO, "%", "%", 0},
    {1, UINT_RATIO, "%", "25%", 25},
    {1, UINT_RATIO, "%", "50%", 50},
    {1, UINT_RATIO, "%", "75%", 75},
    {1, UINT_RATIO, "%", "95%", 95},
};

const UnitStruct AngleUint[5] = {
    {1, UINT_ANGLE, "\u00b0", "\u00b0", 0},
    {1, UINT_ANGLE, "\u00b0", "90\u00b0", 90},
    {1, UINT_ANGLE, "\u00b0", "180\u00b0", 180},
    {1, UINT_ANGLE, "\u00b0", "270\u00b0", 270},
    {1, UINT_ANGLE, "\u00b0", "360\u00b0", 360},
};

const UnitStruct NumUint[4] = {
    {1, UINT_NUMBER, "", "Ok", 0},
    {1e3, UINT_NUMBER, "k", "", 0},
    {1e6, UINT_NUMBER, "M", "", 0},
    {1e9, UINT_NUMBER, "G", "", 0},
};

// A number typed through these keys is a frequency.
const UnitStruct NumFrequencyUint[3] = {
    {1, UINT_FREQUENCY, "Hz", "Hz", 0},
    {1e3, UINT_FREQUENCY, "kHz", "kHz", 0},
    {1e6, UINT_FREQUENCY, "MHz", "MHz", 0},
};

// A load of 1000 ohm or more stands for high impedance.
const UnitStruct OhmUint[5] = {
    {1, UINT_OHM, "\u03a9", "\u03a9", 0},
    {1e3, UINT_OHM, "k\u03a9", "k\u03a9", 0},
    {1, UINT_OHM, "\u03a9", "50\u03a9", 50},
    {1, UINT_OHM, "\u03a9", "75\u03a9", 75},
    {1, UINT_OHM, "HighZ", "HighZ", 1000},
};

#pragma once

// Enumerations that describe an analog channel's state. Stored as 32-bit
// integers in the channel records of HWinfo.

enum WORK_MODE : int {
    WORK_CONTINUOUS = 0,
    WORK_SWEEP = 1,
    WORK_FM = 2,
    WORK_PM = 3,
    WORK_AM = 4,
    WORK_FSK = 5,
    WORK_ASK = 6,
    WORK_PWM = 7,
    WORK_BURST = 8,
    WORK_IDLE = 9,  // DC, and an output that is off
    WORK_PSK = 10,
    WORK_BPSK = 11,
    WORK_QPSK = 12,
    WORK_OSK = 13,
    WORK_QAM = 14,
    WORK_SUM = 15,
};

enum BASE_WAVE_TYPE : int {
    WAVE_SINE = 0,
    WAVE_SQUARE = 1,
    WAVE_UNUSED = 2,
    WAVE_RAMP = 3,
    WAVE_PULSE = 4,
    WAVE_NOISE = 5,
    WAVE_ARB = 6,
    WAVE_HARMONIC = 7,
    WAVE_DC = 8,
};

enum MOD_Type : int {
    MOD_AM = 0,
    MOD_FM = 1,
    MOD_PM = 2,
    MOD_ASK = 3,
    MOD_FSK = 4,
    MOD_PSK = 5,
    MOD_BPSK = 6,
    MOD_QPSK = 7,
    MOD_OSK = 8,
    MOD_QAM = 9,
    MOD_PWM = 10,
    MOD_SUM = 11,
};
constexpr int MOD_TYPE_COUNT = 12;

// The FPGAs' clock: the DDS, the counter and the serial outputs count in it.
constexpr double kFpgaClockHz = 255e6;

// The rate of the noise modulating source, fixed whatever the modulating
// frequency: the clock / 2048.
constexpr double MOD_NOISE_FRE = kFpgaClockHz / 2048;

enum MOD_WAVE_TYPE : int {
    MODWAVE_SINE = 0,
    MODWAVE_SQUARE = 1,
    MODWAVE_RAMP_UP = 2,
    MODWAVE_RAMP_DOWN = 3,
    MODWAVE_NOISE = 4,
    MODWAVE_ARB = 5,
    MODWAVE_EXTERNAL = 6,
};

// Request of a mode or channel switch.
enum enumOptMode : int {
    OPT_TOGGLE = 0,
    OPT_REFRESH = 1,
    OPT_ON = 2,
    OPT_OFF = 3,
};

enum BURST_TYPE : int {
    BURST_NCYCLE = 0,
    BURST_GATED = 1,
    BURST_INFINITE = 2,
};

// The shared source field (positions of the Source choices); the other codes
// belong to the mode groups.
enum MODE_SOURCE : int {
    SOURCE_INTERNAL = 0,
    SOURCE_EXTERNAL = 1,  // also every modulation's external source
    SOURCE_MANUAL = 2,    // manual trigger of sweep, N-cycle and infinite burst
};

// Output load in ohms: the record holds 1-1000, 1000 standing for high
// impedance; the output has a 50 ohm source resistance.
constexpr int LOAD_MIN = 1;
constexpr int LOAD_HIGH_Z = 1000;
constexpr double LOAD_SOURCE_OHM = 50.0;

// A load below the smallest the record allows (0, negative, NaN) is taken as
// that smallest load, so nothing divides by zero or turns negative.
inline double UsableLoad(double ohm) { return ohm >= LOAD_MIN ? ohm : double(LOAD_MIN); }

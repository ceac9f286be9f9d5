#pragma once

// Front-panel key codes. A key word passed between threads carries the code
// in bits 0-7 and a repeat count in bits 16-31.
enum KBD_KEY : int {
    KEY_F1 = 0,  // soft keys, top to bottom
    KEY_F2 = 1,
    KEY_F3 = 2,
    KEY_F4 = 3,
    KEY_F5 = 4,
    KEY_F6 = 5,
    KEY_0 = 48,
    KEY_1 = 49,
    KEY_2 = 50,
    KEY_3 = 51,
    KEY_4 = 52,
    KEY_5 = 53,
    KEY_6 = 54,
    KEY_7 = 55,
    KEY_8 = 56,
    KEY_9 = 57,
    KEY_DOT = 58,
    KEY_SIGN = 59,
    KEY_RIGHT = 60,
    KEY_LEFT = 61,  // also backspace
    KEY_OK = 62,    // knob push
    KEY_KNOB_UP = 63,
    KEY_KNOB_DOWN = 64,
    KEY_USER = 65,
    KEY_DIGITAL = 66,
    KEY_COUNTER = 67,
    KEY_MOD = 68,
    KEY_SWEEP = 69,
    KEY_BURST = 70,
    KEY_SINE = 71,
    KEY_NOISE = 72,
    KEY_SQUARE = 73,
    KEY_RAMP = 74,
    KEY_PULSE = 75,
    KEY_ARB = 76,
    KEY_HARMONIC = 77,
    KEY_DC = 78,
    KEY_CH1 = 79,
    KEY_CH2 = 80,
    KEY_TRIGGER = 81,
    KEY_CH_SWAP = 82,
    KEY_PAGE = 83,  // next menu page
    KEY_PRESET = 84,
    KEY_STORAGE = 85,
    KEY_STORAGE_HELD = 86,  // screenshot
    KEY_UTILITY = 87,
    KEY_HELP = 88,
    KEY_HELP_HELD = 89,
    KEY_CLOSE = 90,  // remote only: closes the main window
    KEY_SCREENSHOT = 91,
    KEY_REMOTE_CHANGED = 93,  // refresh after a remote change
    KEY_IDLE = 94,            // idle tick and refresh, the panel's Update key
    KEY_NONE = 255,
};

constexpr int SOFT_KEY_COUNT = 6;
inline bool IsSoftKey(int key) { return key >= KEY_F1 && key <= KEY_F6; }

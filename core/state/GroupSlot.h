#pragma once

// Slots of a channel's group table.
enum GroupSlot {
    SLOT_BASE = 0,  // the current base-wave group (one of SLOT_SINE..SLOT_DC)
    SLOT_MODE = 1,  // the current mode group, null until one was chosen
    SLOT_TOP = 2,   // the group on top of the channel's screen
    SLOT_SINE = 3,
    SLOT_SQUARE = 4,
    SLOT_RAMP = 5,
    SLOT_PULSE = 6,
    SLOT_NOISE = 7,
    SLOT_ARB = 8,
    SLOT_HARMONIC = 9,
    SLOT_DC = 10,
    SLOT_SWEEP = 11,
    SLOT_BURST_NCYC = 12,
    SLOT_BURST_GATED = 13,
    SLOT_BURST_INFINITE = 14,
    SLOT_MOD_FIRST = 15,  // + MOD_Type: AM 15 ... SUM 26
    GROUP_SLOTS = 27,
};

#pragma once

// Result of key handlers and value operations. 0 done, -1 not handled (the
// caller tries the next handler); 1-8 are errors whose prompts are short
// texts 99-106 of the text store. Fixed to int, so any code a caller passes on
// (e.g. from a peer) is a valid value to check, not undefined behaviour.
enum RUN_INFO : int {
    RUN_NOT_HANDLED = -1,
    RUN_OK = 0,
    RUN_INVALID = 1,        // "The set value is invalid."
    RUN_METHOD_ERR = 2,     // "Implementation method error."
    RUN_TYPE_ERR = 3,       // "Data type error."
    RUN_NULL_PTR = 4,       // "The pointer is Null."
    RUN_OUT_OF_RANGE = 5,   // "The set Value is out of range."
    RUN_EXT10M_INVALID = 6, // "The Ext 10MHz Invalid."
    RUN_WAVE_LIMITED = 7,   // "Waveform is limited."
    RUN_FILE_ERR = 8,       // "The file data or parameter errors."
    RUN_LOAD_REFUSED = 9,   // a loader refused its file; the caller says so
};

// How long the box of an error 1-8, and the panel's other prompts, stay.
constexpr int RUN_INFO_PROMPT_MS = 3000;

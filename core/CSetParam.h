#pragma once

// Static access to the two signal FPGAs. Never instantiated.
class CSetParam {
public:
    CSetParam() = delete;

    // Build date and time of this program, "Mmm dd yyyy hh:mm:ss".
    static const char* ReadSoftDate();
    // Build date alone, "Mmm dd yyyy".
    static const char* GetSoftDate();
};

#pragma once
#include "core/record/CH_Num.h"

// The front-panel LEDs and the output relays that follow them: the LED
// word (set = lit) of what is on, sent inverted as the driver takes it.
class CPanelLeds {
public:
    // What the LEDs show: the on-states by channel (CH1 to CH_DIGITAL) and
    // the base wave of the analog channel on top.
    struct Lit {
        bool on[CH_DIGITAL + 1] = {};
        int baseWave = 0;
    };

    // The inverted word for `lit` and the trigger LED.
    unsigned Word(const Lit& lit) const;
    // Sends the word when it changed; the relays of the channels whose LED
    // changed (both on the first call) follow.
    void Update(const Lit& lit);
    // 1 when the LED of the remote query's key letter is lit, else 0.
    static int KeyStatus(unsigned word, int letter);

    bool Trig() const { return m_trig; }
    void Trig(bool on) { m_trig = on; }
    bool TrigNot() { return m_trig = !m_trig; }

private:
    bool m_trig = false;
    unsigned m_last = 0;  // last word sent, 0 before the first
};

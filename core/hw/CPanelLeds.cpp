/*
 * Turns the on-states, base wave and trigger flag into one LED word and passes changes on to
 * CSetParam, which drives the LED registers and output relays. Word builds the bits and inverts
 * them; Update compares the result with the last word sent and keeps it for the next call.
 * KeyStatus undoes the inversion, so it must be given a word in the form that Word returns.
 */
#include "core/hw/CPanelLeds.h"

#include "core/hw/CSetParam.h"
#include "core/record/ChannelState.h"

#include <QDebug>

namespace {

// LED word bits (set = lit).
enum LedBit : unsigned {
    LED_NOISE = 0x0001,
    LED_CH1 = 0x0002,
    LED_ARB = 0x0004,
    LED_COUNTER = 0x0008,
    LED_DIGITAL = 0x0010,
    LED_HARMONIC = 0x0100,
    LED_DC = 0x0200,
    LED_TRIG = 0x0400,
    LED_CH2 = 0x0800,
    LED_SINE = 0x1000,
    LED_SQUARE = 0x2000,
    LED_RAMP = 0x4000,
    LED_PULSE = 0x8000,
    // Word never sets this bit, so keys A, R, U and W answer 0 for its words.
    LED_NEVER = 0x800000,
};

unsigned WaveLed(int wave) {
    switch (wave) {
    case WAVE_SQUARE: return LED_SQUARE;
    case WAVE_RAMP: return LED_RAMP;
    case WAVE_PULSE: return LED_PULSE;
    case WAVE_NOISE: return LED_NOISE;
    case WAVE_ARB: return LED_ARB;
    case WAVE_HARMONIC: return LED_HARMONIC;
    case WAVE_DC: return LED_DC;
    default: return LED_SINE;
    }
}

// Key letters of the remote LED query.
struct KeyLetter {
    char letter;
    unsigned bit;
};
constexpr KeyLetter kKeyLetters[] = {
    {'B', LED_DIGITAL}, {'C', LED_COUNTER}, {'G', LED_SINE}, {'H', LED_NOISE},    {'I', LED_SQUARE},
    {'J', LED_RAMP},    {'K', LED_PULSE},   {'L', LED_ARB},  {'M', LED_HARMONIC}, {'N', LED_DC},
    {'O', LED_CH1},     {'P', LED_CH2},     {'Q', LED_TRIG}, {'A', LED_NEVER},    {'R', LED_NEVER},
    {'U', LED_NEVER},   {'W', LED_NEVER},
};

}  // namespace

unsigned CPanelLeds::Word(const Lit& lit) const {
    unsigned word = 0;
    if (lit.on[CH1]) word |= LED_CH1;
    if (lit.on[CH2]) word |= LED_CH2;
    if (lit.on[CH_COUNTER]) word |= LED_COUNTER;
    if (lit.on[CH_DIGITAL]) word |= LED_DIGITAL;
    if (m_trig) word |= LED_TRIG;
    word |= WaveLed(lit.baseWave);
    qDebug("LEDBitS %x", word);
    // With only CH1 on, the trigger off and a sine wave, 0x1002 becomes 0xFFFFEFFD.
    return ~word;
}

void CPanelLeds::Update(const Lit& lit) {
    const unsigned w = Word(lit);
    // Zero can mark "nothing sent yet" because Word leaves bit 23 clear before inverting, so its
    // result is never 0.
    if (m_last == 0) {
        CSetParam::SetChOutput(CH1, lit.on[CH1]);
        CSetParam::SetChOutput(CH2, lit.on[CH2]);
    } else if (w == m_last) {
        return;
    } else {
        // The output relays follow their LEDs (the word is inverted).
        if ((w ^ m_last) & LED_CH1) CSetParam::SetChOutput(CH1, lit.on[CH1]);
        if ((w ^ m_last) & LED_CH2) CSetParam::SetChOutput(CH2, lit.on[CH2]);
    }
    // The LEDs change last: each relay call above first waits 100 ms in SetChOutput.
    CSetParam::SetLED(w);
    m_last = w;
}

int CPanelLeds::KeyStatus(unsigned word, int letter) {
    const unsigned lit = ~word;
    for (const KeyLetter& k : kKeyLetters)
        if (k.letter == letter) return (lit & k.bit) ? 1 : 0;
    return 0;
}

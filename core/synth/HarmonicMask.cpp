/*
 * Turns a channel's harmonic settings into an on/off bit mask, with harmonic 2 at 0x4000 and
 * higher ones at successively lower bits, and uses that mask to find the largest amplitude among
 * the base wave and the enabled harmonics.
 */
#include "core/synth/HarmonicMask.h"

#include "core/record/ChRecord.h"

#include <algorithm>

namespace {

enum HarmonicType { HARM_ODD = 0, HARM_EVEN = 1, HARM_ALL = 2 };
constexpr int kMaxPositions = kHWinfoHarmonics;  // harmonics 2 to 16


}  // namespace

// Clamped before the subtraction: a record may hold any int.
int HarmonicPositions(CH_Num ch) { return std::clamp(ChRecord(ch).HarmOrder, 1, kMaxPositions + 1) - 1; }

unsigned short GetHarmonicOnOffMask(CH_Num ch) {
    const HWinfoParam& r = ChRecord(ch);
    const int n = HarmonicPositions(ch);
    unsigned short mask = 0;
    for (int j = 0; j < n; ++j) {
        const unsigned short bit = 0x4000 >> j;
        bool on;
        switch (r.HarmType) {
        // Position j is harmonic j + 2, so odd harmonics sit at odd j: order 4 gives n = 3 and the
        // mask 0x2000, harmonic 3 alone.
        case HARM_ODD: on = j % 2 == 1; break;
        case HARM_EVEN: on = j % 2 == 0; break;
        case HARM_ALL: on = true; break;
        default: on = (r.HarmUserMask & 0x7fff & bit) != 0; break;
        }
        if (on) mask |= bit;
    }
    return mask;
}

double GetHarmonicMaxVpp(CH_Num ch) {
    const HWinfoParam& r = ChRecord(ch);
    const unsigned short mask = GetHarmonicOnOffMask(ch);
    double v = r.AmpVpp;
    for (int j = 0, n = HarmonicPositions(ch); j < n; ++j)
        if (mask & (0x4000 >> j)) v = std::max(v, r.HarmAmp[j]);
    return v;
}

#pragma once
#include "core/record/CH_Num.h"

class CParam;
class CParamAmp;

// The rules that keep a basic wave's amplitude, offset, levels, duty, pulse
// width and edges within what the channel's output stage makes at a
// frequency, into its load and inside the optional amplitude limit.
//
// A rule works only through the items: it narrows an item's range, clamps
// the item into it or sets its value; it never writes the record itself and
// never reports to the user. F is the frequency item: only its value and its
// channel are read. The amplitude is read and set in Vpp. A rule missing an
// item it needs does nothing and returns 0.
class CCheckParam {
public:
    CCheckParam() = delete;

    // P: the largest peak amplitude at F's value, into F's channel's load.
    static double GetLimitAmp(CParam* F);
    // The offset window left by an amplitude of amp Vpp; returns its centre
    // (the middle of the limit band while the limit is on, else 0).
    static double GetLimitOffset(CParam* F, double amp, double& low, double& high);
    // The window of the High and Low levels: twice the peak, inside the
    // limit band while the limit is on.
    static int GetLimitHighLow(CParam* F, double& low, double& high);
    // The load divider of an analog channel; 1 for any other channel.
    static double LoadGain(CH_Num ch);
    // The narrowest pulse: half a period at the model's top square frequency.
    static double MinWidth();

    // The item being edited keeps its value where it can; the other follows.
    static int CheckAmp(CParam* F, CParamAmp* A, CParam* O);
    static int CheckOffset(CParam* F, CParamAmp* A, CParam* O);
    static int CheckHigh(CParam* F, CParam* H, CParam* L);
    static int CheckLow(CParam* F, CParam* H, CParam* L);
    // The levels from the amplitude and offset.
    static int CheckHighLow(CParam* F, CParamAmp* A, CParam* O, CParam* H, CParam* L);
    // The amplitude and offset from the levels.
    static int CheckAmpOffset(CParam* F, CParamAmp* A, CParam* O, CParam* H, CParam* L);
    // Duty (%) and pulse width (s): the one shown keeps its value.
    static int CheckDuty(CParam* F, CParam* D, CParam* W);
    // Rise and fall (s) within 80 % of what the high and low parts leave.
    static int CheckRiseFall(CParam* F, CParam* D, CParam* R, CParam* Fl);

    template <class T>
    static T ABS(T x) {
        return x < 0 ? -x : x;
    }
};

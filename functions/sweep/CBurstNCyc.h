#pragma once
#include "functions/sweep/CBurst.h"

class CParamDouble;
class CParamNum;
class CParamStr;

// The N-cycle burst (group slot 12): after each trigger the carrier runs a
// set number of cycles. With an internal source the period and the cycle
// count hold each other in step with the carrier frequency.
class CBurstNCyc : public CBurst {
public:
    CBurstNCyc(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CBurstNCyc() override;

    void AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;
    // Carrier, work mode, trigger, the limits of period and cycles, then the
    // burst registers. The carrier step's result.
    RUN_INFO Execute() override;
    int DrawBaseWave(QWidget* widget) override;
    int DrawModWave(QWidget* widget) override;

    // The shortest period that holds n carrier cycles and a microsecond
    // (500 s at most); a shorter period is raised to it.
    void CheckBstPeriod(int n);
    // The most whole carrier cycles that fit in the period less a
    // microsecond (1 to 50000); a larger count is cut to it.
    void CheckCycNum(double period);

    // The preview: the trace over the first and third quarter, dots at its
    // last level over the second and fourth.
    static QVector<PreviewStroke> BurstPreview(CH_Num ch);

    CParamStr* source;
    CParamStr* trigOut;
    CParamStr* edge;
    CParamDouble* period;
    CParamDouble* phase;
    CParamNum* cycles;
};

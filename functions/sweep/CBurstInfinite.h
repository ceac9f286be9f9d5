#pragma once
#include "functions/sweep/CBurst.h"

class CParamDouble;
class CParamStr;

// The infinite burst (group slot 14): after a trigger the carrier runs
// without end.
class CBurstInfinite : public CBurst {
public:
    CBurstInfinite(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CBurstInfinite() override;

    void AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) override;
    // Nothing to bring into range: the carrier step runs in Execute.
    RUN_INFO CheckRange() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;
    // Carrier (its wave type follows with the base group), work mode,
    // trigger connector and type, burst mode, phase and the restart. The
    // carrier step's result.
    RUN_INFO Execute() override;
    int DrawBaseWave(QWidget* widget) override;
    int DrawModWave(QWidget* widget) override;

    // The preview: the trace, a pause on the idle level between two dotted
    // lines (pixels 96 to 160), the trace again.
    static QVector<PreviewStroke> BurstPreview(CH_Num ch);

    CParamStr* source;
    CParamStr* trigOut;
    CParamStr* edge;
    CParamDouble* phase;
};

#pragma once
#include "functions/sweep/CBurst.h"

class CParamDouble;
class CParamStr;

// The gated burst (group slot 13): the carrier runs while the gate at the
// trigger input is active, so its source is always external.
class CBurstGated : public CBurst {
public:
    CBurstGated(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CBurstGated() override;

    void AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) override;
    // The carrier step and the external source; the carrier step's result,
    // which the key handler shows.
    RUN_INFO CheckRange() override;
    RUN_INFO Execute() override;
    int DrawBaseWave(QWidget* widget) override;
    int DrawModWave(QWidget* widget) override;

    // The preview: the idle level, the trace while the gate is open (pixels
    // 64 to 192), the idle level again.
    static QVector<PreviewStroke> BurstPreview(CH_Num ch);
    // The gate signal's path: low at the idle level, high at 300 for a
    // rising gate, at the base line for a falling one.
    static QVector<QPoint> GatePath(CH_Num ch, int edge);

    CParamStr* edge;
    CParamDouble* phase;
};

#pragma once
#include "Param/menu/CGroupParam.h"
#include "functions/basic/CBasicWaveItems.h"

#include <QLine>
#include <QPoint>
#include <QVector>

class CDirectory;
class CParamLabel;
class CParamNum;
class QPainter;

// The harmonic group of an analog channel (slot 9): a fundamental with up to
// 15 harmonics (orders 2-16), each with its amplitude and phase. The synthesis
// sums them into the base table; this group keeps each harmonic's amplitude
// within what the output gives at its frequency and draws their bars.
class CHarmonic : public CGroupParam {
public:
    CHarmonic(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CHarmonic() override;

    RUN_INFO CheckRange() override;
    // The base wave, the table, the work mode, the wave type, the frequency,
    // the amplitude scaled to the sum's span and the offset, phase 0.
    RUN_INFO Execute() override;
    int DrawBaseWave(QWidget* widget) override;
    CParam* StateItem(GroupItem which) override;

    // A bar of the chart: index × pitch + x + 2, pitch − 2 columns wide, up
    // from y by height × 0.85 × value / max.
    static void Histogram(QPainter* p, int x, int y, int index, int pitch, int height, double value, double max);
    static QVector<QLine> Bar(int x, int y, int index, int pitch, int height, double value, double max);

    // The chart beside the narrowed preview, as data.
    struct Chart {
        QLine axisRight, axisUp;
        QVector<QLine> bars;
        QVector<QPoint> labels;  // "1" to "F", left to right
    };
    Chart GetChart();

    CBasicWaveItems& Items() { return m_items; }
    CParamNum* order;
    CDirectory* type;
    CParamNum* userMask;
    CParamNum* sn;
    CParamDouble* snAmp;
    CParamDouble* snPhase;

private:
    // Points the SN items at harmonic position j and bounds its amplitude.
    void PointAt(int j, double vmax);

    CBasicWaveItems m_items;
    CParamLabel* m_kinds[3];
};

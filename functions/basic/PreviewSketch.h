#pragma once
#include "core/record/CH_Num.h"

#include <QLine>
#include <QPoint>
#include <QVector>

class QPaintDevice;

// A sketch over a channel's wave preview, as data: the wave in the channel
// colour, then the white marks (dashed lines, double arrows, ground marks).
// The basic groups compute it for their selected item and paint it.
struct PreviewSketch {
    QVector<QLine> wave;
    QVector<QLine> dashed;
    QVector<QLine> arrows;          // horizontal double arrows
    QVector<QLine> verticalArrows;  // vertical double arrows
    QVector<QPoint> grounds;

    void Paint(QPaintDevice* device, CH_Num ch) const;

    // The preview's rows: wave top and bottom, baseline.
    static constexpr int kTop = 300;
    static constexpr int kArrowY = 292;
    static int Bottom();
    static int Baseline();
};

#pragma once
#include "Param/menu/CGroupParam.h"

#include <QPoint>
#include <QVector>

class CBurstType;
class QPainter;

// Base of the three burst groups of an analog channel (N cycle, gated,
// infinite; slots 12 to 14). Each has its own Type choice at position 0;
// all of them are bound to the same channel record fields, so switching
// types keeps the settings. Also the drawing the burst previews share.
class CBurst : public CGroupParam {
public:
    CBurst(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CBurst() override;

    // A dotted vertical line at x from startY towards endY: the points where
    // endY - y is odd, then (x, endY).
    void DrawDotVLine(QPainter& painter, int endY, int x, int startY);
    static QVector<QPoint> DotVLine(int endY, int x, int startY);

    // The y of pixel i of a burst trace: the channel's base preview sampled
    // at ((i + 1) * 8) mod 256, so 256 pixels show eight of its periods.
    static int TraceY(CH_Num ch, int i);
    // Burst previews are drawn in the channel's colour.
    void DrawBurst(QWidget* widget, const QVector<PreviewStroke>& strokes);
    // Burst start 0, then 1: the burst starts again, unless the source is
    // manual, where it waits for the Trigger key.
    void Restart(int source);

    CBurstType* type;
};

#pragma once
#include "core/record/CH_Num.h"

class QPaintDevice;

// Where a channel's wave preview lies on the 800 x 480 main window; the
// amplitude, offset, level and time indicators draw into it.
struct PreviewFrame {
    int centreY;   // centre line
    int k;         // pixels for half the amplitude
    int topY;      // top of the wave (centre - k)
    int bottomY;   // bottom of the wave (centre + k)
    int maxMarker; // largest distance of a marker from the centre
    int startX;
    int endX;
    int arrowX;    // start - 9
    int groundX;   // end + 1

    // Row of the time indicator's horizontal arrow.
    static constexpr int kTimeArrowY = 291;

    // The frame of a channel for its base wave and the panel layout (narrow
    // while the counter and digital-output panels are both open).
    static PreviewFrame Of(CH_Num ch);
    static PreviewFrame Of(CH_Num ch, bool harmonic, bool narrow);

    // Row of the 0 V marker for amplitude a (Vpp) and offset o (V).
    int MarkerY(double a, double o) const;

    // Marks shared by the indicators, in white: the centre line (pen style
    // Qt::DashDotDotLine), and the 0 V marker: an arrow from fromY to the row
    // y0, a dashed line along y0 and the ground symbol at its end.
    void DrawCentreLine(QPaintDevice* device) const;
    void DrawZeroMarker(QPaintDevice* device, int fromY, int y0) const;
    void DrawZeroRow(QPaintDevice* device, int y0) const;
};

/*
 * Holds the pixel geometry of the channels' wave previews and draws the marks that the indicators
 * share. Of picks rows by panel layout and columns by wave type and channel, and the drawing
 * methods use the resulting frame. MarkerY turns an offset into a row that can be passed on as y0.
 */
#include "Param/screen/PreviewFrame.h"

#include "Param/fields/CIndicator.h"
#include "Param/menu/MenuRegistry.h"
#include "core/record/ChRecord.h"
#include "core/record/ChannelState.h"

#include <QColor>

#include <cmath>

namespace {

// In both layouts topY is centreY - k, bottomY is centreY + k and maxMarker is k + 10, so a marker
// may pass the wave's edge by ten pixels. Change these together.
struct Rows {
    int centreY, k, topY, bottomY, maxMarker;
};
constexpr Rows kRows[2] = {
    {361, 61, 300, 422, 71},  // normal layout
    {345, 45, 300, 390, 55},  // narrow layout
};

// Both channels have equal spans: 256 pixels normally, 160 for harmonic.
struct Columns {
    int startX, endX;
};
// [harmonic][channel]
constexpr Columns kColumns[2][2] = {
    {{48, 304}, {380, 636}},
    {{28, 188}, {360, 520}},
};
constexpr int kArrowBeforeStart = 9;

}  // namespace

PreviewFrame PreviewFrame::Of(CH_Num ch) {
    return Of(ch, BASE_WAVE_TYPE(ChRecord(ch).BaseWave) == WAVE_HARMONIC, MenuRegistry::IsOpenCntDgt());
}

// A channel other than CH1 gets the second channel's columns.
PreviewFrame PreviewFrame::Of(CH_Num ch, bool harmonic, bool narrow) {
    const Rows& r = kRows[narrow ? 1 : 0];
    const Columns& c = kColumns[harmonic ? 1 : 0][ch == CH1 ? 0 : 1];
    return PreviewFrame{r.centreY, r.k,     r.topY, r.bottomY, r.maxMarker, c.startX, c.endX,
                        c.startX - kArrowBeforeStart, c.endX + 1};
}

// The wave stays centred and the 0 V row moves: in the normal layout a = 4 and o = 1 give 61 * 1 /
// 2 = 30.5, cut to 30, so row 391, below the centre. With a = 0 a positive offset gives the lowest
// row, 432, and a zero offset the centre.
int PreviewFrame::MarkerY(double a, double o) const {
    double d = k * o / (a / 2);
    // Clamped as a double first, so a huge or not-a-number ratio gives a row.
    if (!(d <= maxMarker)) d = std::isnan(d) ? 0 : maxMarker;
    // Negative infinity passes the test above and is caught here, before the conversion to int.
    if (d < -maxMarker) d = -maxMarker;
    return centreY + int(std::trunc(d));
}

void PreviewFrame::DrawCentreLine(QPaintDevice* device) const {
    CIndicator().DrawLine(device, Qt::DashDotDotLine, QColor(Qt::white), startX, centreY, endX, centreY);
}

// Draws at y0 as given, without limiting it to the frame.
void PreviewFrame::DrawZeroMarker(QPaintDevice* device, int fromY, int y0) const {
    CIndicator().DrawArrowsVertical(device, QColor(Qt::white), fromY, y0, arrowX);
    DrawZeroRow(device, y0);
}

void PreviewFrame::DrawZeroRow(QPaintDevice* device, int y0) const {
    CIndicator ind;
    ind.DrawLine(device, Qt::DashLine, QColor(Qt::white), startX, y0, endX, y0);
    ind.DrawGround(device, QColor(Qt::white), groundX, y0);
}

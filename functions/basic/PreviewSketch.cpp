/*
 * Paints a computed sketch: the wave first, then the white marks on top of it.
 */
#include "functions/basic/PreviewSketch.h"

#include "Param/fields/CIndicator.h"
#include "Param/screen/PreviewFrame.h"
#include "Param/screen/RGB.h"

#include <QPainter>

// CH1's frame supplies the rows for both channels, so their sketches stand at the same height.
int PreviewSketch::Bottom() { return PreviewFrame::Of(CH1).bottomY; }
int PreviewSketch::Baseline() { return PreviewFrame::Of(CH1).centreY; }

void PreviewSketch::Paint(QPaintDevice* device, CH_Num ch) const {
    if (!device) return;
    {
        // Qt allows one active painter per device, so this one ends with the block before
        // CIndicator draws there.
        QPainter p(device);
        p.setPen(RGB::rgb(ch == CH1 ? QColor(Qt::yellow) : QColor(Qt::cyan)));
        p.drawLines(wave);
    }
    CIndicator ind;
    const QColor white(Qt::white);
    for (const QLine& l : dashed) ind.DrawLine(device, Qt::DashLine, white, l.x1(), l.y1(), l.x2(), l.y2());
    for (const QLine& a : arrows) ind.DrawArrowsHorizontal(device, white, a.x1(), a.x2(), a.y1());
    for (const QLine& a : verticalArrows) ind.DrawArrowsVertical(device, white, a.y1(), a.y2(), a.x1());
    for (const QPoint& g : grounds) ind.DrawGround(device, white, g.x(), g.y());
}

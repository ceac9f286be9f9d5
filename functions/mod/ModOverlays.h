#pragma once
#include "core/record/CH_Num.h"
#include "core/record/ChannelState.h"

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QVector>

class QWidget;

// The pictures the modulation groups draw over the channel's preview,
// computed as data and painted from it. x0 and y0 are the preview's left
// edge and base line (CGroupParam::PreviewX0 and PreviewBaseLine).
namespace ModOverlays {

// The dashed keying step of ASK, FSK, BPSK and QPSK; none for other kinds.
QVector<QLine> KeyingSteps(MOD_Type kind, int x0, int y0, bool bothPanels);
// Painted green and dashed.
void DrawKeyingSteps(QWidget* widget, const QVector<QLine>& lines);

// Every odd point of a 256-point preview as a dot above the base line.
QVector<QPoint> Dots(const short* preview, int x0, int y0);

// The QAM constellation diagram: the square, the point centres and how each
// point is drawn (a filled circle of radius, or a 2 x 2 square).
struct QamDiagram {
    QRect box;  // corners inclusive: width and height are the side + 1
    QVector<QPoint> points;
    int radius;
    bool squares;
};
// A map outside 0-6 draws 4QAM. CH1's band starts at 48, CH2's at 380.
QamDiagram Qam(int map, CH_Num ch, bool bothPanels);
void DrawQam(QWidget* widget, const QamDiagram& diagram);

}  // namespace ModOverlays

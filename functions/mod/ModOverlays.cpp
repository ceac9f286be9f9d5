/*
 * Computes and draws the marks laid over the wave preview: step lines for keying modes, dots for a
 * modulating preview and constellations for QAM. Geometry is kept apart from painting:
 * KeyingSteps, Dots and Qam return plain coordinates, while DrawKeyingSteps and DrawQam put them
 * on a widget and do nothing when it is null.
 */
#include "functions/mod/ModOverlays.h"

#include "Param/fields/CIndicator.h"
#include "Param/screen/RGB.h"
#include "core/record/WaveMemLayout.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

namespace {

constexpr int kTop = 300;       // upper step level of the keying marks
constexpr int kAskLow = 330;    // ASK's lower level
constexpr int kAskLowSmall = 322;
constexpr int kQamTop = 225;
constexpr int kQamSide = 212;
constexpr int kQamSideSmall = 180;
constexpr double kPi = 3.14159265358979323846;

// A polyline through the points, as separate segments.
QVector<QLine> Path(std::initializer_list<QPoint> points) {
    QVector<QLine> lines;
    const QPoint* prev = nullptr;
    for (const QPoint& p : points) {
        // The first point only starts the line, so n points give n - 1 segments.
        if (prev) lines.push_back(QLine(*prev, p));
        prev = &p;
    }
    return lines;
}

// One grid map: n x n positions in the square inset by m on each side;
// skip(i, j) leaves a position out.
template <class Skip>
QVector<QPoint> Grid(const QRect& box, int m, int n, Skip skip) {
    QVector<QPoint> points;
    const int span = box.width() - 2 * m;
    const int left = box.left() + m, top = box.top() + m;
    // Dividing by n - 1 puts the last position on the far edge, so n must be at least 2.
    // Multiplying before dividing keeps rounding errors from adding up: a span of 161 with n = 4
    // gives offsets 0, 53, 107 and 161.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!skip(i, j)) points.push_back(QPoint(left + span * i / (n - 1), top + span * j / (n - 1)));
    return points;
}

QVector<QPoint> Circle(const QRect& box) {
    QVector<QPoint> points;
    const int R = box.width() * 5 / 12;
    const QPoint c = box.center();
    for (int k = 1; k <= 8; ++k) {
        // The extra eighth of pi turns the ring by 22.5 degrees, which keeps every point off the
        // axes. For R = 88 and k = 1 the angle is 67.5 degrees and the offset (81, 33).
        const double a = k * kPi / 4 + kPi / 8;
        points.push_back(c + QPoint(int(R * std::sin(a)), int(R * std::cos(a))));
    }
    return points;
}

}  // namespace

// The patterns span 256 pixels from x0. ASK starts high and drops halfway, while FSK and BPSK
// start at y0 and step to kTop.
QVector<QLine> ModOverlays::KeyingSteps(MOD_Type kind, int x0, int y0, bool bothPanels) {
    switch (kind) {
    case MOD_ASK: {
        const int y1 = bothPanels ? kAskLowSmall : kAskLow;
        return Path({{x0, kTop}, {x0 + 128, kTop}, {x0 + 128, y1}, {x0 + 256, y1}});
    }
    case MOD_FSK:
    case MOD_BPSK: return Path({{x0, y0}, {x0 + 128, y0}, {x0 + 128, kTop}, {x0 + 256, kTop}});
    case MOD_QPSK: {
        QVector<QLine> lines = Path({{x0, y0}, {x0 + 64, y0}, {x0 + 64, kTop}, {x0 + 128, kTop}});
        // This vertical joins the end of the first step, at kTop, to the start of the second, at
        // y0.
        lines += Path({{x0 + 128, y0}, {x0 + 128, kTop}});
        lines += Path({{x0 + 128, y0}, {x0 + 192, y0}, {x0 + 192, kTop}, {x0 + 256, kTop}});
        return lines;
    }
    // Other kinds get an empty list, for which DrawKeyingSteps draws no line.
    default: return {};
    }
}

void ModOverlays::DrawKeyingSteps(QWidget* widget, const QVector<QLine>& lines) {
    if (!widget) return;
    CIndicator marks;
    for (const QLine& l : lines)
        marks.DrawLine(widget, Qt::DashLine, RGB::rgb(QColor(Qt::green)), l.x1(), l.y1(), l.x2(), l.y2());
}

QVector<QPoint> ModOverlays::Dots(const short* preview, int x0, int y0) {
    QVector<QPoint> dots;
    // Only odd positions are used, so the trace looks dotted. Values are subtracted because screen
    // y grows downwards; preview must hold PREVIEW_POINTS values.
    for (int p = 1; p < PREVIEW_POINTS; p += 2) dots.push_back(QPoint(x0 + p, y0 - preview[p]));
    return dots;
}

ModOverlays::QamDiagram ModOverlays::Qam(int map, CH_Num ch, bool bothPanels) {
    const int side = bothPanels ? kQamSideSmall : kQamSide;
    // Half the leftover width goes on each side, which centres the square in the panel.
    const int d = (PREVIEW_POINTS - side) / 2;
    const int x0 = ch == CH2 ? 380 : 48;
    QamDiagram q;
    q.box = QRect(QPoint(x0 + d, kQamTop), QPoint(x0 + PREVIEW_POINTS - d, kQamTop + side));
    q.radius = 3;
    q.squares = false;
    const int W = q.box.width();
    const auto none = [](int, int) { return false; };
    switch (map) {
    case 1: q.points = Circle(q.box); break;
    case 2: q.points = Grid(q.box, W / 8, 4, none); break;
    case 3:
        // Leaving out the four corners of the 6 x 6 grid gives 36 - 4 = 32 points.
        q.points = Grid(q.box, W / 8, 6, [](int i, int j) { return (i == 0 || i == 5) && (j == 0 || j == 5); });
        break;
    case 4:
        q.points = Grid(q.box, W / 8, 8, none);
        q.radius = 2;
        break;
    case 5: {
        // Indices 0, 1, 10 and 11 count as corner, so a 2 x 2 block is missing at each corner: 144
        // - 16 = 128 points.
        const auto corner = [](int k) { return k <= 1 || k >= 10; };
        q.points = Grid(q.box, W / 12, 12, [corner](int i, int j) { return corner(i) && corner(j); });
        q.radius = 2;
        break;
    }
    case 6:
        // With 256 points the marks become small squares, and the radius is not used.
        q.points = Grid(q.box, W / 12, 16, none);
        q.squares = true;
        break;
    // Map 0 and any value outside 1 to 6 give the four-point diagram.
    default: q.points = Grid(q.box, W / 4, 2, none); break;
    }
    return q;
}

void ModOverlays::DrawQam(QWidget* widget, const QamDiagram& q) {
    if (!widget) return;
    const QColor white = RGB::rgb(QColor(Qt::white));
    const QPoint c = q.box.center();
    CIndicator axes;
    axes.DrawArrowRight(*widget, white, q.box.left(), q.box.right(), c.y());
    axes.DrawArrowUp(*widget, white, q.box.top(), q.box.bottom(), c.x());
    QPainter p(widget);
    p.setPen(white);
    p.setBrush(white);
    p.drawText(QPoint(c.x() + 10, q.box.top() + 10), "Q");
    p.drawText(QPoint(q.box.right(), c.y()), "I");
    for (const QPoint& pt : q.points) {
        // The offset of one pixel centres the 2 x 2 square on its point.
        if (q.squares)
            p.fillRect(QRect(pt - QPoint(1, 1), QSize(2, 2)), white);
        else
            p.drawEllipse(pt, q.radius, q.radius);
    }
}

#pragma once
#include <QColor>
#include <QLine>
#include <QSize>
#include <QVector>
#include <Qt>

class QPaintDevice;
class QPainter;
class QPen;

// Marks that label the wave previews: arrow heads, dimension arrows, lines
// and a ground symbol, all of straight 1-pixel lines. Each mark is computed
// as a list of lines first and then painted from it.
class CIndicator {
public:
    CIndicator();
    CIndicator(int width, int height);

    void SetArrowSize(int width, int height);
    void SetArrowFDefSize();
    QSize ArrowSize() const { return m_size; }

    // With the caller's painter and pen; (x, y) is the anchor.
    void DrawArrowsUp(QPainter& p, int x, int y);
    void DrawArrowsDown(QPainter& p, int x, int y);
    void DrawArrowsLeft(QPainter& p, int x, int y);
    void DrawArrowsRight(QPainter& p, int x, int y);
    void DrawDownArrow(QPainter& p, int x, int y);
    void DrawArrowsVertical(QPainter& p, int y1, int y2, int x);
    void DrawArrowsHorizontal(QPainter& p, int x1, int x2, int y);

    // Each opens its own painter with a solid 1-pixel pen of the colour.
    void DrawArrowsVertical(QPaintDevice* device, QColor color, int y1, int y2, int x);
    void DrawArrowsHorizontal(QPaintDevice* device, QColor color, int x1, int x2, int y);
    void DrawLine(QPaintDevice* device, Qt::PenStyle style, QColor color, int x1, int y1, int x2, int y2);
    void DrawGround(QPaintDevice* device, QColor color, int x, int y);
    void DrawArrowUp(QPaintDevice& device, QColor color, int y1, int y2, int x);
    void DrawArrowRight(QPaintDevice& device, QColor color, int x1, int x2, int y);

    // The lines of each mark.
    QVector<QLine> ArrowsUp(int x, int y) const;
    QVector<QLine> ArrowsDown(int x, int y) const;
    QVector<QLine> ArrowsLeft(int x, int y) const;
    QVector<QLine> ArrowsRight(int x, int y) const;
    QVector<QLine> DownArrow(int x, int y) const;
    QVector<QLine> ArrowsVertical(int y1, int y2, int x) const;
    QVector<QLine> ArrowsHorizontal(int x1, int x2, int y) const;
    QVector<QLine> Ground(int x, int y) const;
    QVector<QLine> ArrowUp(int y1, int y2, int x) const;
    QVector<QLine> ArrowRight(int x1, int x2, int y) const;

    static constexpr int kDefaultSize = 11;

private:
    int W() const { return m_size.width(); }
    int H() const { return m_size.height(); }
    int w() const { return m_size.width() / 2; }
    int h() const { return m_size.height() / 2; }
    static void Paint(QPainter& p, const QVector<QLine>& lines);
    static void Paint(QPaintDevice* device, const QPen& pen, const QVector<QLine>& lines);

    QSize m_size;
};

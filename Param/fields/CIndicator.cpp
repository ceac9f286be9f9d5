#include "Param/fields/CIndicator.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdlib>

CIndicator::CIndicator() : m_size(kDefaultSize, kDefaultSize) {}

// Kept as part of the class's interface; nothing in the program calls it.
CIndicator::CIndicator(int width, int height) : m_size(width, height) {}

// Kept as part of the class's interface; nothing in the program calls it.
void CIndicator::SetArrowSize(int width, int height) { m_size = QSize(width, height); }

// Kept as part of the class's interface; nothing in the program calls it.
void CIndicator::SetArrowFDefSize() { m_size = QSize(kDefaultSize, kDefaultSize); }

QVector<QLine> CIndicator::ArrowsUp(int x, int y) const {
    return {QLine(x - w(), y, x + w(), y), QLine(x, y, x, y - H() + 1), QLine(x - w() + 1, y - h(), x + 1, y),
            QLine(x + w() - 1, y - h() + 1, x - 1, y + 1)};
}

QVector<QLine> CIndicator::ArrowsDown(int x, int y) const {
    return {QLine(x - w(), y, x + w(), y), QLine(x, y, x, y + H() - 1),
            QLine(x - w() + 1, y + h() + 1, x + 1, y + 1), QLine(x + w() - 1, y + h(), x - 1, y)};
}

QVector<QLine> CIndicator::ArrowsLeft(int x, int y) const {
    return {QLine(x, y - h(), x, y + h()), QLine(x, y, x + W() - 1, y), QLine(x + w(), y + h() - 1, x, y - 1),
            QLine(x + w(), y - h() + 2, x, y + 2)};
}

QVector<QLine> CIndicator::ArrowsRight(int x, int y) const {
    return {QLine(x, y - h(), x, y + h()), QLine(x - W() + 1, y, x, y), QLine(x - w(), y + h(), x, y),
            QLine(x - w(), y - h() + 1, x, y + 1)};
}

QVector<QLine> CIndicator::DownArrow(int x, int y) const {
    return {QLine(x, y - 1, x, y - H() + 1), QLine(x - w() + 1, y - h(), x, y - 1),
            QLine(x + w() - 1, y - h() + 1, x, y)};
}

// Far enough apart, both arrows sit inside and point out to their bars,
// joined by a line; closer, they sit outside and point in.
QVector<QLine> CIndicator::ArrowsVertical(int y1, int y2, int x) const {
    const int lo = std::min(y1, y2), hi = std::max(y1, y2);
    if (hi - lo >= 6 * H() / 4) return ArrowsUp(x, hi) + ArrowsDown(x, lo) + QVector<QLine>{QLine(x, hi, x, lo)};
    return ArrowsUp(x, lo) + ArrowsDown(x, hi);
}

QVector<QLine> CIndicator::ArrowsHorizontal(int x1, int x2, int y) const {
    const int lo = std::min(x1, x2), hi = std::max(x1, x2);
    if (hi - lo >= 6 * W() / 4) return ArrowsLeft(lo, y) + ArrowsRight(hi, y) + QVector<QLine>{QLine(lo, y, hi, y)};
    return ArrowsLeft(hi, y) + ArrowsRight(lo, y);
}

QVector<QLine> CIndicator::Ground(int x, int y) const {
    const int e = x + W();
    return {QLine(x, y, e, y), QLine(e, y, e, y + 3), QLine(e - w(), y + 3, e + w(), y + 3),
            QLine(e - w() + 1, y + 6, e + w() - 1, y + 6), QLine(e - w() + 2, y + 9, e + w() - 2, y + 9)};
}

QVector<QLine> CIndicator::ArrowUp(int y1, int y2, int x) const {
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    return {QLine(x, top, x, bottom), QLine(x - w(), top + h() + 1, x, top + 1), QLine(x + w(), top + h(), x, top)};
}

// The head's depth comes from the height, as on the board.
QVector<QLine> CIndicator::ArrowRight(int x1, int x2, int y) const {
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    return {QLine(left, y, right, y), QLine(right - h(), y - h(), right, y),
            QLine(right - h(), y + h() + 1, right, y + 1)};
}

void CIndicator::Paint(QPainter& p, const QVector<QLine>& lines) {
    for (const QLine& l : lines) p.drawLine(l);
}

void CIndicator::Paint(QPaintDevice* device, const QPen& pen, const QVector<QLine>& lines) {
    if (!device) return;
    QPainter p(device);
    p.setPen(pen);
    Paint(p, lines);
}

// The four arrow pairs are kept as part of the interface; nothing in the program calls them.
void CIndicator::DrawArrowsUp(QPainter& p, int x, int y) { Paint(p, ArrowsUp(x, y)); }
void CIndicator::DrawArrowsDown(QPainter& p, int x, int y) { Paint(p, ArrowsDown(x, y)); }
void CIndicator::DrawArrowsLeft(QPainter& p, int x, int y) { Paint(p, ArrowsLeft(x, y)); }
void CIndicator::DrawArrowsRight(QPainter& p, int x, int y) { Paint(p, ArrowsRight(x, y)); }
void CIndicator::DrawDownArrow(QPainter& p, int x, int y) { Paint(p, DownArrow(x, y)); }
// Kept as part of the class's interface; nothing in the program calls it.
void CIndicator::DrawArrowsVertical(QPainter& p, int y1, int y2, int x) { Paint(p, ArrowsVertical(y1, y2, x)); }
void CIndicator::DrawArrowsHorizontal(QPainter& p, int x1, int x2, int y) { Paint(p, ArrowsHorizontal(x1, x2, y)); }

void CIndicator::DrawArrowsVertical(QPaintDevice* device, QColor color, int y1, int y2, int x) {
    Paint(device, QPen(color), ArrowsVertical(y1, y2, x));
}

void CIndicator::DrawArrowsHorizontal(QPaintDevice* device, QColor color, int x1, int x2, int y) {
    Paint(device, QPen(color), ArrowsHorizontal(x1, x2, y));
}

void CIndicator::DrawLine(QPaintDevice* device, Qt::PenStyle style, QColor color, int x1, int y1, int x2, int y2) {
    QPen pen(color);
    pen.setStyle(style);
    Paint(device, pen, {QLine(x1, y1, x2, y2)});
}

void CIndicator::DrawGround(QPaintDevice* device, QColor color, int x, int y) {
    Paint(device, QPen(color), Ground(x, y));
}

void CIndicator::DrawArrowUp(QPaintDevice& device, QColor color, int y1, int y2, int x) {
    Paint(&device, QPen(color), ArrowUp(y1, y2, x));
}

void CIndicator::DrawArrowRight(QPaintDevice& device, QColor color, int x1, int x2, int y) {
    Paint(&device, QPen(color), ArrowRight(x1, x2, y));
}

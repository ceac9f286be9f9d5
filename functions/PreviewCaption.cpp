#include "functions/PreviewCaption.h"

#include "Param/menu/CGroupParam.h"
#include "Param/screen/RGB.h"
#include "core/record/WaveMemLayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace PreviewCaption {

namespace {
constexpr int kHeight = 20;
constexpr int kKeptClear = 2;  // the frame's row and one free row above it
}  // namespace

QRect Box(CH_Num ch) {
    return QRect(CGroupParam::PreviewX0(ch), CGroupParam::PreviewBaseLine(), PREVIEW_POINTS, kHeight);
}

QPoint Origin(const QRect& box, const QFont& font, const QString& text) {
    const QFontMetrics m(font);
    const QRect ink = m.tightBoundingRect(text);
    const int spare = box.height() - kKeptClear - ink.height();
    // Glyphs taller than the rows grow upward, under the preview.
    const int inkTop = box.y() + (spare >= 0 ? spare / 2 : spare);
    const int x = box.x() + (box.width() - m.horizontalAdvance(text)) / 2;
    return QPoint(x, inkTop - ink.y());
}

void Draw(QWidget* widget, CH_Num ch, const QString& text) {
    if (!widget) return;
    QPainter p(widget);
    p.setPen(RGB::rgb(ch == CH1 ? QColor(Qt::yellow) : QColor(Qt::cyan)));
    p.drawText(Origin(Box(ch), p.font(), text), text);
}

}  // namespace PreviewCaption

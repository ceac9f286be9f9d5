/*
 * Draws a value in one piece, or in three when a cursor span is given: the text before it, the
 * span on its box, and the rest. The whole text is measured and aligned first and the pieces are
 * then drawn left-aligned from there, so a cursor does not shift a centred value.
 */
#include "Param/fields/CursorText.h"

#include "Param/screen/RGB.h"

#include <QFontMetrics>
#include <QPainter>

void DrawCursorText(QPainter* painter, const QRect& rect, int flags, const QString& text, int pos, int len) {
    const int align = (flags & 0x10000) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    QRect box = painter->boundingRect(rect, align, text);
    if (len <= 0) {
        painter->drawText(box, left, text);
        return;
    }
    const QFontMetrics fm = painter->fontMetrics();
    const QString before = text.left(pos);
    const QString span = text.mid(pos, len);
    const QString rest = text.mid(pos + len);
    painter->drawText(box, left, before);
    box.setLeft(box.left() + fm.horizontalAdvance(before));
    const QRect spanBox(box.left(), box.top(), fm.horizontalAdvance(span), box.height());
    painter->fillRect(spanBox, QColor(RGB::rgb(Qt::blue)));
    painter->drawText(spanBox, left, span);
    // right() is the last pixel inside the box, so the rest starts one further on.
    box.setLeft(spanBox.right() + 1);
    painter->drawText(box, left, rest);
}

#pragma once
#include <QRect>
#include <QString>

class QPainter;

// Draws a value text into rect, left-aligned when bit 0x10000 of flags is set
// (else centred); with a cursor span (len > 0) the span sits on a blue box.
void DrawCursorText(QPainter* painter, const QRect& rect, int flags, const QString& text, int pos, int len);

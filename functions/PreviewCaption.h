#pragma once
#include "core/record/CH_Num.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

// The caption under a channel's preview (the point count of an arbitrary
// wave): its box below the preview and where its text stands in it.
namespace PreviewCaption {

// The channel's preview column from its base line down, 20 rows high.
QRect Box(CH_Num ch);

// The baseline's start for text in font: centred across the box, its glyphs
// centred on the box's rows but its last two. The channel panel's frame runs
// along the last row, and the tall glyphs of the Chinese and Korean texts
// would reach it from a line box centred on the whole box.
QPoint Origin(const QRect& box, const QFont& font, const QString& text);

// Draws text in the channel's colour into its box on widget.
void Draw(QWidget* widget, CH_Num ch, const QString& text);

}  // namespace PreviewCaption

#pragma once
#include <QFont>
#include <QRect>
#include <QString>

class CParam;
class QColor;
class QWidget;

// The box around a choice's value on its soft key, which the soft key's fill
// picture draws, and where the value stands in it. The box spans nearly the
// whole fill and is centred on the caption's lower half; a value that would
// cross the pop-up arrow or the box's border stands in the room beside the
// arrow, condensed as far as it needs (the Chinese names of the keyed
// modulations, 108 px at the soft keys' size, in a cell of 120).
namespace ChoiceBox {

// The border, one pixel wide, in the fill picture's own pixels.
constexpr QRect kInFill{2, 36, 108, 25};
// The pop-up arrow's width (PopFlag.png) and the room kept between the
// value and the arrow.
constexpr int kArrowWidth = 8;
constexpr int kArrowGap = 2;

// The border on the screen, for soft key `key`.
QRect Border(int key);
// What the value may cover: inside the border, with the text's gap to it at
// each side, and right of the arrow when the key shows one.
QRect Room(int key, bool arrow);

// A choice's value as the soft key draws it: its rectangle (the text is
// centred in it) and its font.
struct Value {
    QRect rect;
    QFont font;
};
Value Place(int key, const QString& text, const QFont& font, bool arrow);

// The soft key shows the fill picture, with the box: a choice or a
// directory menu.
bool HasBox(CParam& item);
// The soft key shows the pop-up arrow: a choice of three or more, or a
// directory menu of three or more members.
bool HasArrow(CParam& item);

// Draws the value into the lower half of item's soft key.
void DrawValue(QWidget* widget, CParam& item, const QColor& color, const QString& text);

}  // namespace ChoiceBox

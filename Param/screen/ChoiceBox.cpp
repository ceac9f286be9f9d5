/*
 * Finds where a choice's value stands on its soft key and paints it there. DrawValue asks HasArrow
 * about the item and passes the answer to Place, which weighs the centred caption against the room
 * left by Room and Border. Border and arrow positions both come from the picture locations, so the
 * text follows the pictures.
 */
#include "Param/screen/ChoiceBox.h"

#include "Param/items/CParam.h"
#include "Param/menu/MenuType.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiFont.h"
#include "Param/screen/UiRes.h"
#include "Param/menu/KBD_KEY.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <cstdlib>

namespace ChoiceBox {

namespace {
// Folds a cell number onto the six keys: 7 gives 1 and -8 gives 2. Without abs a negative cell
// would give a negative key.
int Key(int cell) { return std::abs(cell) % SOFT_KEY_COUNT; }
QRect Caption(int key) { return CParam::MenuRect(key, CParam::AREA_LOWER, 50); }
}  // namespace

QRect Border(int key) { return kInFill.translated(GetImgLocation(UiRes[0].img[UI_FILL], 0, Key(key))); }

QRect Room(int key, bool arrow) {
    using UiFont::kFrameGap;
    QRect room = Border(key).adjusted(1 + kFrameGap, 1, -1 - kFrameGap, -1);
    // setLeft keeps the right edge, so the room narrows instead of moving.
    if (arrow) room.setLeft(GetImgLocation(UiRes[0].img[UI_POPFLAG], 0, Key(key)).x() + kArrowWidth + kArrowGap);
    return room;
}

// Tries the plain centred position first, with the font unchanged. QRect::right() is the last
// column inside the rectangle, hence the + 1 when the text's end is compared.
Value Place(int key, const QString& text, const QFont& font, bool arrow) {
    const QRect caption = Caption(Key(key));
    const QRect room = Room(key, arrow);
    const int width = QFontMetrics(font).horizontalAdvance(text);
    // A text 80 wide in a caption 120 wide starts 20 pixels in.
    const int left = caption.x() + (caption.width() - width) / 2;
    // Centred on the cell like every caption, where that stays clear.
    if (left >= room.left() && left + width <= room.right() + 1) return {caption, font};
    // Only the horizontal extent comes from the room; the caption's rows are kept, so the value
    // stays level with those of other keys.
    return {QRect(room.x(), caption.y(), room.width(), caption.height()), UiFont::Fitted(font, text, room.width())};
}

// Compares whole values, so a type with one further bit set gets no box.
bool HasBox(CParam& item) {
    const MenuTypes t = item.GetMenuType();
    return t == MenuTypes(MT_DIRMENU) || t == MenuTypes(MT_POPLIST) || t == MenuTypes(MT_TOGGLE);
}

bool HasArrow(CParam& item) {
    const MenuTypes t = item.GetMenuType();
    return t == MenuTypes(MT_POPLIST) || (t == MenuTypes(MT_DIRMENU) && item.Size() > 2);
}

void DrawValue(QWidget* widget, CParam& item, const QColor& color, const QString& text) {
    const Value v = Place(item.CellID(), text, widget->font(), HasArrow(item));
    QPainter p(widget);
    p.setFont(v.font);
    p.setPen(RGB::rgb(color));
    p.drawText(v.rect, Qt::AlignCenter, text);
}

}  // namespace ChoiceBox

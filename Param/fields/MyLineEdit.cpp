/*
 * Shows one menu item's label and value as a child widget with a picture background. Once an owner
 * is bound, Show works out whether the field is the active one, swaps the background if that
 * changed, and calls the owner's ShowParam with this field. Text arriving through setText is
 * stored and a repaint requested; paintEvent then draws from the stored values without asking the
 * owner.
 */
#include "Param/fields/MyLineEdit.h"

#include "Param/screen/BoardPicture.h"
#include "Param/items/CParam.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiFont.h"
#include "Param/screen/UiRes.h"
#include "Param/menu/MenuRegistry.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

// A page outside the table falls back to page 0, so the index stays in range.
const CImgLocation& Record(CH_Num page, UiResRecord record) {
    return UiRes[page >= 0 && page < UiResPageCount ? page : 0].img[record];
}

void SetBackground(QWidget* w, const QPixmap& picture) {
    QPalette pal = w->palette();
    pal.setBrush(QPalette::Window, QBrush(picture));
    w->setPalette(pal);
}

constexpr int kAlign = Qt::AlignLeft | Qt::AlignVCenter;

}  // namespace

MyLineEdit::MyLineEdit(QWidget* parent, QFont& font) : QWidget(parent) {
    setFont(font);
    init(parent);
}

MyLineEdit::MyLineEdit(QWidget* parent) : QWidget(parent) {
    if (parent) setFont(parent->font());
    init(parent);
}

// The order matters: the owner is cleared before setNormalStyle looks up its page, and the size is
// set before setTextRect derives the value's width from it. The field stays hidden until SetOwner
// shows it.
void MyLineEdit::init(QWidget*) {
    m_owner = nullptr;
    m_spanLength = 0;
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    resize(BoardPicture(Record(CH1, UI_PARAM_NORMAL).image).size());
    setNormalStyle();
    setStyleSheet("font-size:18px;");
    hide();
    m_activeStyle = false;
    setTextRect(100, 0, -1, -1);
}

void MyLineEdit::setname(QString label) { m_label = label; }

void MyLineEdit::setText(const QString& text, int start, int length) {
    // The main window shows its fields while it paints: an unchanged field
    // must not ask for another paint, or the window never stops painting.
    if (text == m_text && start == m_spanStart && length == m_spanLength) return;
    m_text = text;
    setSelect(start, length);
    update();
}

// Stores the span without asking for a repaint; setText does that itself.
void MyLineEdit::setSelect(int start, int length) {
    m_spanStart = start;
    m_spanLength = length;
}

// A negative size means up to the widget's edge at the time of the call: x 100 in a widget 220
// wide gives a width of 120. A later resize does not adjust it.
void MyLineEdit::setTextRect(int x, int y, int width, int height) {
    if (width < 0) width = this->width() - x;
    if (height < 0) height = this->height() - y;
    m_textRect = QRect(x, y, width, height);
}

bool MyLineEdit::SetOwner(CParam* owner) {
    m_owner = owner;
    show();
    return true;
}

void MyLineEdit::Move() {
    if (m_owner) Move(m_owner->CH(), m_row);
}

// The owner's channel picks the resource page, while column and row pick the place on it. Without
// an owner the field stays where it is.
void MyLineEdit::Move(CH_Num column, int row) {
    if (m_owner) move(GetImgLocation(Record(m_owner->CH(), UI_PARAM_NORMAL), column, row));
}

CH_Num MyLineEdit::Page() const { return m_owner ? m_owner->CH() : CH1; }

void MyLineEdit::setNormalStyle() { SetBackground(this, BoardPicture(Record(Page(), UI_PARAM_NORMAL).image)); }

void MyLineEdit::setActiveStyle() {
    if (m_owner) SetBackground(this, BoardPicture(Record(Page(), UI_PARAM_SELECTED).image));
}

// Swaps the picture only on a change, since a new palette causes another repaint. Calling
// setNormalStyle or setActiveStyle directly leaves m_activeStyle as it was.
void MyLineEdit::setStyle(bool active) {
    if (active == m_activeStyle) return;
    if (active)
        setActiveStyle();
    else
        setNormalStyle();
    m_activeStyle = active;
}

void MyLineEdit::Show() {
    if (!m_owner) return;
    // Active means that the owner's channel is the top one and the shared active row, if one was
    // attached, equals this field's row.
    Show(MenuRegistry::IsTopCh(m_owner->CH()) && m_activeRow && *m_activeRow == m_row);
}

void MyLineEdit::Show(bool active) {
    if (isHidden()) return;
    setStyle(active);
    m_owner->ShowParam(this, active, nullptr);
}

void MyLineEdit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // With the value starting at x 100, the label has 100 - 5 - 4 = 91 pixels.
    p.setPen(QColor(RGB::rgb(Qt::white)));
    // A label wider than the room before the value is condensed, so a gap stays.
    p.setFont(UiFont::Fitted(font(), m_label, m_textRect.x() - kLabelLeft - kLabelGap));
    p.drawText(QRect(kLabelLeft, m_textRect.y(), kLabelWidth, m_textRect.height()), kAlign, m_label);
    p.setFont(font());
    if (m_spanLength <= 0) {
        p.drawText(m_textRect, kAlign, m_text);
        return;
    }
    // For "1.250" with start 2 and length 1, this draws "1.", then "2" on blue, then "50". Each
    // piece moves the left edge of r by its measured width.
    QRect r = m_textRect;
    QString work = m_text;
    if (m_spanStart > 0) {
        const QString before = work.left(m_spanStart);
        const QRect box = p.boundingRect(r, kAlign, before);
        p.drawText(box, kAlign, before);
        r.setLeft(r.left() + box.width());
        work.remove(0, m_spanStart);
    }
    // A span longer than the remaining text just takes all of it, which leaves no rest to draw.
    const QString span = work.left(m_spanLength);
    const QRect box = p.boundingRect(r, kAlign, span);
    p.fillRect(box, QColor(RGB::rgb(Qt::blue)));
    p.drawText(box, kAlign, span);
    const QString rest = work.mid(m_spanLength);
    if (!rest.isEmpty()) {
        r.setLeft(r.left() + box.width());
        p.drawText(r, kAlign, rest);
    }
}

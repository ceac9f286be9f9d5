/*
 * Runs a modal prompt box entirely inside its own constructor and keeps the answer for the caller.
 * The constructors hand their texts to Open, which either drops the request or goes on to
 * InitPanel; that lays the box out, starts the timer and blocks in exec. A waiting box borrows the
 * key filter of the host window to receive keys and, if it has buttons, the menu filter to draw
 * their labels. The static host pointer must be set before the first box, and a static flag is
 * held from Open to the destructor.
 */
#include "Param/dialogs/CMessageBox.h"

#include "Param/menu/CMenuLock.h"
#include "Param/items/CParam.h"
#include "Param/dialogs/DialogPlace.h"
#include "Param/dialogs/DialogPicture.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiRes.h"
#include "Param/menu/CHostWindow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

CHostWindow* CMessageBox::Parent = nullptr;
int CMessageBox::Instance = 0;

namespace {
const char* const LabelStyle = "background:rgb(0,0,0,0);color:rgb(255,255,255);";
// A null string becomes an empty one, so Open drops a null message just as it drops an empty one.
QString Text(char const* s) { return QString::fromUtf8(s ? s : ""); }

// Title position for a font without extra ascent; InitPanel subtracts the extra from y, so 3 extra
// pixels put the label at y 7 and leave the baseline where it was.
constexpr QPoint kTitleAt(20, 10);

// How far the label's text lies below where the font's own ascent would put
// it: a fallback face (CJK) lays out a taller line above the baseline.
int ExtraAscent(const QLabel& label) {
    QTextLayout layout(label.text(), label.font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? qRound(line.ascent()) - QFontMetrics(label.font()).ascent() : 0;
}
}  // namespace

CMessageBox::CMessageBox(char const* title, char const* message, bool wait, int ms, char const* f1,
                         char const* f2)
    : QDialog(Parent), m_title(new QLabel), m_message(new QLabel) {
    Open(Text(title), Text(message), wait, ms, f1, f2);
}

CMessageBox::CMessageBox(QString title, QString message, bool wait, int ms, char const* f1, char const* f2)
    : QDialog(Parent), m_title(new QLabel), m_message(new QLabel) {
    Open(title, message, wait, ms, f1, f2);
}

// Text 0 is the empty text, so index 0 is refused as an empty message.
CMessageBox::CMessageBox(LAN_INDEX title, LAN_INDEX message, bool wait, int ms, char const* f1, char const* f2)
    : QDialog(Parent), m_title(new QLabel), m_message(new QLabel) {
    Open(Text(*CLan::TStr(title)), message == 0 ? QString() : Text(*CLan::TStr(message)), wait, ms, f1, f2);
}

void CMessageBox::Open(QString title, QString message, bool wait, int ms, char const* f1, char const* f2) {
    // A dropped box leaves m_shown and m_ok false: IsOk then answers no, and the destructor does
    // not clear the flag that belongs to the box on screen.
    if (!Parent || message.isEmpty() || Instance == 1) return;
    if (CMenuLock::Forbidden("CMessageBox")) return;
    // Set before InitPanel, because exec runs an event loop in there and work started from that
    // loop may ask for another box.
    Instance = 1;
    m_shown = true;
    InitPanel(title, message, wait, ms, f1, f2);
}

CMessageBox::~CMessageBox() {
    // The filters go back to whoever held them: a box opened by queued work
    // inside another dialog's loop leaves that dialog in charge.
    if (m_filtersInstalled && Parent) {
        Parent->KeyFilter = m_keyBefore;
        Parent->MenuFilter = m_menuBefore;
    }
    // Only the box that took the flag gives it back.
    if (m_shown) Instance = 0;
    // The labels were handed to the box only when it was laid out.
    if (!m_title->parent()) delete m_title;
    if (!m_message->parent()) delete m_message;
}

bool CMessageBox::IsOk() { return m_ok; }

void CMessageBox::SetParent(CHostWindow* parent) { Parent = parent; }

void CMessageBox::SetTopMsg(QString text, int ms) {
    if (Parent) Parent->SetTopMsg(text, ms);
}

void CMessageBox::InitPanel(QString& title, QString& message, bool wait, int ms, char const* f1, char const* f2) {
    const CImgLocation& rec = UiRes[0].img[UI_PROMPT];
    const QPixmap picture = DialogPicture::Load(rec.image);
    DialogPicture::Apply(this, picture, DialogPicture::Mask(rec.image2, picture.size()));
    const QSize size = picture.size();
    // From here on the box is the parent of the label and deletes it; until then the destructor
    // has to.
    m_title->setParent(this);
    m_title->setFont(QFont("arial"));
    m_title->setStyleSheet(LabelStyle);
    m_title->setText(title);
    // The style sheet must be applied before the label is measured, or size and ascent could
    // belong to another font.
    m_title->ensurePolished();
    m_title->adjustSize();
    // One baseline for the title in every script.
    m_title->move(kTitleAt - QPoint(0, ExtraAscent(*m_title)));
    m_title->show();
    m_message->setParent(this);
    m_message->setFont(QFont("arial"));
    m_message->setStyleSheet(LabelStyle);
    // Leaves 20 pixels free on both sides and 13 below the text: a 400 x 200 picture gives a label
    // of 360 x 145 at (20, 42), ending at x 380 and y 187.
    m_message->resize(size.width() - 40, size.height() - 55);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_message->setWordWrap(true);
    m_message->setText(message);
    m_message->move(20, 42);
    m_message->show();
    connect(&m_timer, &ClockTimer::timeout, this, &QWidget::close);
    // Started before exec, whose loop then delivers the timeout that closes the box.
    m_timer.Start(ms);
    Parent->ShowCurrentMenus();
    show();
    // The first label alone decides whether there are buttons; a second label without a first one
    // is ignored. Without waiting no filter is installed, so the box takes no keys and the timer
    // is what closes it.
    if (wait && f1 && *f1) {
        SetButtons(f1, f2);
        exec();
    } else if (wait) {
        const auto keyBefore = Parent->KeyFilter;
        Parent->KeyFilter = [this](int ch, KBD_KEY key) { return Operation(ch, key); };
        exec();
        // Put back here because m_filtersInstalled is set only by SetButtons, so the destructor
        // leaves this filter alone.
        Parent->KeyFilter = keyBefore;
    } else {
        exec();
    }
    // A box closed by a key may still have its timer running.
    m_timer.Stop();
}

void CMessageBox::SetButtons(char const* f1, char const* f2) {
    m_button[0] = Text(f1);
    m_button[1] = Text(f2);
    // Both filters are saved before they are replaced, and they stay replaced until the destructor
    // restores them, not just until exec returns.
    m_keyBefore = Parent->KeyFilter;
    m_menuBefore = Parent->MenuFilter;
    m_filtersInstalled = true;
    m_ok = false;
    Parent->KeyFilter = [this](int ch, KBD_KEY key) { return Operation(ch, key); };
    Parent->MenuFilter = [this](QWidget* w, int n, QColor c) { ShowMenu(w, n, c); };
    Parent->update();
}

RUN_INFO CMessageBox::Operation(int, KBD_KEY key) {
    if (key == KEY_F1 || key == KEY_F2) {
        // Set before close, which ends exec and lets the constructor return to the caller.
        m_ok = key == KEY_F1;
        close();
    }
    return RUN_OK;
}

// A button with an empty label is not drawn, but its key still works: F2 closes the box even when
// only F1 is labelled.
void CMessageBox::ShowMenu(QWidget* widget, int n, QColor color) {
    for (int cell = 0; cell < 2; ++cell)
        if (!m_button[cell].isEmpty()) ShowName(widget, n, color, cell, m_button[cell]);
}

void CMessageBox::ShowName(QWidget* widget, int, QColor color, int cell, QString text) {
    // Qt allows painting on a widget only during its paint event, so the host must call the menu
    // filter from there.
    QPainter p(widget);
    p.setFont(CParam::CaptionFont(widget->font(), text));
    p.setPen(RGB::rgb(color));
    p.drawText(CParam::MenuRect(cell, CParam::AREA_CELL, 50), Qt::AlignHCenter | Qt::AlignVCenter, text);
}

/*
 * Runs an on-screen keyboard for decimal bytes (type 0), hex bytes (type 1) or free text (type 2).
 * SetDataInfo must come first: it builds the soft-key menu, whose first item holds the type, and
 * lays out the matching picture. Onkey then edits the field, through appendOneChar for new
 * characters, and GetDataInfo returns the text and, on request, its bytes. Caps state and type
 * selection live in the shared KBoard object, not in the dialog. The destructor gives control back
 * to the menu that was active before.
 */
#include "Param/dialogs/CKeyBoard.h"

#include "Param/texts/CLan.h"
#include "Param/menu/CMenu.h"
#include "Param/menu/CMenuLock.h"
#include "Param/items/CNullButton.h"
#include "Param/items/CParamLabel.h"
#include "Param/items/CParamStr.h"
#include "Param/dialogs/DialogPicture.h"
#include "Param/dialogs/KeyBoard.h"
#include "Param/screen/RGB.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/menu/CHostWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

constexpr int FieldWidth = 260;

const char* PictureOf(int type, bool caps) {
    // Only the text keyboard has separate pictures for upper and lower case.
    if (type == 0) return "/home/images/KeyBoardNum.png";
    if (type == 1) return "/home/images/KeyBoardHex.png";
    return caps ? "/home/images/KeyBoard.png" : "/home/images/KeyBoardLower.png";
}

bool IsDigitOf(char c, int type) {
    if (c >= '0' && c <= '9') return true;
    return type == 1 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

}  // namespace

CKeyBoard::CKeyBoard(QWidget* parent, CH_Num ch, const char* title)
    : QDialog(parent), m_ch(ch), m_label(new QLabel), m_edit(new QLineEdit), m_title(QString::fromUtf8(title ? title : "")) {
    KBoard.SetCapsStatus(true);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

CKeyBoard::~CKeyBoard() {
    if (m_menu) {
        CMenuLock lock("CKeyBoard::~CKeyBoard");
        // Active menu and focus go back to the parent menu before anything is deleted, so neither
        // is left pointing at a freed item.
        CParam* previous = m_menu->ParentMenu();
        MenuRegistry::SetActiveMenu(previous);
        m_menu->SetFocusObj(previous);
        for (CParam* item : m_menu->Children()) delete item;
        delete m_menu;
    }
    // Once InitKeyBoard has set a parent, Qt deletes these two with the dialog; deleting them here
    // as well would free them twice.
    if (!m_label->parent()) delete m_label;
    if (!m_edit->parent()) delete m_edit;
}

void CKeyBoard::SetDataInfo(QString& text, int type, int maxCount, int maxValue, int mode) {
    // The menu is built first because GetType reads its type item. Call this once per keyboard:
    // each call creates a new menu, and the destructor frees just the one held.
    InitMenn(type, mode);
    InitKeyBoard(GetType(), KBoard.Caps());
    m_edit->setText(text);
    m_edit->end(false);
    m_maxValue = maxValue;
    m_maxCount = maxCount;
    m_label->setText(m_title);
}

void CKeyBoard::GetDataInfo(QString& text, unsigned char* buffer, int size, int* type, int* count) {
    text = m_edit->text();
    if (type) *type = GetType();
    // The count is written only when a buffer is given.
    if (buffer) StrToBin(text, buffer, size, count, GetType());
}

int CKeyBoard::GetType() { return m_typeItem ? m_typeItem->IntValue() : 0; }

void CKeyBoard::InitMenn(int type, int mode) {
    m_menu = new CMenu(this, m_ch, CLan::MStr(MSTR_INDEX(170)));
    KBoard.sel = 0;
    // A mode of 0 to 2 fixes the keyboard to that one type and ignores the type argument. Other
    // modes offer all three and start on type.
    if (mode >= 0 && mode <= 2) {
        m_typeItem = new CParamStr(m_ch, CLan::MStr(MSTR_INDEX(77)), KBoard.sel, 1,
                                   StrMM(CLan::TStr(LAN_INDEX(TXT_KEYBOARD_DECIMAL + mode)), mode));
    } else {
        m_typeItem = new CParamStr(m_ch, CLan::MStr(MSTR_INDEX(77)), KBoard.sel, 3, CLan::TStr(TXT_KEYBOARD_DECIMAL),
                                   CLan::TStr(LAN_INDEX(TXT_KEYBOARD_DECIMAL + 1)), CLan::TStr(LAN_INDEX(TXT_KEYBOARD_DECIMAL + 2)));
        KBoard.sel = type;
    }
    // The order follows F1 to F6 in Onkey: type, space, clear, caps, an empty place for F5, which
    // does nothing, and accept.
    CParam* items[] = {m_typeItem,
                       new CParamLabel(m_ch, CLan::MStr(MSTR_INDEX(171)), 0),
                       new CParamLabel(m_ch, CLan::MStr(MSTR_INDEX(172)), 0),
                       new CParamLabel(m_ch, CLan::MStr(MSTR_INDEX(173)), 0),
                       new CNullButton,
                       new CParamLabel(m_ch, CLan::MStr(MSTR_INDEX(135)), 0)};
    for (CParam* item : items) m_menu->Add(item, -1);
    CMenuLock lock("CKeyBoard::InitMenn");
    // The active menu is read before it is replaced, or the new menu would become its own parent
    // and the destructor could not return to the old one.
    m_menu->SetParentMenu(MenuRegistry::ActiveMenu());
    MenuRegistry::SetActiveMenu(m_menu);
    m_menu->SetFocusObj(m_menu);
}

void CKeyBoard::InitKeyBoard(int type, int caps) {
    // The cursor keeps its index across a type change; one past the new
    // table starts again at the first key.
    if (m_cursor >= KeyBoard::Size(type)) m_cursor = 0;
    const QPixmap picture = DialogPicture::Load(PictureOf(type, caps != 0), QSize(356, 266));
    DialogPicture::Apply(this, picture, QBitmap());
    // Centres the field: a width of 356 gives x = 48. The width is read after the picture is
    // applied.
    const int x = (width() - FieldWidth) / 2;
    // Qt hides a widget when its parent changes, hence the show calls below.
    m_edit->setParent(this);
    m_edit->setFocusPolicy(Qt::NoFocus);
    m_edit->setStyleSheet(
        "QLineEdit{font-size:16px;background:rgb(0,0,0,0);color:rgb(55,100,255);border:0px;border-radius:0px}");
    m_edit->setGeometry(x, 29, FieldWidth, 26);
    m_edit->show();
    m_edit->end(false);
    m_label->setParent(this);
    if (QWidget* ui = MenuRegistry::MainUI()) m_label->setFont(ui->font());
    m_label->setStyleSheet("font-size:14px;background:rgb(0,0,0,0);color:rgb(255,255,255);");
    m_label->setText(m_title);
    m_label->setGeometry(x, 7, 308, 25);
    m_label->show();
    update();
}

void CKeyBoard::Accept() {
    // An empty file name is refused and the keyboard stays open; KEY_CLOSE bypasses this test.
    if (m_fileName && m_edit->text().isEmpty()) return;
    close();
}

void CKeyBoard::ToggleCaps() {
    KBoard.SetCapsStatus(!KBoard.Caps());
    // The text keyboard's picture depends on the caps state, so it is laid out again.
    InitKeyBoard(GetType(), KBoard.Caps());
}

int CKeyBoard::Onkey(KBD_KEY key, int) {
    // Read before the switch, so F1 lays out the type that the menu item holds at this moment.
    const int type = GetType();
    // Only these types have a key cursor; in decimal, OK and the knob change nothing.
    const bool keyed = type == 1 || type == 2;
    const int keys = KeyBoard::Size(type);
    switch (key) {
    case KEY_F1:
        // Text entered for one type need not be valid in another, so a type change starts with an
        // empty field.
        m_edit->clear();
        InitKeyBoard(type, KBoard.Caps());
        break;
    case KEY_F2:
        appendOneChar(' ');
        break;
    case KEY_F3:
        m_edit->clear();
        break;
    case KEY_F4:
        ToggleCaps();
        break;
    case KEY_F5:
        break;
    case KEY_F6:
        Accept();
        break;
    case KEY_CLOSE:
        close();
        break;
    case KEY_LEFT:
        m_edit->end(false);
        m_edit->backspace();
        break;
    case KEY_OK:
        if (keyed) {
            const unsigned char v = KBoard.KeyValue(type, m_cursor);
            if (v == KeyDeleteCode) {
                m_edit->end(false);
                m_edit->backspace();
            } else if (v == KeyCapsCode) {
                // Caps, delete and, for a file name, line feed act as commands; other key values
                // go to appendOneChar.
                ToggleCaps();
            } else if (v == KeyLineFeedCode && m_fileName) {
                Accept();
            } else {
                appendOneChar(char(v));
            }
        }
        break;
    case KEY_KNOB_UP:
        // The cursor wraps at both ends: past the last key comes index 0, and below 0 comes the
        // last key.
        if (keyed) m_cursor = m_cursor + 1 >= keys ? 0 : m_cursor + 1;
        break;
    case KEY_KNOB_DOWN:
        if (keyed) m_cursor = m_cursor - 1 < 0 ? keys - 1 : m_cursor - 1;
        break;
    default:
        if (key >= KEY_0 && key <= KEY_9) {
            appendOneChar(char('0' + (key - KEY_0)));
            break;
        }
        // An unknown key leaves without touching the selection or repainting.
        return -1;
    }
    const QString text = m_edit->text();
    // Selecting the last character marks the end of the entry. New characters do not overwrite it,
    // because appendOneChar rebuilds the whole text.
    if (!text.isEmpty()) m_edit->setSelection(text.size() - 1, 1);
    update();
    return 0;
}

void CKeyBoard::appendOneChar(char c) {
    QString text = m_edit->text();
    const int type = GetType();
    if (type == 0 || type == 1) {
        appendNumberChar(text, c, type);
    } else {
        // For text m_maxCount limits characters; for the number types it limits numbers.
        if (m_maxCount > 0 && text.size() >= m_maxCount) return;
        text += QChar::fromLatin1(c);
    }
    m_edit->setText(text);
    m_edit->end(false);
}

void CKeyBoard::appendNumberChar(QString& text, char c, int type) {
    // Every space closes a number, so as many spaces as m_maxCount mean that the last one is
    // finished.
    if (m_maxCount > 0 && text.count(' ') >= m_maxCount) return;
    const bool endsWithSpace = text.endsWith(' ');
    if (c == ' ') {
        if (!text.isEmpty() && !endsWithSpace) text += ' ';
        return;
    }
    if (!IsDigitOf(c, type)) return;
    // Tries the character on the number being typed; after a space that number is the new digit
    // alone.
    const QString number = text.mid(text.lastIndexOf(' ') + 1) + QChar::fromLatin1(c);
    const int maxLength = type == 0 ? 3 : 2;
    // Starts a new number when the digit no longer fits. With a maximum of 255, 25 and then 6
    // would make 256, so the text becomes "25 6"; in hex, FF and then A becomes "FF A".
    if (number.size() > maxLength || number.toInt(nullptr, type == 0 ? 10 : 16) > m_maxValue) {
        const int numbers = text.split(' ', Qt::SkipEmptyParts).size();
        if (m_maxCount > 0 && numbers >= m_maxCount) return;
        if (!text.isEmpty() && !endsWithSpace) text += ' ';
    }
    text += QChar::fromLatin1(c);
}

void CKeyBoard::paintEvent(QPaintEvent*) {
    const int type = GetType();
    if (type != 1 && type != 2) return;
    QPainter p(this);
    p.setPen(QPen(QColor(RGB::rgb(Qt::red)), 1));
    p.setBrush(Qt::NoBrush);
    // InitKeyBoard resets a cursor beyond the new table, so the index fits the type drawn here.
    p.drawRect(KeyBoard::Rect(type, m_cursor));
}

void CKeyBoard::StrToData(QString text, unsigned char* buffer, int size, int* count, int base) {
    int n = 0;
    while (!text.isEmpty() && buffer && n < size) {
        const int space = text.indexOf(' ');
        // The space is cut off together with its number, so each pass shortens the text and the
        // loop ends.
        const int length = space < 0 ? text.size() : space + 1;
        bool ok = false;
        const int value = text.left(length).toInt(&ok, base);
        text.remove(0, length);
        // Pieces that are no number take up no byte, and larger values keep their low 8 bits: "12
        // 300 7" in base 10 gives 12, 44, 7.
        if (ok) buffer[n++] = static_cast<unsigned char>(value & 0xFF);
    }
    if (count) *count = n;
}

void CKeyBoard::StrToBin(const QString& text, unsigned char* buffer, int size, int* count, int type) {
    if (type == 0 || type == 1) {
        StrToData(text, buffer, size, count, type == 0 ? 10 : 16);
        return;
    }
    int n = 0;
    // Text gives one byte per character, its low 8 bits, with no terminator added. A null buffer
    // gives a count of 0.
    for (; buffer && n < size && n < text.size(); ++n) buffer[n] = static_cast<unsigned char>(text.at(n).unicode() & 0xFF);
    if (count) *count = n;
}

/*
 * Edits an address in place: characters are overwritten, not inserted or removed, so groups and
 * separators keep their positions. SetParamStr admits full-width text alone, and the fixed offsets
 * in CheckStr and Onkey rely on that. In edit mode Onkey changes the text or moves the cursor,
 * with CheckStr limiting the groups after a change; ShowParam paints the result.
 */
#include "shell/menus/CIPEdit.h"

#include "Param/screen/RGB.h"
#include "core/record/LanAddress.h"
#include "shell/window/CSG.h"

#include <QFontMetrics>
#include <QPainter>

CIPEdit::CIPEdit(CH_Num ch, const _MenuTEXT* text) : CIPEdit(ch, text, false) {}

CIPEdit::CIPEdit(CH_Num ch, const _MenuTEXT* text, bool mac)
    : CParamLabel(ch, text, 0), m_str(mac ? kZeroMac : kZeroAddress), m_mac(mac) {}

QString CIPEdit::GetParamStr() { return m_str; }
int CIPEdit::Size() { return m_str.size(); }
int CIPEdit::at() { return m_cursor; }

void CIPEdit::at(int index) {
    if (m_cursor < Size() - 1 && m_str[m_cursor] != Separator()) m_cursor = index;
}

void CIPEdit::SetParamStr(QString text) {
    const QByteArray bytes = text.toLatin1();
    // The length passed includes the closing null that QByteArray keeps behind its data.
    const bool ok = m_mac ? LanAddress::ParseMac(bytes.constData(), size_t(bytes.size()) + 1)
                          : LanAddress::ParseQuad(bytes.constData(), size_t(bytes.size()) + 1);
    // The editors work on fixed positions, so only the full-width form is taken.
    const int width = int(std::char_traits<char>::length(m_mac ? kZeroMac : kZeroAddress));
    m_str = ok && bytes.size() == width ? QString::fromLatin1(bytes) : QString(m_mac ? kZeroMac : kZeroAddress);
    if (m_cursor >= m_str.size()) m_cursor = 0;
}

void CIPEdit::Step(int direction) {
    int next = m_cursor + direction;
    // From position 2 a step right meets the point at 3 and lands on 4; from 14 it would reach 15,
    // the size, and the cursor stays.
    if (next >= 0 && next < Size() && m_str[next] == Separator()) next += direction;
    if (next >= 0 && next < Size()) m_cursor = next;
}

bool CIPEdit::CheckStr() {
    bool ok = true;
    for (int group = 0; group < 4; ++group) {
        const int start = group * 4;
        if (start + 3 > Size()) return false;
        // 300 becomes 255 and the result is false, though the group is now in range: a typed digit
        // keeps the correction, while a knob step is undone.
        if (m_str.midRef(start, 3).toInt() > 255) {
            m_str.replace(start, 3, QStringLiteral("255"));
            ok = false;
        }
        if (group < 3 && (start + 3 >= Size() || m_str[start + 3] != '.')) ok = false;
    }
    return ok;
}

RUN_INFO CIPEdit::Onkey(KBD_KEY key, int) {
    if (CSG::IsLanIPLock()) return RUN_NOT_HANDLED;
    if (key == KEY_OK) {
        m_edit = !m_edit;
        return RUN_OK;
    }
    if (!m_edit) return RUN_NOT_HANDLED;
    if (key >= KEY_0 && key <= KEY_9) {
        m_str[m_cursor] = QChar('0' + (key - KEY_0));
        CheckStr();  // a group typed above 255 becomes 255
        Step(1);
        return RUN_OK;
    }
    switch (key) {
    case KEY_DOT: {
        // Jumps to the start of the next group, for example from 5 to 8. In the last group the sum
        // is 16, past the end, so the cursor goes to 12.
        const int next = (m_cursor / 4 + 1) * 4;
        m_cursor = next < Size() ? next : 12;
        return RUN_OK;
    }
    case KEY_RIGHT: Step(1); return RUN_OK;
    case KEY_LEFT: Step(-1); return RUN_OK;
    case KEY_KNOB_UP:
    case KEY_KNOB_DOWN: {
        const QString before = m_str;
        const QChar c = m_str[m_cursor];
        if (key == KEY_KNOB_UP && c <= '8') m_str[m_cursor] = QChar(c.unicode() + 1);
        if (key == KEY_KNOB_DOWN && c > '0') m_str[m_cursor] = QChar(c.unicode() - 1);
        // A step from 199 to 299 is taken back whole instead of leaving 255.
        if (!CheckStr()) m_str = before;
        return RUN_OK;
    }
    default: return RUN_NOT_HANDLED;
    }
}

int CIPEdit::ShowParam(QPainter* painter, QRect& rect, int flags, const char*) {
    if (!(flags & 1)) m_edit = false;  // an item that loses the focus leaves edit mode
    const int align = (flags & 0x10000) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
    const QFontMetrics metrics(painter->font());
    const QRect block = metrics.boundingRect(rect, align, m_str);
    const int leftCentre = Qt::AlignLeft | Qt::AlignVCenter;
    if (!m_edit) {
        painter->drawText(block, leftCentre, m_str);
        return 0;
    }
    const QString parts[3] = {m_str.left(m_cursor), m_str.mid(m_cursor, 1), m_str.mid(m_cursor + 1)};
    int x = block.left();
    for (int i = 0; i < 3; ++i) {
        const QRect cell(x, block.top(), metrics.horizontalAdvance(parts[i]), block.height());
        if (i == 1) painter->fillRect(cell, QColor(RGB::rgb(Qt::blue)));
        painter->drawText(cell, leftCentre, parts[i]);
        // right() is the last pixel inside the cell, hence the 1.
        x = cell.right() + 1;
    }
    return 0;
}

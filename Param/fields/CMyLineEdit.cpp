/*
 * Binds menu items to a fixed grid of value fields, one line per analog channel, made once as
 * children of the given widget. SetLEDir fills a channel from a menu by hiding its fields and
 * passing the page's members to SetOwner, which sets up a field and shows it. The bound fields
 * keep a pointer to m_activeRow, so a change here decides which one Show draws as active next.
 */
#include "Param/fields/CMyLineEdit.h"

#include "Param/items/CParam.h"
#include "Param/fields/MyLineEdit.h"
#include "Param/screen/UiFont.h"

#include <QFont>
#include <QWidget>

CMyLineEdit* pLEParam = nullptr;

CMyLineEdit::CMyLineEdit(QWidget* parent) {
    QFont font = UiFont::Sized(parent->font(), 18);
    for (auto& channel : m_fields)
        for (auto& field : channel) field = new MyLineEdit(parent, font);
}

bool CMyLineEdit::Valid(int channel, int row) {
    return channel >= 0 && channel < Channels && row >= 0 && row < Rows;
}

MyLineEdit* CMyLineEdit::Field(CH_Num channel, int row) const {
    return Valid(channel, row) ? m_fields[channel][row] : nullptr;
}

int CMyLineEdit::SetOwner(CH_Num channel, int row, CParam* owner) {
    if (channel != CH1 && channel != CH2) {
        m_activeRow = -1;  // counter, digital and system pages have no fields
        return 0;
    }
    m_activeRow = row;
    // An item still at its default row of -1 gets no field, yet the active row above has already
    // been taken over.
    if (!owner || (owner->CH() != CH1 && owner->CH() != CH2) || row < 0 || row >= Rows) return 0;
    MyLineEdit* f = m_fields[channel][row];
    if (f->IsOwner(owner) && !f->isHidden()) return 1;
    // Row and owner must be set before Move, which places the field from both.
    f->SetAID(&m_activeRow);
    f->SetID(row);
    f->SetOwner(owner);
    f->Move();
    f->update();
    return 1;
}

int CMyLineEdit::HideAllLE(CH_Num channel) {
    if (channel == CH1 || channel == CH2)
        for (MyLineEdit* f : m_fields[channel]) f->Hide();
    return 1;
}

// Kept as part of the class's interface; nothing in the program calls it.
void CMyLineEdit::HideSub(CH_Num channel, int row) {
    if (Valid(channel, row)) m_fields[channel][row]->Hide();
}

// Returns -1 for a place outside the grid, else 0 or 1. A field counts as visible once shown, even
// while its parent window is not.
int CMyLineEdit::SubIsVisible(CH_Num channel, int row) {
    if (!Valid(channel, row)) return -1;
    return m_fields[channel][row]->isHidden() ? 0 : 1;
}

int CMyLineEdit::SetLEDir(CParam* menu, int pageStart, int activeRow) {
    const CH_Num ch = menu->CH();
    HideAllLE(ch);
    // From the last member down, so a later page's member takes its row first.
    for (int i = menu->Size() - 1; i >= 0; --i) {
        // With 8 members on rows 0 to 5, 0 and 1, and pageStart 6, members 7 and 6 take rows 1 and
        // 0, 5 to 2 take their own, and 1 and 0 find theirs visible and are skipped.
        if (i < pageStart + Rows && SubIsVisible(ch, i) != 1) {
            CParam* member = (*menu)[i];
            SetOwner(ch, member->RowID(), member);
        }
    }
    // Must come last, because each SetOwner call above overwrites the active row.
    m_activeRow = activeRow;
    return 1;
}

void CMyLineEdit::Show(int) {
    for (auto& channel : m_fields)
        for (MyLineEdit* f : channel) f->Show();
}

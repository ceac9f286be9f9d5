/*
 * Keeps a list of text entries and a caller's int that says which one is chosen. Entries are added
 * through one of the append routes, each of which resets the list type from the new count. Keys
 * then move the index, either by toggling or through the pop-up list, and the display and value
 * readers go through Chosen, which tolerates an empty list.
 */
#include "Param/items/CParamStr.h"

#include "Param/menu/CMenuLock.h"
#include "Param/screen/ChoiceBox.h"
#include "Param/dialogs/CPopList.h"
#include "Param/fields/MyLineEdit.h"
#include "Param/menu/ProgramError.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/menu/CHostWindow.h"

#include <cstdlib>

namespace {
const char kParamStrSource[] = "Param/CParamStr";
}

CParamStr::PopListOpenerFn CParamStr::PopListOpener = &CPopList::Open;

CParamStr::CParamStr(CH_Num ch, const _MenuTEXT* text, int& selection) : CParamLabel(ch, text, 0) {
    m_sel = &selection;
    SetMenuType(MT_TOGGLE);
}

CParamStr::~CParamStr() = default;

void CParamStr::AddEntries(int count, std::initializer_list<char const**> texts) {
    // The count only cross-checks the call and a mismatch is reported; the loop below follows the
    // actual list.
    if (count != int(texts.size())) ReportProgramError("count == entries", kParamStrSource, __PRETTY_FUNCTION__);
    for (char const** t : texts) {
        // The size before the append becomes the entry's value, so the third entry gets 2. m_own
        // keeps the object alive while m_items holds a plain pointer to it.
        m_own.emplace_back(new CMyStr(t, m_items.size(), false));
        m_items.push_back(m_own.back().get());
    }
    SetListType();
}

void CParamStr::AddEntries(int count, std::initializer_list<StrMM> entries) {
    if (count != int(entries.size())) ReportProgramError("count == entries", kParamStrSource, __PRETTY_FUNCTION__);
    for (const StrMM& e : entries) {
        m_own.emplace_back(new CMyStr(e, false));
        m_items.push_back(m_own.back().get());
    }
    SetListType();
}

void CParamStr::AddEntry(StrMM entry) {
    m_own.emplace_back(new CMyStr(entry, false));
    m_items.push_back(m_own.back().get());
    SetListType();
}

// Two entries give a toggle, a third turns it into a pop-up list; Onkey branches at the same
// count.
void CParamStr::SetListType() { SetMenuType(m_items.size() < 3 ? MT_TOGGLE : MT_POPLIST); }

int CParamStr::at() {
    if (m_items.isEmpty()) {
        ReportProgramError("Item.size() > 0", kParamStrSource, "virtual int CParamStr::at()");
        return 0;
    }
    return CheckedSel(m_items.size());
}

void CParamStr::at(int index) {
    if (index < 0 || index >= m_items.size()) {
        ReportProgramError("NotErr", kParamStrSource, "virtual void CParamStr::at(int)");
        return;
    }
    *m_sel = index;
}

CMyStr* CParamStr::Chosen() {
    // Asks for the index before testing for emptiness, so that an empty list is still reported by
    // at().
    const int i = at();
    return m_items.isEmpty() ? nullptr : m_items[i];
}

// Takes an index, while GetValue returns the entry's value: with entries valued 10 and 20,
// SetValue(1) makes GetValue give 20. An index outside the list is reported and leaves the choice
// unchanged.
RUN_INFO CParamStr::SetValue(int index) {
    at(index);
    return RUN_OK;
}

RUN_INFO CParamStr::GetValue(int& value) {
    if (CMyStr* e = Chosen()) value = e->getvalue();
    return RUN_OK;
}

int CParamStr::IntValue() {
    CMyStr* e = Chosen();
    return e ? e->getvalue() : 0;
}

RUN_INFO CParamStr::Onkey(KBD_KEY key, int) {
    if (IsSoftKey(key)) {
        CParam::enter(0);
        const int n = m_items.size();
        if (n >= 3)
            InstallPopList();
        else if (n > 0)
            at((at() + 1) % n);
        else
            at();  // reports the empty list
        return RUN_OK;
    }
    if (key == KEY_OK) {
        // Unlike the soft key, OK never toggles a short list, yet it still counts as handled.
        if (m_items.size() > 2) InstallPopList();
        return RUN_OK;
    }
    return RUN_NOT_HANDLED;
}

void CParamStr::InstallPopList() {
    if (CMenuLock::Forbidden("CParamStr::InstallPopList")) return;
    SetFocusObj(this);
    const int start = at();
    if (!PopListOpener || m_items.isEmpty()) return;
    // The cell is reduced to a row within its page, so with six rows cell 7 opens beside row 1.
    // The returned index goes through the checked setter, which refuses one outside the list.
    at(PopListOpener(MenuRegistry::MainUI(), start, std::abs(m_cell) % SOFT_KEY_COUNT, m_items));
}

void CParamStr::ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea, QString) {
    CParam::ShowName(widget, n, color, AREA_UPPER, QString());
    CMyStr* e = Chosen();
    const QString value = e ? QString::fromUtf8(e->getstr()) : QString();
    if (ChoiceBox::HasBox(*this))
        ChoiceBox::DrawValue(widget, *this, color, value);
    else
        CParam::ShowName(widget, n, color, AREA_LOWER, value);
}

int CParamStr::ShowParam(MyLineEdit* field, int, const char* label) {
    field->setname(QString::fromUtf8(label ? label : GetAlias()));
    CMyStr* e = Chosen();
    field->setText(e ? QString::fromUtf8(e->getstr()) : QString(), 0, 0);
    return 0;
}

QString CParamStr::GetParamStr() {
    CMyStr* e = Chosen();
    return e ? QString::fromUtf8(e->getstr()) : QString();
}

int CParamStr::Size() { return m_items.size(); }

/*
 * Forwards the operations of one menu item to the member picked by an int that lives outside the
 * object. Current() gives that member, or null after a diagnostic when the list is empty, and most
 * methods then return an error or a fallback. The int overloads are refused here without asking
 * the member. Derived editors fill the list with Add, whose order fixes the indexes, and move the
 * selector with at(int).
 */
#include "Param/items/CParamDoubleMultiple.h"

#include "Param/menu/ProgramError.h"

namespace {
const char kSource[] = "Param/CParamDoubleMultiple";
}

// Keeps a pointer to the caller's int, which must outlive the item; items given the same int
// switch together.
CParamDoubleMultiple::CParamDoubleMultiple(CH_Num ch, int& selection) : CParam(ch, CLan::MStr(MSTR_INDEX(0))) {
    m_sel = &selection;
    SetMenuType(MT_COMPOSITE_EDIT);
}

CParamDoubleMultiple::CParamDoubleMultiple(CH_Num ch, int& selection, Paired) : CParamDoubleMultiple(ch, selection) {
    // Replaces the menu type that the delegated constructor has just set.
    SetMenuType(MT_PAIRED_EDIT);
    EnSelectedProcess(true);
}

// m_items holds bare pointers, so the members are not deleted here; a derived class that owns them
// must do it, as CParamAmp does.
CParamDoubleMultiple::~CParamDoubleMultiple() = default;

// An index out of range is reported and leaves the selection as it was.
void CParamDoubleMultiple::at(int index) {
    if (index < 0 || index >= m_items.size()) {
        ReportProgramError("NotErr", kSource, "void CParamDoubleMultiple::at(int)");
        return;
    }
    *m_sel = index;
}

int CParamDoubleMultiple::at() {
    if (m_items.isEmpty()) {
        ReportProgramError("Item.size() > 0", kSource, "int CParamDoubleMultiple::at()");
        return 0;
    }
    return CheckedSel(m_items.size());
}

CParam* CParamDoubleMultiple::Current() {
    // at() runs before the empty test because it is what reports an empty list.
    const int i = at();
    return m_items.isEmpty() ? nullptr : m_items[i];
}

RUN_INFO CParamDoubleMultiple::SetValueAndUint(UintType type, double value) {
    CParam* m = Current();
    return m ? m->SetValueAndUint(type, value) : RUN_METHOD_ERR;
}

RUN_INFO CParamDoubleMultiple::GetDispMode(UintType& type) {
    if (CParam* m = Current()) m->GetDispMode(type);
    return RUN_OK;
}

RUN_INFO CParamDoubleMultiple::ChangeValue(int step) {
    if (CParam* m = Current()) m->ChangeValue(step);
    return RUN_OK;
}

RUN_INFO CParamDoubleMultiple::SetValue(char* text) {
    CParam* m = Current();
    return m ? m->SetValue(text) : RUN_METHOD_ERR;
}

RUN_INFO CParamDoubleMultiple::SetValue(int) { return RUN_TYPE_ERR; }

RUN_INFO CParamDoubleMultiple::SetValue(double value) {
    CParam* m = Current();
    return m ? m->SetValue(value) : RUN_METHOD_ERR;
}

RUN_INFO CParamDoubleMultiple::GetValue(int&) { return RUN_TYPE_ERR; }

RUN_INFO CParamDoubleMultiple::GetValue(double& value) {
    CParam* m = Current();
    return m ? m->GetValue(value) : RUN_METHOD_ERR;
}

RUN_INFO CParamDoubleMultiple::CheckRange() {
    CParam* m = Current();
    return m ? m->CheckRange() : RUN_METHOD_ERR;
}

RUN_INFO CParamDoubleMultiple::CheckRange(double& value) {
    CParam* m = Current();
    return m ? m->CheckRange(value) : RUN_METHOD_ERR;
}

RUN_INFO CParamDoubleMultiple::CheckRange(int&) { return RUN_TYPE_ERR; }
RUN_INFO CParamDoubleMultiple::Execute() { return RUN_OK; }

RUN_INFO CParamDoubleMultiple::Onkey(KBD_KEY key, int count) {
    // The qualified call skips a derived class's enter; KeyThenFollow makes the virtual call
    // instead, so there a pair can switch its members.
    if (IsSoftKey(key)) return RUN_INFO(CParam::enter(count));
    CParam* m = Current();
    return m ? m->Onkey(key, count) : RUN_NOT_HANDLED;
}

RUN_INFO CParamDoubleMultiple::KeyThenFollow(KBD_KEY key, int count, const std::function<void()>& follow) {
    // Returns without calling follow, so enter itself must leave the two members in step.
    if (IsSoftKey(key)) return RUN_INFO(enter(count));
    const RUN_INFO r = GetMember(-1)->Onkey(key, count);
    follow();
    return r;
}

void CParamDoubleMultiple::ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea area, QString text) {
    if (!IsDoubleLine()) {
        if (CParam* m = Current()) m->ShowName(widget, n, color, area, text);
        return;
    }
    // Half of each channel marks the line not selected: (200, 100, 50) is drawn as (100, 50, 25).
    // The caller's area and text are not used in this form.
    const QColor dim(color.red() / 2, color.green() / 2, color.blue() / 2, 255);
    const int current = at();
    const CParam::MenuArea place[2] = {AREA_UPPER, AREA_LOWER};
    for (int i = 0; i < 2 && i < m_items.size(); ++i)
        m_items[i]->ShowName(widget, n, i == current ? color : dim, place[i], QString());
}

RUN_INFO CParamDoubleMultiple::Add(CParam* item, int) {
    m_items.push_back(item);
    return RUN_OK;
}

void CParamDoubleMultiple::SetID(int cell, int row) {
    // Members share the group's cell and row. One added after this call does not get them from
    // Add.
    for (CParam* m : m_items) m->SetID(cell, row);
    CParam::SetID(cell, row);
}

int CParamDoubleMultiple::ShowParam(MyLineEdit* field, int focused, const char* label) {
    if (CParam* m = Current()) m->ShowParam(field, focused, label);
    return 0;
}

QString CParamDoubleMultiple::GetParamStr() {
    CParam* m = Current();
    return m ? m->GetParamStr() : QString();
}

// The holder is the shown member's, so a caller that keeps the pointer does not follow a later
// switch.
CData* CParamDoubleMultiple::GetData() {
    CParam* m = Current();
    return m ? m->GetData() : nullptr;
}

const char* CParamDoubleMultiple::GetName() {
    CParam* m = Current();
    return m ? m->GetName() : CParam::GetName();
}

const char* CParamDoubleMultiple::GetAlias() {
    CParam* m = Current();
    return m ? m->GetAlias() : CParam::GetAlias();
}

const char* CParamDoubleMultiple::GetHelp() {
    CParam* m = Current();
    return m ? m->GetHelp() : CParam::GetHelp();
}

// Out of range gives the group itself, whereas GetMember gives the shown member.
CParam* CParamDoubleMultiple::operator[](int i) { return i >= 0 && i < m_items.size() ? m_items[i] : this; }

int CParamDoubleMultiple::Size() { return m_items.size(); }

// An index outside the list, by custom -1, means the shown member. The result is never null: an
// empty group returns itself.
CParam* CParamDoubleMultiple::GetMember(int i) {
    if (i >= 0 && i < m_items.size()) return m_items[i];
    CParam* m = Current();
    return m ? m : this;
}

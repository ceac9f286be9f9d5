/*
 * Routes keys through a menu and draws its page of children. Onkey sorts each key to a helper, and
 * most helpers act on the child that Cur finds from the selection, which may live in an int shared
 * with the caller. The selection, the page start and the focus object have to move together, since
 * soft keys are turned into child indexes from the page start and the line edits are bound to the
 * selected child. Value and display calls are mostly forwarded to that child.
 */
#include "Param/menu/CDirectory.h"

#include "Param/menu/RunInfo.h"
#include "Param/screen/BoardPicture.h"
#include "Param/screen/ChoiceBox.h"
#include "Param/data/CData.h"
#include "Param/dialogs/CInputDialog.h"
#include "Param/menu/CMenuLock.h"
#include "Param/dialogs/CMessageBox.h"
#include "Param/fields/CMyLineEdit.h"
#include "Param/dialogs/CPopList.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiRes.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/menu/CHostWindow.h"

#include <QPainter>
#include <QPixmap>
#include <cstdlib>

namespace {

constexpr int PageSize = SOFT_KEY_COUNT;

// A channel outside the table uses page 0.
const UiResPage& Page(CH_Num ch) { return UiRes[ch >= 0 && ch < UiResPageCount ? ch : 0]; }

void DrawRecord(QPainter& p, const UiResPage& page, int record, int row) {
    const CImgLocation& rec = page.img[record];
    p.drawPixmap(GetImgLocation(rec, 0, row), BoardPicture(rec.image));
}

}  // namespace

CDirectory::CDirectory(CH_Num ch, const _MenuTEXT* text, MenuTypes type, int* selection) : CParam(ch, text) {
    m_type = type;
    // Without a caller's int the menu keeps its selection in its own member; a caller's int must
    // outlive the menu.
    m_sel = selection ? selection : &m_ownSel;
}

CDirectory::~CDirectory() {}

// The empty test comes first because Sel() has no child to index then; callers must expect null.
CParam* CDirectory::Cur() { return m_children.isEmpty() ? nullptr : m_children[Sel()]; }

void CDirectory::Bind(CParam* item) {
    if (pLEParam && item) pLEParam->SetOwner(CH(), item->RowID(), item);
}

int CDirectory::HideAllLE(CMyLineEdit* fields) {
    if (fields) fields->HideAllLE(CH());
    return 0;
}

int CDirectory::SetLineEdit(CMyLineEdit* fields) {
    CParam* cur = Cur();
    if (fields) fields->SetLEDir(this, m_pageStart, cur ? cur->RowID() : -1);
    return 0;
}

void CDirectory::SetParentMenu(CParam* menu) { m_parentMenu = menu; }

void CDirectory::init() {
    CParam* cur = Cur();
    if (cur && cur->Size() != 0) cur->init();
}

void CDirectory::release() {
    if (CParam* cur = Cur()) cur->release();
}

bool CDirectory::IsNumber() {
    CParam* cur = Cur();
    return cur && cur->IsNumber();
}

RUN_INFO CDirectory::SetValueAndUint(UintType type, double value) {
    CParam* cur = Cur();
    return cur ? cur->SetValueAndUint(type, value) : RUN_OK;
}

int CDirectory::enter(int open) {
    OpenSub(open != 0);
    SetLineEdit(pLEParam);
    return 0;
}

// The menu has no value of its own, so these accept the call and change nothing. SetValueAndUint
// is the setter that does reach the selected child.
RUN_INFO CDirectory::GetDispMode(UintType&) { return RUN_OK; }
RUN_INFO CDirectory::ChangeValue(int) { return RUN_OK; }
RUN_INFO CDirectory::SetValue(char*) { return RUN_OK; }
RUN_INFO CDirectory::SetValue(int) { return RUN_OK; }
RUN_INFO CDirectory::SetValue(double) { return RUN_OK; }

RUN_INFO CDirectory::GetValue(int& value) {
    // With no child selected the caller's value is left as it was, so callers should initialise
    // it.
    if (CParam* cur = Cur()) cur->GetValue(value);
    return RUN_OK;
}

RUN_INFO CDirectory::GetValue(double& value) {
    if (CParam* cur = Cur()) cur->GetValue(value);
    return RUN_OK;
}

RUN_INFO CDirectory::CheckRange() {
    for (CParam* child : m_children) child->CheckRange();
    return RUN_OK;
}

RUN_INFO CDirectory::CheckRange(double&) { return RUN_OK; }
RUN_INFO CDirectory::CheckRange(int&) { return RUN_OK; }
RUN_INFO CDirectory::Execute() { return RUN_OK; }

RUN_INFO CDirectory::Onkey(KBD_KEY key, int) {
    CParam* cur = Cur();
    // Without children there is nothing to route a key to.
    if (!cur) return RUN_NOT_HANDLED;
    const bool active = IsOpenMenu(nullptr);
    RUN_INFO result = RUN_OK;
    if (IsSoftKey(key)) {
        // The key code itself serves as the row: on the page starting at 6, soft key 2 addresses
        // child 8.
        const int idx = m_pageStart + key;
        // A soft key on a null item ends here, before the prompt and range check at the bottom.
        if (active && idx < m_children.size() && m_children[idx]->IsNuLL()) return RUN_OK;
        result = SoftKey(key);
    } else if (key >= KEY_0 && key <= KEY_SIGN) {
        // Digits and sign open the input dialog only if the child offers data to edit; otherwise
        // the child gets the raw key.
        result = cur->GetData() ? PopInputDialog(key) : cur->Onkey(key, 1);
    } else if (key == KEY_RIGHT || key == KEY_OK) {
        if (cur->IsDirMemu() && !cur->IsNumber())
            InstallPopList(dynamic_cast<CDirectory*>(cur));
        else
            result = cur->Onkey(key, 1);
    } else if (key == KEY_LEFT) {
        result = BackKey();
    } else if (key == KEY_KNOB_UP || key == KEY_KNOB_DOWN) {
        result = KnobStep(key, key == KEY_KNOB_UP ? -1 : 1);
    } else if (key == KEY_PAGE) {
        NextPage();
    } else {
        result = active ? cur->Onkey(key, 1) : RUN_NOT_HANDLED;
    }
    // A positive result is shown as it is; for any other result CheckRange runs and supplies the
    // code.
    PopPrompt(result > 0 ? result : CheckRange());
    return result;
}

RUN_INFO CDirectory::SoftKey(KBD_KEY key) {
    const int idx = m_pageStart + key;
    // While the menu is closed the key's row does not matter: three or more children open it, and
    // a shorter MT_MENU just steps to its next child.
    if (!IsOpenMenu(nullptr)) {
        if (m_children.size() > 2)
            enter(1);
        else if (m_type.testFlag(MT_MENU))
            ShiftPosition(1);
        return RUN_OK;
    }
    // The last page may have fewer children than keys, so a key beside an empty row does nothing.
    if (idx >= m_children.size()) return RUN_OK;
    CParam* child = m_children[idx];
    RUN_INFO result = RUN_OK;
    if (child->IsDirMemu()) {
        Sel(idx);
        SetFocusObj(child);
        Bind(child);
        InstallPopList(dynamic_cast<CDirectory*>(child));
    } else if (!IsFocus(child)) {
        // Must come before Sel(idx), because Cur() follows the selection and would otherwise
        // release the child being entered.
        Cur()->release();
        Sel(idx);
        child->init();
        if (child->IsDir()) {
            child->enter(1);
            SetFocusObj(child);
        } else {
            SetFocusObj(child);
            // A child with EnSelectedProcess takes the first press as selection only; others also
            // receive the key at once.
            if (!child->EnSelectedProcess()) result = child->Onkey(key, 1);
        }
        // Set once more so that idx stands at the end, even if the child's calls moved a shared
        // selection.
        Sel(idx);
    } else {
        if (!child->IsDir())
            result = child->Onkey(key, 1);
        else if (!child->IsOpenMenu(nullptr))
            child->enter(1);
        else
            result = child->Onkey(key, 1);
        SetFocusObj(child);
        Sel(idx);
    }
    return result;
}

RUN_INFO CDirectory::BackKey() {
    CParam* cur = Cur();
    RUN_INFO result = RUN_NOT_HANDLED;
    // The child gets the key first unless it is a closed, non-numeric directory, which has nothing
    // to step back from.
    if (!cur->IsMenuTypeContain(MT_DIR) || cur->IsOpenMenu(nullptr) || cur->IsNumber())
        result = cur->Onkey(KEY_LEFT, 1);
    // The parent is entered only when the child was skipped or declined the key. Without a parent
    // the key stays unhandled.
    if (result == RUN_NOT_HANDLED && m_parentMenu) {
        result = RUN_INFO(m_parentMenu->enter(1));
        SetFocusObj(m_parentMenu);
    }
    return result;
}

RUN_INFO CDirectory::KnobStep(KBD_KEY key, int step) {
    CParam* cur = Cur();
    // A numeric child takes the knob even while this menu is closed.
    if (cur->IsNumber()) return cur->Onkey(key, 1);
    if (!IsOpenMenu(nullptr)) return RUN_NOT_HANDLED;
    // The selection moves only if the child declines the knob. Any other code from the child is
    // replaced by RUN_OK.
    if (cur->Onkey(key, 1) == RUN_NOT_HANDLED) return ShiftPosition(step);
    return RUN_OK;
}

void CDirectory::NextPage() {
    const int count = m_children.size();
    if (count < PageSize) return;
    if (count > PageSize) {
        m_pageStart += PageSize;
        // Wraps to the first page: 13 children at six a page go 0, 6, 12, 0. Exactly one full page
        // skips this block and only refreshes the line edits.
        if (m_pageStart >= count) m_pageStart = 0;
        Sel(m_pageStart);
        SetFocusObj(Cur());
    }
    SetLineEdit(pLEParam);
}

RUN_INFO CDirectory::ShiftPosition(int step) {
    const int count = m_children.size();
    if (count == 0) return RUN_OK;
    int pos = Sel() + step;
    if (pos >= count) pos = 0;
    if (pos < 0) pos = count - 1;
    // A null neighbour stops the move; it is not stepped over.
    if (m_children[pos]->IsNuLL()) return RUN_OK;
    // Rounds the position down to its page: 7 - 7 % 6 = 6. Stepping back from 0 among 8 children
    // wraps to 7 and so also turns to page 6.
    if (pos - pos % PageSize != m_pageStart) {
        m_pageStart = pos - pos % PageSize;
        SetLineEdit(pLEParam);
    }
    Sel(pos);
    SetFocusObj(Cur());
    // A closed menu owns the line edit of its own row; an open one hands it to the newly selected
    // child.
    if (!IsOpenMenu(nullptr)) {
        if (pLEParam) pLEParam->SetOwner(CH(), m_row, this);
    } else {
        Bind(Cur());
    }
    return RUN_OK;
}

void CDirectory::PopPrompt(RUN_INFO code) {
    CMessageBox box(QString::fromUtf8(*CLan::TStr(TXT_MESSAGE)), QString::fromUtf8(*CLan::GetErroStr(code)), true,
                    RUN_INFO_PROMPT_MS, "", "");
}

RUN_INFO CDirectory::PopInputDialog(KBD_KEY key) {
    CParam* cur = Cur();
    CData* data = cur ? cur->GetData() : nullptr;
    CHostWindow* ui = MenuRegistry::MainUI();
    // Having no data, no main window or a menu lock counts as success, so no error code results.
    if (!data || !ui || CMenuLock::Forbidden("CDirectory::PopInputDialog")) return RUN_OK;
    QByteArray title = QByteArray(*CLan::TStr(TXT_PLEASE_INPUT)) + cur->GetName() + ":";
    int v = 0;
    GetValue(v);
    // The dialog is built from this data, so the current value is passed to CurMaxBit first.
    data->CurMaxBit(v);
    CInputDialog dialog(ui, *data, title);
    dialog.Operation(CH(), key);
    ui->update();
    dialog.exec();
    RUN_INFO result = RUN_OK;
    double value = 0;
    if (dialog.GetStr(value)) {
        result = cur->SetValueAndUint(UintType(dialog.SelUint), value);
        // Sent only after an accepted entry, with its result ignored; the caller gets the code
        // from setting the value.
        cur->Onkey(KEY_NONE, 1);
    }
    return result;
}

void CDirectory::InstallPopList(CDirectory* list) {
    SetFocusObj(this);
    CHostWindow* ui = MenuRegistry::MainUI();
    // Callers pass the result of a dynamic_cast, so null is expected here. Focus has already moved
    // to this menu by then.
    if (!list || !ui || CMenuLock::Forbidden("CDirectory::InstallPopList")) return;
    // Two selections are in play: the list's own one is highlighted, and this menu's gives the
    // row, so child 8 opens beside row 2.
    CPopList pop(ui, list->Sel(), Sel() % PageSize, list->Children());
    // A list with nothing to choose leaves the selection as it is.
    if (pop.Count() == 0) return;
    list->Sel(pop.Run());
}

void CDirectory::DeleteChildren() {
    for (CParam* child : m_children) {
        // Goes down first, because a directory's destructor does not free its children. Use it
        // only on trees whose items nobody else deletes.
        if (auto* sub = dynamic_cast<CDirectory*>(child)) sub->DeleteChildren();
        delete child;
    }
    // Clearing drops the dead pointers, so Cur() gives null and a second call finds nothing to
    // free.
    m_children.clear();
}

void CDirectory::activateCurItem() { Bind(Cur()); }

void CDirectory::ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea, QString) {
    // Only a type of exactly MT_DIR is drawn as a single cell; other combinations show their name
    // above and the selected child's name below.
    if (m_type == MenuTypes(MT_DIR)) {
        CParam::ShowName(widget, n, color, AREA_CELL, QString());
        return;
    }
    CParam::ShowName(widget, n, color, AREA_UPPER, QString());
    CParam* cur = Cur();
    const QString value = cur ? QString::fromUtf8(cur->GetName()) : QString();
    if (ChoiceBox::HasBox(*this))
        ChoiceBox::DrawValue(widget, *this, color, value);
    else
        CParam::ShowName(widget, n, color, AREA_LOWER, value);
}

void CDirectory::ShowPage(QWidget* widget) {
    const int p = m_pageStart / PageSize + 1;
    // With 13 children this is 12 / 6 + 1 = 3, so page start 6 shows 2/3. An empty menu shows 1/1.
    const int q = m_children.isEmpty() ? 1 : (m_children.size() - 1) / PageSize + 1;
    QPainter painter(widget);
    painter.setFont(widget->font());
    painter.setPen(QColor(RGB::rgb(Qt::white)));
    painter.drawText(SoftKeyColumn::PageBox, Qt::AlignCenter, QString("%1/%2").arg(p).arg(q));
}

void CDirectory::ShowSubMenu(QWidget* widget, int n, QColor color) {
    const UiResPage& page = Page(CH());
    const int end = std::min<int>(m_pageStart + PageSize, m_children.size());
    for (int i = m_pageStart; i < end; ++i) {
        CParam* child = m_children[i];
        if (child->IsNuLL()) continue;
        {
            // Lives in its own block so that it ends before ShowName gets the same widget; Qt
            // allows one active painter per paint device.
            QPainter p(widget);
            if (i == Sel()) DrawRecord(p, page, UI_BUTTON, i);
            const MenuTypes t = child->GetMenuType();
            const bool fill = ChoiceBox::HasBox(*child);
            const bool divider = fill || t == MenuTypes(MT_PAIRED_EDIT) || t == MenuTypes(MT_COMPOSITE_EDIT) ||
                                 t == MenuTypes(MT_DOUBLELINE_DIR) || t == MenuTypes(MT_USER);
            const bool flag = ChoiceBox::HasArrow(*child);
            if (fill) DrawRecord(p, page, UI_FILL, i);
            if (divider) DrawRecord(p, page, UI_DIVIDER, i);
            if (flag) DrawRecord(p, page, UI_POPFLAG, i);
        }
        child->ShowName(widget, n, color, AREA_CELL, QString());
    }
}

RUN_INFO CDirectory::Add(CParam* item, int row) {
    if (!item) return RUN_NULL_PTR;
    m_children.append(item);
    // The cell is the index just filled, so the first item gets cell 0.
    item->SetID(m_children.size() - 1, row);
    return RUN_OK;
}

void CDirectory::SetID(int cell, int row) {
    // Children are numbered from 0 and all take the given row. A negative row is passed on to them
    // too, though this menu then keeps its own.
    for (int i = 0; i < m_children.size(); ++i) m_children[i]->SetID(i, row);
    m_cell = cell;
    if (row >= 0) m_row = row;
}

int CDirectory::ShowParam(MyLineEdit* field, int focused, const char* label) {
    (void)label;
    CParam* cur = Cur();
    // The field is labelled with this menu's name rather than the child's; the incoming label is
    // ignored.
    return cur ? cur->ShowParam(field, focused, GetName()) : 0;
}

int CDirectory::ShowParam(QPainter* painter, QRect& rect, int flags, const char* text) {
    CParam* cur = Cur();
    return cur ? cur->ShowParam(painter, rect, flags, text) : 0;
}

QString CDirectory::GetParamStr() {
    CParam* cur = Cur();
    return cur ? cur->GetParamStr() : QString();
}

CData* CDirectory::GetData() {
    CParam* cur = Cur();
    return cur ? cur->GetData() : nullptr;
}

// An index outside the list gives the menu itself, whereas GetMember tries the selected child
// first, so GetMember(-1) means the current one.
CParam* CDirectory::operator[](int i) { return i >= 0 && i < m_children.size() ? m_children[i] : this; }

int CDirectory::Size() { return m_children.size(); }

CParam* CDirectory::GetMember(int i) {
    if (i >= 0 && i < m_children.size()) return m_children[i];
    CParam* cur = Cur();
    return cur ? cur : this;
}

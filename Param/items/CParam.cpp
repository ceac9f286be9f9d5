/*
 * Gives menu items their default behaviour: kind tests, texts, selection, drawing, and the opening
 * and closing of menus. OpenSub moves between menus by changing the active menu and top channel in
 * MenuRegistry and the shared focus in ActiveParam, and m_parent records the way back. Drawing
 * goes through ShowMenu, which calls the title, page and submenu steps in turn, so a subclass can
 * replace one step alone.
 */
#include "Param/items/CParam.h"

#include "Param/data/CData.h"
#include "Param/menu/CMenuLock.h"
#include "Param/fields/CMyLineEdit.h"
#include "Param/screen/RGB.h"
#include "Param/menu/MenuCore.h"
#include "Param/menu/MenuRegistry.h"
#include "core/record/HWinfo.h"
#include "Param/screen/UiFont.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <cstdlib>

CParam* CParam::ActiveParam = nullptr;

// A node that is its own parent has no menu to return to; OpenSub tests for this when closing.
CParam::CParam(CH_Num ch, const _MenuTEXT* text) : m_text(text), m_ch(ch), m_parent(this) {}

CParam::CParam() : m_parent(this) {}

// A node that goes away (a tree freed with its window) is no longer the
// focus or the active menu.
CParam::~CParam() {
    if (ActiveParam == this) ActiveParam = nullptr;
    if (MenuRegistry::IsActiveMenu(this)) MenuRegistry::SetActiveMenu(nullptr);
}

// The tests with == need the kind to be exactly that one, while those with testFlag also accept
// further flags beside it.
bool CParam::IsNuLL() { return m_type == MenuTypes(MT_NULL); }
bool CParam::IsDir() { return m_type == MenuTypes(MT_DIR); }
// True when every bit of m is set, whatever else is set too.
bool CParam::IsMenuTypeContain(MenuType m) { return (m_type & m) == MenuTypes(m); }
bool CParam::IsDirMemu() { return m_type == MenuTypes(MT_DIRMENU); }
bool CParam::IsRetrue() { return m_type == MenuTypes(MT_RETURN); }
bool CParam::IsTop() { return m_type.testFlag(MT_TOP); }
bool CParam::IsDoubleLine() { return m_type.testFlag(MT_DOUBLELINE); }
// Kept as part of the class's interface; nothing in the program calls them.
bool CParam::IsMenu() { return m_type.testFlag(MT_MENU); }
bool CParam::IsTDF() { return m_type.testFlag(MT_TDF); }
bool CParam::IsMulFloat() { return m_type.testFlag(MT_FLOAT); }
void CParam::init() {}
void CParam::release() {}
bool CParam::IsNumber() { return false; }

// Binds the item to the field of its channel and row. Before the fields exist this does nothing.
int CParam::enter(int) {
    if (pLEParam) pLEParam->SetOwner(CH(), m_row, this);
    return 0;
}

int CParam::IntValue() {
    // Starts at 0, so a GetValue that leaves its argument alone yields 0.
    int v = 0;
    GetValue(v);
    return v;
}

double CParam::DoubleValue() {
    double v = 0;
    GetValue(v);
    return v;
}

void CParam::ShowTitle(QWidget* widget) { DrawTitle(widget, GetName(), 19); }

void CParam::DrawTitle(QWidget* widget, const char* text, int points) {
    QPainter p(widget);
    const QString title = QString::fromUtf8(text ? text : "");
    p.setFont(UiFont::Fitted(UiFont::Sized(widget->font(), points, 87), title, SoftKeyColumn::TitleRoom));
    p.setPen(QColor(RGB::rgb(Qt::white)));
    p.drawText(SoftKeyColumn::TitleBox, Qt::AlignCenter, title);
}

// An area of 0 or more is a cell number and wins over the item's own cell. A negative one names a
// part of the own cell, except for a directory, whose caption takes the whole cell.
void CParam::ShowName(QWidget* widget, int, QColor color, CParam::MenuArea area, QString text) {
    QRect rect;
    if (IsDir())
        rect = MenuRect(area >= 0 ? int(area) : m_cell, AREA_CELL, 50);
    else if (area < 0)
        rect = MenuRect(m_cell, area, 50);
    else
        rect = MenuRect(int(area), AREA_CELL, 50);
    // An empty text stands for the item's own name.
    const QString caption = text.isEmpty() ? QString::fromUtf8(GetName()) : text;
    QPainter p(widget);
    p.setFont(CaptionFont(widget->font(), caption));
    p.setPen(RGB::rgb(color));
    p.drawText(rect, Qt::AlignCenter, caption);
}

QFont CParam::CaptionFont(const QFont& window, const QString& caption) {
    return UiFont::Fitted(window, caption, SoftKeyColumn::CaptionRoom);
}

void CParam::ShowPage(QWidget*) {}
void CParam::ShowSubMenu(QWidget*, int, QColor) {}

bool CParam::ShowMenu(QWidget* widget, int n, QColor color) {
    ShowTitle(widget);
    ShowPage(widget);
    ShowSubMenu(widget, n, color);
    return true;
}

// A negative row keeps the present one, so the cell can change without moving the value field.
void CParam::SetID(int cell, int row) {
    m_cell = cell;
    if (row >= 0) m_row = row;
}

int CParam::ShowParam(QPainter* painter, QRect& rect, int flags, const char*) {
    const int align = (flags & 0x10000) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
    painter->drawText(rect, align, GetParamStr());
    return 0;
}

const char* CParam::GetName() { return m_text ? *m_text->name : CLan::EmptyText; }
const char** CParam::GetpName() { return m_text ? m_text->name : nullptr; }
const char* CParam::GetAlias() { return m_text ? *m_text->alias : CLan::EmptyText; }
const char* CParam::GetHelp() { return m_text ? *m_text->help : CLan::EmptyText; }
CParam* CParam::operator[](int) { return this; }
int CParam::Size() { return 0; }

// Without a selection setting the answer is 0. Otherwise reading can also write, as a stored value
// outside the list is reset.
int CParam::Sel() {
    return m_sel ? CheckedSel(Size()) : 0;
}

void CParam::DrawIndicator(QPaintDevice*) {}

void CParam::Sel(int i) {
    // An index at or past Size() is ignored and the old selection stays. With the Size() of 0
    // given here, no index above -1 is stored.
    if (m_sel && i < Size()) *m_sel = i;
}

void CParam::LoadArbData() {}
CParam* CParam::GetMember(int) { return this; }

// Opens this menu or closes it towards its parent. True is returned only when opening made it the
// active menu; a refused lock, reopening the active menu and closing all give false.
bool CParam::OpenSub(bool open) {
    CMenuLock lock("CParam::OpenSub");
    if (!lock.Locked()) return false;
    bool switched = false;
    if (open) {
        // A menu that is already active skips the switch and just runs init again. Switching
        // anyway would make it its own parent and lose the way back.
        if (!IsOpenMenu(nullptr)) {
            CParam* previous = MenuRegistry::ActiveMenu();
            // The old menu is released while it is still the active one, and the new one is
            // initialised after it has become active and the focus is set.
            if (previous) previous->release();
            m_parent = previous;
            MenuRegistry::SetActiveMenu(this);
            MenuRegistry::SetTopCh(CH());
            SetFocusObj(GetMember(-1));
            switched = true;
        }
        init();
        return switched;
    }
    release();
    // A top menu, or one without another menu to return to, stays active after release, and the
    // init below then runs on it again.
    if (m_parent != this && m_parent && !IsTop()) {
        MenuRegistry::SetActiveMenu(m_parent);
        MenuRegistry::SetTopCh(m_parent->CH());
        SetFocusObj(m_parent);
    }
    if (CParam* active = MenuRegistry::ActiveMenu()) active->init();
    return false;
}

// Null asks about this item itself. With no active menu the answer is false.
bool CParam::IsOpenMenu(CParam* p) {
    CParam* active = MenuRegistry::ActiveMenu();
    if (!active) return false;
    return active == (p ? p : this);
}

// Kept as part of the class's interface; nothing in the program calls it.
bool CParam::IsSelectIndex(int i) { return Sel() == i; }
bool CParam::IsFocus(CParam* p) { return p == ActiveParam; }

void CParam::SetFocusObj(CParam* p) {
    // The item losing the focus has its data set inactive. The new one's data is not activated
    // here, and null clears the focus.
    if (ActiveParam)
        if (CData* data = ActiveParam->GetData()) data->SetActive(false);
    ActiveParam = p;
}

double CParam::GetLoad() { return MenuRegistry::Core()->GetLoad(CH()); }

void CParam::SetLoad(double ohm) { MenuRegistry::Core()->SetLoad(CH(), ohm); }

char CParam::Separator() { return HWinfo.Separator != 0 ? ' ' : ','; }

// Removes characters around the middle, testing the width after each. If four letters fit,
// "ABCDEFG" loses D, C and E in turn to become "ABFG", and the star goes in at 2, giving "AB*FG".
// A text that fits from the start is returned without a star.
QString CParam::DelStrMid(QString text, QFont font, int width) {
    const QFontMetrics fm(font);
    auto fits = [&] { return fm.horizontalAdvance(text) <= width; };
    if (fits()) return text;
    int pos = 0;
    for (;;) {
        pos = text.length() / 2;
        if (fits() || text.isEmpty()) break;
        text.remove(pos, 1);
        if (fits()) break;
        if (--pos < 0 || text.isEmpty()) {
            pos = 0;
            break;
        }
        text.remove(pos, 1);
    }
    return text.insert(pos, '*');
}

// Cells wrap round the column and the sign is dropped, so the default cell of -1 lands on cell 1
// if there are at least two. The percentage is the upper part's share: at 50 and a cell height of
// 60, the lower part starts 30 down and is 30 high. AREA_CELL ignores it.
QRect CParam::MenuRect(int cell, CParam::MenuArea area, int percent) {
    using namespace SoftKeyColumn;
    const int k = std::abs(cell) % SOFT_KEY_COUNT;
    int y = CellTop + CellHeight * k;
    int h = CellHeight;
    if (area == AREA_LOWER) {
        y += percent * CellHeight / 100;
        h = int((1 - percent / 100.0) * CellHeight);
    } else if (area != AREA_CELL) {
        h = percent * CellHeight / 100;
    }
    return QRect(X, y, Width, h);
}

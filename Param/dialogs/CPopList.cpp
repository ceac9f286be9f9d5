/*
 * Shows a column of choices next to a soft-key cell and returns the row the user ends on. The
 * constructors collect the entries to show, then Start composes the background for that many rows
 * and sets the first highlight. Run lends the key filter of the host window to Operation while the
 * modal loop runs; Operation changes CurSel and closes the list, and painting follows CurSel.
 * Indexes count shown entries only: with the second of three entries hidden, the third one is
 * index 1.
 */
#include "Param/dialogs/CPopList.h"

#include "Param/menu/KBD_KEY.h"
#include "Param/screen/BoardPicture.h"
#include "Param/menu/CMenuLock.h"
#include "Param/items/CMyStr.h"
#include "Param/items/CParam.h"
#include "Param/items/CParamStr.h"
#include "Param/screen/RGB.h"
#include "Param/menu/CHostWindow.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>

namespace {

constexpr int HeadHeight = 26;  // rows 0-25 of a one-row picture
constexpr int RowHeight = 18;   // one entry row: picture rows 26-43
// Lowest y a list may reach when it opens downward; beyond it the list opens upward.
constexpr int BottomLimit = 470;
const char* const ListPicture = "/home/images/PopList.png";
const char* const ListMask = "/home/images/PopListMask.png";
// The pictures with Down in their file names serve the list that opens upward.
const char* const ListPictureUp = "/home/images/PopListDown.png";
const char* const ListMaskUp = "/home/images/PopListMaskDown.png";
const char* const SelectionBar = "/home/images/PopSel.png";


}  // namespace

CPopList::CPopList(QWidget* parent, int index, int cell, QVector<CMyStr*>& entries) : QDialog(parent) {
    for (CMyStr* e : entries)
        if (e && !e->ishide()) m_items.append(e);
    Start(index, cell);
}

CPopList::CPopList(QWidget* parent, int index, int cell, QVector<CParam*>& children) : QDialog(parent) {
    // The entries are made here from the names of the children, so the destructor must delete
    // them; those of the other constructor belong to the caller.
    m_ownsEntries = true;
    for (CParam* child : children)
        if (child && !child->IsNuLL() && !child->IsRetrue()) m_items.append(new CMyStr(child->GetpName(), m_items.size(), false));
    Start(index, cell);
}

CPopList::~CPopList() {
    if (m_ownsEntries) qDeleteAll(m_items);
}

// An opening index outside the shown entries starts the bar on the first
// one, so every step stays inside the list; a cancel still gives that index
// back, so the caller can tell it from a pick of the first entry.
void CPopList::Start(int index, int cell) {
    setFont(QFont("arial"));
    // Operation compares soft-key codes with this number, so it is folded into the range of the
    // soft keys; the sign of the cell is dropped.
    m_cell = std::abs(cell) % SOFT_KEY_COUNT;
    SetBackGroundPic(m_items.size(), m_cell);
    OrgSel = index;
    CurSel = index < 0 || index >= m_items.size() ? 0 : index;
}

// Places the list with its right edge at the soft-key column and its top at the middle of the
// cell. With a mask 50 pixels high, three rows need 50 + 54 - 18 = 86; from y 400 that would end
// at 486, past 470, so the list opens upward and starts at 314. Place and height are measured on
// the downward mask, so both picture sets must have the same size.
void CPopList::SetBackGroundPic(int n, int cell) {
    // An empty list still shows its head and one empty row.
    n = n < 1 ? 1 : n;
    QPixmap picture = BoardPicture(ListPicture);
    QPixmap mask = BoardPicture(ListMask);
    const QRect lower = CParam::MenuRect(cell, CParam::AREA_LOWER, 50);
    const QPoint anchor(SoftKeyColumn::X - mask.width(), lower.y() + lower.height() / 2);
    const int height = mask.height() + RowHeight * n - RowHeight;
    const bool upward = anchor.y() + height > BottomLimit;
    if (upward) {
        picture = BoardPicture(ListPictureUp);
        mask = BoardPicture(ListMaskUp);
    }
    QPixmap background, shape;
    CreatBackGroundPic(picture, background, n);
    CreatBackGroundPic(mask, shape, n);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Window, QBrush(background));
    setPalette(palette);
    if (!shape.isNull()) setMask(QBitmap(shape));
    resize(background.size());
    // With no window type in the flags the dialog becomes a child of its parent, so move takes the
    // parent's coordinates. Changing the flags also hides the widget, hence the show at the end.
    setWindowFlags(Qt::FramelessWindowHint);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet("color:rgb(255,255,255);font-size:12px;");
    // A long list opening upward stops at the top of the screen.
    move(anchor.x(), upward ? std::max(0, anchor.y() - height) : anchor.y());
    show();
}

// Stretches a one-row picture to n rows by repeating its entry row. For a source 50 high and n = 3
// the result is 86 high: the head fills 0-25, copies of the row start at 26 and 44, and the last
// row with the foot fills 62-85.
void CPopList::CreatBackGroundPic(QPixmap& source, QPixmap& result, int n) {
    const int w = source.width(), h = source.height();
    // A missing picture, or one with nothing below its entry row, is used unstretched.
    if (source.isNull() || h <= HeadHeight + RowHeight) {
        result = source;
        return;
    }
    result = QPixmap(w, h + RowHeight * n - RowHeight);
    // A new pixmap has undefined content, which would show through transparent parts of the
    // source.
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.drawPixmap(0, 0, source, 0, 0, w, HeadHeight);
    for (int i = 1; i < n; ++i) p.drawPixmap(0, HeadHeight + RowHeight * (i - 1), source, 0, HeadHeight, w, RowHeight);
    p.drawPixmap(0, HeadHeight + RowHeight * (n - 1), source, 0, HeadHeight, w, h - HeadHeight);
}

void CPopList::paintEvent(QPaintEvent*) {
    // The bar goes first: the texts are drawn over it, and DispItem takes the size of its text
    // rectangles from the m_barSize stored here.
    SetSelect(CurSel);
    DispItem();
}

void CPopList::SetSelect(int row) {
    const QPixmap bar = BoardPicture(SelectionBar);
    QPainter p(this);
    p.drawPixmap(6, 27 + RowHeight * row, bar);
    m_barSize = bar.size();
}

void CPopList::DispItem() {
    static const char* const ListIndex[PrefixCount] = {"0:", "1:", "2:", "3:", "4:", "5:",
                                                       "6:", "7:", "8:", "9:", ".:", "+:"};
    QPainter p(this);
    p.setPen(RGB::rgb(Qt::white));
    for (int i = 0; i < m_items.size(); ++i) {
        const QString prefix = i < PrefixCount ? QString(ListIndex[i]) : QString();
        p.drawText(QRect(6, HeadHeight + RowHeight * i, m_barSize.width(), m_barSize.height()),
                   Qt::AlignLeft | Qt::AlignBottom, prefix + QString::fromUtf8(m_items[i]->getstr()));
    }
}

// Steps wrap inside the list; an empty list has nothing to step to.
void CPopList::Step(int by) {
    const int count = m_items.size();
    if (count == 0) return;
    // The remainder of a negative number is negative in C++, so count is added: with 5 rows, a
    // step of -1 from row 0 gives (-1 + 5) % 5 = 4.
    CurSel = ((CurSel + by) % count + count) % count;
}

RUN_INFO CPopList::Operation(int, KBD_KEY key) {
    const int count = m_items.size();
    // The soft key that belongs to the list's cell steps down one row; any other soft key cancels.
    if (IsSoftKey(key) && key == m_cell) {
        Step(1);
    } else if (IsSoftKey(key)) {
        CurSel = OrgSel;
        close();
    } else if (key >= KEY_0 && key <= KEY_SIGN) {
        // A key for a row the list does not have is taken but changes nothing, such as 7 in a list
        // of five.
        if (key - KEY_0 < count) {
            CurSel = key - KEY_0;
            close();
        }
    } else if (key == KEY_OK) {
        close();
    } else if (key == KEY_KNOB_UP) {
        Step(-1);
    } else if (key == KEY_KNOB_DOWN) {
        Step(1);
    } else {
        // Any key not handled above cancels like a foreign soft key.
        CurSel = OrgSel;
        close();
    }
    update();
    return RUN_OK;
}

int CPopList::Run() {
    CHostWindow* ui = qobject_cast<CHostWindow*>(parentWidget());
    // Without a host window as parent, or when forbidden, no loop runs and the starting row is
    // returned at once.
    if (!ui || CMenuLock::Forbidden("CPopList::Run")) return CurSel;
    const auto keyBefore = ui->KeyFilter;
    ui->KeyFilter = [this](int ch, KBD_KEY key) { return Operation(ch, key); };
    ui->update();
    exec();
    // The filter holds a pointer to this list, so it must not outlive it.
    ui->KeyFilter = keyBefore;
    return CurSel;
}

int CPopList::Open(QWidget* parent, int index, int cell, QVector<CMyStr*>& entries) {
    // The list lives only for this call and does not own the entries, which must stay alive until
    // it returns.
    CPopList list(parent, index, cell, entries);
    return list.Run();
}

/*
 * Builds the root screen of the set-up menus and paints it. The constructor creates the submenus,
 * enters them as children and collects the items of some of them in three columns, which are only
 * lists of borrowed pointers for drawing. Keys go to CGroupParam, and each one ends in a repaint.
 * A paint refreshes the IP text, then draws the background, the columns or the LAN page, and the
 * information block, each with a painter of its own.
 */
#include "shell/menus/CUtility.h"

#include "Param/screen/BoardPicture.h"
#include "Param/menu/CFileBrowse.h"
#include "Param/dialogs/CMessageBox.h"
#include "Param/items/CParamStr.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiRes.h"
#include "Param/texts/TextSlots.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "functions/channel/CChCongfig.h"
#include "functions/user/CUserSetDir.h"
#include "remote/pclink/CNetServer.h"
#include "shell/menus/CIOSeting.h"
#include "shell/menus/CLanConfig.h"
#include "shell/menus/CSys.h"
#include "shell/menus/SYSInfo.h"
#include "Param/fields/MyLineEdit.h"
#include "Param/screen/UiFont.h"

#include <QPainter>
#include <cstring>
#include <initializer_list>

namespace {

constexpr const char* kBackground = "/home/images/Utility.png";
constexpr const char* kRowNormal = "/home/images/ParamNor.png";
constexpr const char* kRowSelected = "/home/images/ParamSel.png";
constexpr const char* kLanPage = "/home/images/LAN.png";
constexpr const char* kLanRowNormal = "/home/images/ParamNormal.png";
constexpr const char* kLanRowSelected = "/home/images/ParamSelected.png";

// Rows: 29 px apart from y = 80, a gap of 40 px after the sixth.
constexpr int kRowsTop = 80, kRowStep = 29, kPageGap = 40, kRowsPerPage = 6;
constexpr int kBoxLeft = 10, kAliasLeft = 15, kValueLeft = 130, kIpValueLeft = 80;
constexpr int kFocused = 0x10001, kUnfocused = 0x10000;
constexpr QPoint kLanPageAt(226, 45);
constexpr int kLanPoints = 18, kLanWeight = 50;
// The information block is as wide as the LAN page above it; its frame is
// one pixel wide.
constexpr int kInfoX = kLanPageAt.x(), kInfoY = 262, kInfoW = 437, kInfoH = 29;
// The room for text is the block's width less the one-pixel frame and the gap on both sides.
constexpr int kInfoRoom = kInfoW - 2 * (1 + UiFont::kFrameGap);
constexpr int kDateMessageMs = 5000;
// The software version shown while the system information names none.
constexpr const char* kFixedVersion = "V1.11.0039";

constexpr int kCh1Text = 136, kCh2Text = 137, kLanText = 138, kSysText = 139, kIoText = 140, kCopyText = 142,
              kIpText = 166;

// The IP row's one choice shows the IP text buffer; the row is never chosen.
const char* pIpstr = "";
// The index handed to the IP row; with a single choice, 0 is the only valid one.
int temp = 0;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Rows count from 0: row 5 stands at 80 + 145 = 225, row 6 at 80 + 174 + 40 = 294.
int RowTop(int row) { return kRowsTop + kRowStep * row + (row >= kRowsPerPage ? kPageGap : 0); }

QRect MovedTo(QRect rect, int left) {
    rect.moveLeft(left);
    return rect;
}

// The two fields of a row; none where a row has no field.
struct RowFields {
    const QPixmap* normal;
    const QPixmap* selected;
};

// One row of a column or of the LAN page: a named item on its field with
// its alias on the left and its value drawn by itself; an item without a
// name is its alias alone, centred.
void DrawRow(QPainter& p, CParam* item, const QRect& box, RowFields fields, int valueLeft, int left) {
    const QString alias = Utf8(item->GetAlias());
    if (!*item->GetName()) {
        p.drawText(box, Qt::AlignCenter, alias);
        return;
    }
    const bool focused = item == CParam::ActiveParam;
    if (fields.normal) p.drawPixmap(box.topLeft(), focused ? *fields.selected : *fields.normal);
    // The value's rectangle keeps the size of the field and is only shifted, so it reaches past
    // the field's right edge by the same distance.
    QRect value = MovedTo(box, valueLeft);
    // Whatever the item sets on the painter is undone before the label is drawn.
    p.save();
    item->ShowParam(&p, value, focused ? kFocused : kUnfocused, nullptr);
    p.restore();
    QRect name = box;
    // setLeft moves the left edge alone, so the label's rectangle still ends where the field does.
    name.setLeft(left + kAliasLeft);
    // A label too wide for the room before its value is condensed, so a gap stays.
    p.save();
    p.setFont(UiFont::Fitted(p.font(), alias, valueLeft - name.left() - MyLineEdit::kLabelGap));
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, alias);
    p.restore();
}

}  // namespace

CUtility::CUtility(QWidget* parent, CH_Num ch, const _MenuTEXT* text, int* selection)
    : CGroupParam(ch, text, selection), QWidget(parent, Qt::FramelessWindowHint) {
    InitSYSInfo();
    m_ch1 = new CChCongfig(ch, CH1, MenuText(kCh1Text), nullptr);
    m_ch2 = new CChCongfig(ch, CH2, MenuText(kCh2Text), nullptr);
    m_sys = new CSys(ch, MenuText(kSysText), nullptr);
    m_io = new CIOSeting(ch, MenuText(kIoText), nullptr);
    m_userSet = CUserSetDir::Build(this);
    m_lan = new CLanConfig(ch, MenuText(kLanText), nullptr);
    m_copy = new CParamStr(ch, MenuText(kCopyText), HWinfo.CopyMode, 3, ShortText(114), ShortText(115), ShortText(116));
    // Each submenu is told its parent because an entry such as CSys passes ParentMenu to
    // KeepScreen to keep this screen shown.
    for (CDirectory* menu : std::initializer_list<CDirectory*>{m_ch1, m_ch2, m_sys, m_io, m_userSet, m_lan}) {
        Add(menu, -1);
        menu->SetParentMenu(this);
    }
    Add(m_copy, -1);

    std::memset(m_ip, 0, sizeof m_ip);
    qstrncpy(m_ip, CNetServer::getIP().toLatin1().constData(), sizeof m_ip);
    // The row's text is reached through pIpstr, which points into m_ip. paintEvent rewrites that
    // buffer in place, so a new address needs no new item.
    pIpstr = m_ip;
    // This row is not passed to Add: it is a line of the first column, not an entry of the menu,
    // and the destructor frees it by itself.
    m_ipRow = new CParamStr(ch, MenuText(kIpText), temp, 1, &pIpstr);

    AppendRow(m_columns[0], *m_ch1);
    AppendRow(m_columns[0], *m_io);
    // The IP row must stay last in its column, since DisplayRow leaves it out while the LAN menu
    // is open and the rows after it would move up.
    m_columns[0] << m_copy << m_ipRow;
    AppendRow(m_columns[1], *m_ch2);
    AppendRow(m_columns[2], *m_sys);

    if (parent) setFont(parent->font());
    setStyleSheet("font-size:18px;");
    // The screen is as large as its background picture; DisplayRow divides this width into three
    // columns.
    setFixedSize(BoardPicture(kBackground).size());
    move(GetImgLocation(UiRes[0].img[UI_TAB], 0, 0) + QPoint(1, 0));
    hide();
}

// Each part as its builder holds it: the channel pages, System and IO
// Setting free their own items, the binding entry is a plain tree, and the
// LAN menu lists only some of the five editors it made.
CUtility::~CUtility() {
    // The list is emptied first, so it holds no pointers to deleted menus when the base class is
    // destroyed.
    m_children.clear();
    delete m_ch1;
    delete m_ch2;
    delete m_sys;
    delete m_io;
    m_userSet->DeleteChildren();
    delete m_userSet;
    // The editors are deleted through Items, which also covers those the menu doesn't list. Its
    // child list is then cleared, so that no freed editor is left in it when the menu itself goes.
    for (CParam* item : m_lan->Items()) delete item;
    m_lan->Children().clear();
    delete m_lan;
    delete m_copy;
    delete m_ipRow;
    // Reset only while it still points into this object; a CUtility built later may have taken it
    // over.
    if (pIpstr == m_ip) pIpstr = "";
}

CParam* CUtility::IpRow() const { return m_ipRow; }

void CUtility::init() { show(); }

void CUtility::release() { hide(); }

RUN_INFO CUtility::Execute() { return RUN_OK; }

RUN_INFO CUtility::Onkey(KBD_KEY key, int) {
    const RUN_INFO result = CGroupParam::Onkey(key, 1);
    const char* date = CSetParam::SoftAndLogicDate(nullptr);
    // An empty text means there is no date to show, and the message line is left alone.
    if (date[0]) CMessageBox::SetTopMsg(QString::fromLatin1(date), kDateMessageMs);
    update();
    return result;
}

// A null parent is ignored. The cast goes from CParam across to QWidget, two separate bases of
// CUtility, which needs dynamic_cast; a parent that is no widget gets its init and no repaint.
void CUtility::KeepScreen(CParam* utility) {
    if (!utility) return;
    utility->init();
    if (auto* screen = dynamic_cast<QWidget*>(utility)) screen->update();
}

// Keeps the order of the menu and appends to what the column already holds. The menu goes on
// owning the items.
void CUtility::AppendRow(QVector<CParam*>& column, CParam& menu) {
    for (int i = 0; i < menu.Size(); ++i) {
        CParam* item = menu[i];
        if (!item->IsNuLL() && !item->IsRetrue()) column.append(item);
    }
}

QString CUtility::GetDateNum() { return DateNum(QString::fromLatin1(CSetParam::GetSoftDate())); }

QString CUtility::DateNum(const QString& compilerDate) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov"};
    // December is not in the table but is the default, so text that starts with no listed month,
    // even an empty one, also gives 12.
    int month = 12;
    for (int i = 0; i < int(sizeof kMonths / sizeof kMonths[0]); ++i)
        if (compilerDate.startsWith(kMonths[i])) {
            month = i + 1;
            break;
        }
    // The month is padded to two digits; the day is the two characters at positions 4 and 5, after
    // "Sep ".
    return QString("%1").arg(month, 2, 10, QChar('0')) + compilerDate.mid(4, 2);
}

QStringList CUtility::InfoLines() {
    auto entry = [](int i) { return QString::fromLocal8Bit(SYSInfo[i]); };
    // "RV" in the second entry selects the versions built from the entries and dates. Without it
    // the software line shows kFixedVersion and the logic line the version read by CSetParam.
    const bool released = std::strstr(SYSInfo[1], "RV") != nullptr;
    return {
        entry(0) + " SN:" + QString::fromLocal8Bit(CSysParam::GetSN()),
        Utf8(*ShortText(TXT_SOFTWARE_VERSION)) + (released ? entry(1) + "." + GetDateNum() : QString(kFixedVersion)),
        Utf8(*ShortText(TXT_LOGIC_VERSION)) +
            (released ? entry(2) + "." + CSetParam::ReadLogicDate() : QString(CSetParam::ReadLogicVer())),
        Utf8(*ShortText(TXT_HARDWARE_VERSION)) + entry(2),
        entry(3),
    };
}

void CUtility::DisplayRow(QVector<CParam*>& column, int n) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(QColor(RGB::rgb(Qt::white)));
    const QPixmap& normal = BoardPicture(kRowNormal);
    const QPixmap& selected = BoardPicture(kRowSelected);
    // With a width of 660 the columns would start at 0, 220 and 440.
    const int left = n * width() / 3;
    const bool lanOpen = IsOpenMenu(m_lan);
    int row = 0;
    for (CParam* item : column) {
        if (item == m_ipRow && lanOpen) continue;
        // In the third column the rows after the sixth, those below the gap, have no field behind
        // them.
        const bool backed = n != 2 || row < kRowsPerPage;
        const RowFields fields = backed ? RowFields{&normal, &selected} : RowFields{nullptr, nullptr};
        // The address starts 50 px further left than other values, which also leaves its label
        // less room.
        const int valueLeft = left + (n == 0 && item == m_ipRow ? kIpValueLeft : kValueLeft);
        DrawRow(p, item, QRect(QPoint(left + kBoxLeft, RowTop(row)), normal.size()), fields, valueLeft, left);
        // Counts drawn rows only, so a skipped item leaves no hole.
        ++row;
    }
}

void CUtility::DisplayLanPage() {
    QPainter p(this);
    const QPixmap& page = BoardPicture(kLanPage);
    const QPixmap& normal = BoardPicture(kLanRowNormal);
    const QPixmap& selected = BoardPicture(kLanRowSelected);
    p.drawPixmap(kLanPageAt, page);
    p.setFont(UiFont::Sized(font(), kLanPoints, kLanWeight));
    p.setPen(QColor(RGB::rgb(Qt::white)));
    // x0 serves as the left edge of a column, so DrawRow's offsets hold here too. On a page 437 px
    // wide a field of 217 px gives 226 + 110 = 336, with the field itself at 346.
    const int x0 = kLanPageAt.x() + (page.width() - normal.width()) / 2;
    for (int row = 0; row < m_lan->Size(); ++row) {
        CParam* item = (*m_lan)[row];
        const RowFields fields = row < kRowsPerPage ? RowFields{&normal, &selected} : RowFields{nullptr, nullptr};
        DrawRow(p, item, QRect(QPoint(x0 + kBoxLeft, RowTop(row)), normal.size()), fields, x0 + kValueLeft, x0);
    }
}

QRect CUtility::LanPage() { return QRect(kLanPageAt, BoardPicture(kLanPage).size()); }

QRect CUtility::InfoLine(int line) { return QRect(kInfoX, kInfoY + kInfoH * line, kInfoW, kInfoH); }

void CUtility::DrawInfoLine(QPainter& p, const QFont& screen, int line, const QString& text) {
    const QFont font = UiFont::Fitted(screen, text, kInfoRoom);
    p.setFont(font);
    // Centred gets the same fitted font the text is drawn in, or the measured place would not
    // match. The rectangle already stands in position, hence the left alignment.
    p.drawText(UiFont::Centred(InfoLine(line), font, text), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void CUtility::DisplayInfo() {
    // While the file browser is visible the block is not drawn.
    if (CFileBrowse::FileWin && CFileBrowse::FileWin->isVisible()) return;
    QPainter p(this);
    p.setPen(QColor(RGB::rgb(Qt::white)));
    const QStringList lines = InfoLines();
    // Each line is fitted from the screen's font, not the painter's current one, so the condensing
    // of one line doesn't carry over to the next.
    for (int i = 0; i < lines.size(); ++i) DrawInfoLine(p, font(), i, lines[i]);
}

void CUtility::paintEvent(QPaintEvent*) {
    qstrncpy(m_ip, CNetServer::getIP().toLatin1().constData(), sizeof m_ip);
    {
        // The braces end this painter before DisplayRow opens its own, as Qt allows one active
        // painter on a widget at a time.
        QPainter p(this);
        p.drawPixmap(0, 0, BoardPicture(kBackground));
    }
    DisplayRow(m_columns[0], 0);
    if (IsOpenMenu(m_lan)) {
        DisplayLanPage();
    } else {
        DisplayRow(m_columns[1], 1);
        DisplayRow(m_columns[2], 2);
    }
    DisplayInfo();
}

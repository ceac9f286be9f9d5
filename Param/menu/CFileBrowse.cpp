/*
 * Lets the user pick a file from a folder and hands it back through a caller's QFileInfo. The
 * window, file list and layout are static, so all browsers share them and the last one to list or
 * draw decides their content. init builds the window, lists the folder and paints; the knob moves
 * the selection and repaints; OK goes through Take, which stores the entry and closes back to the
 * parent item.
 */
#include "Param/menu/CFileBrowse.h"

#include "Param/menu/RunInfo.h"
#include "Param/screen/BoardPicture.h"
#include "Param/dialogs/CMessageBox.h"
#include "Param/menu/CMyFileList.h"
#include "Param/screen/RGB.h"
#include "Param/menu/MenuCore.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/menu/CHostWindow.h"
#include "Param/screen/UiFont.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

// A QPointer turns null when the main window destroys its child, so init then builds a new one.
QPointer<QWidget> CFileBrowse::FileWin;
QList<QFileInfo> CFileBrowse::FileList;
QRect CFileBrowse::WinArea;
int CFileBrowse::RadioPosX = 0;
int CFileBrowse::FilePosX = 0;
int CFileBrowse::FileIndexPos = 0;
// Can be replaced; an empty function makes Take skip the check.
std::function<bool(const QFileInfo&)> CFileBrowse::CheckArb = [](const QFileInfo& file) {
    return MenuRegistry::Core()->CheckArb(file);
};

namespace {
constexpr int RowPitch = 25;
constexpr int FirstBaseline = 20;
constexpr int FooterRoom = 22;
}  // namespace

CFileBrowse::CFileBrowse(CParam* ret, CH_Num ch, const _MenuTEXT* text, QString& folder, QString filter,
                         QFileInfo& result)
    : CParamLabel(ch, text, 0), FileDir(&folder), ResultInfo(&result), NameFilter(filter) {
    SetParent(ret);
}

CFileBrowse::CFileBrowse(CParam* ret, CH_Num ch, const _MenuTEXT* text, const char* folder, QString filter,
                         QFileInfo& result)
    : CParamLabel(ch, text, 0), m_ownDir(QString::fromUtf8(folder ? folder : "")), FileDir(&m_ownDir),
      ResultInfo(&result), NameFilter(filter) {
    SetParent(ret);
}

CFileBrowse::~CFileBrowse() {}

void CFileBrowse::SetWinArea(int x, int y, int width, int height) { WinArea = QRect(x, y, width, height); }

void CFileBrowse::SetFileShowPos(int radioX, int fileX, int indexX) {
    RadioPosX = radioX;
    FilePosX = fileX;
    FileIndexPos = indexX;
}

// A window lower than one row still shows (and pages by) one row.
int CFileBrowse::RowsPerPage(int height) {
    // A height of 272 gives (272 - 22) / 25 = 10 rows.
    const int rows = (height - FooterRoom) / RowPitch;
    return rows < 1 ? 1 : rows;
}

bool CFileBrowse::IsNuLL() {
    const bool empty = FileDir->isEmpty();
    // The query also updates the item type, so a folder name that is emptied or filled later takes
    // effect at the next call.
    m_type = empty ? MenuTypes(MT_NULL) : MenuTypes(MT_ITEM);
    return empty;
}

void CFileBrowse::List(int depth, QFlags<QDir::Filter> filters) {
    FileList.clear();
    CMyFileList(*FileDir, NameFilter, FileList, depth, filters);
}

void CFileBrowse::init() {
    if (!FileWin) {
        FileWin = new QWidget(MenuRegistry::MainUI(), Qt::FramelessWindowHint);
        FileWin->setWindowOpacity(0.7);
        FileWin->setAutoFillBackground(true);
        FileWin->setBackgroundRole(QPalette::Window);
        FileWin->setFocusPolicy(Qt::NoFocus);
    }
    // At least one pixel, because a pixmap of zero size is null and cannot be filled.
    QPixmap black(WinArea.size().expandedTo(QSize(1, 1)));
    black.fill(QColor(RGB::rgb(Qt::black)));
    QPalette palette = FileWin->palette();
    palette.setBrush(QPalette::Window, QBrush(black));
    FileWin->setPalette(palette);
    FileWin->resize(WinArea.size());
    FileWin->move(WinArea.topLeft());
    show();
    List(1, QDir::Files | QDir::AllDirs);
    ShowFile();
}

void CFileBrowse::show() {
    if (!FileWin) return;
    FileWin->show();
    FileWin->update();
}

void CFileBrowse::release() {
    if (FileWin) FileWin->hide();
}

void CFileBrowse::Redraw() {
    // An existing window keeps the current list; only a rebuild through init lists the folder
    // again.
    if (FileWin)
        show();
    else
        init();
    ShowFile();
}

void CFileBrowse::Close() {
    if (ReturnParam) ReturnParam->enter(1);
    if (FileWin) FileWin->hide();
}

void CFileBrowse::Take() {
    // Needs m_selIndex within FileList, which Onkey checks before calling.
    const QFileInfo entry = FileList[m_selIndex];
    if (NameFilter == "*.bsv") {
        // A rejected file leaves the caller's result untouched and the browser open for another
        // choice.
        if (CheckArb && !CheckArb(entry)) {
            CMessageBox box(TXT_MESSAGE, TXT_FILE_ERROR, true, RUN_INFO_PROMPT_MS, "", "");
            Redraw();
            return;
        }
        *ResultInfo = entry;
        // The result is already stored at this point, so the loader can read it.
        if (ReturnParam) ReturnParam->LoadArbData();
        Close();
        return;
    }
    *ResultInfo = entry;
    Close();
}

RUN_INFO CFileBrowse::Onkey(KBD_KEY key, int) {
    switch (key) {
    case KEY_RIGHT:
        return RUN_NOT_HANDLED;
    case KEY_LEFT:
    case KEY_CLOSE:
        Close();
        break;
    case KEY_OK:
        // OK with a hidden window or no valid entry closes without touching the result.
        if (FileWin && FileWin->isVisible() && m_selIndex >= 0 && m_selIndex < FileList.size())
            Take();
        else
            Close();
        break;
    case KEY_KNOB_UP:
        if (m_selIndex > 0) --m_selIndex;
        Redraw();
        break;
    case KEY_KNOB_DOWN:
        // Stops at the last entry instead of wrapping. For an empty list the bound is -1, so index
        // 0 stays put.
        if (m_selIndex < FileList.size() - 1) ++m_selIndex;
        Redraw();
        break;
    default:
        // Any other key lists again, with plain files only and a depth of 3 where init uses 1.
        List(3, QDir::Files);
        Redraw();
        break;
    }
    return RUN_OK;
}

void CFileBrowse::paintEvent(QPaintEvent*) { ShowFile(); }

// Paints into a pixmap and makes it the window's background brush, so Qt can repaint the window
// without a paint handler of its own.
void CFileBrowse::ShowFile() {
    if (!FileWin) return;
    const QSize size = FileWin->size().expandedTo(QSize(1, 1));
    QPixmap canvas(size);
    canvas.fill(QColor(RGB::rgb(Qt::black)));
    QPainter p(&canvas);
    const QFont font = UiFont::Sized(FileWin->font(), 12, 50);
    p.setFont(font);
    p.setPen(QColor(RGB::rgb(Qt::white)));
    const int rows = RowsPerPage(size.height());
    // Integer division finds the page's first entry: index 23 with 10 rows gives 20.
    const int start = m_selIndex / rows * rows;
    const QPixmap sel = BoardPicture("/home/images/RadioSel.png");
    const QPixmap item = BoardPicture("/home/images/RadioItem.png");
    int baseline = FirstBaseline;
    for (int i = start; i < FileList.size() && i < start + rows; ++i) {
        p.drawText(FileIndexPos, baseline, QString::asprintf("[%2d]", i));
        // The name is cut to end 10 pixels before the index column, so FileIndexPos has to lie to
        // the right of FilePosX.
        p.drawText(FilePosX, baseline, CParam::DelStrMid(FileList[i].fileName(), font, FileIndexPos - FilePosX - 10));
        p.drawPixmap(RadioPosX, baseline - 13, i == m_selIndex ? sel : item);
        baseline += RowPitch;
    }
    const QPixmap footer = BoardPicture("/home/images/RadioPage.png");
    const QRect footerRect((size.width() - footer.width()) / 2, size.height() - footer.height(), footer.width(),
                           footer.height());
    p.drawPixmap(footerRect.topLeft(), footer);
    // The lower bound matters for an empty list with one row per page, where -1 / 1 + 1 would show
    // 0 pages.
    p.drawText(footerRect, Qt::AlignCenter,
               QString("%1/%2").arg(m_selIndex / rows + 1).arg(std::max(1, (FileList.size() - 1) / rows + 1)));
    // Painting has to finish before the pixmap is handed to the brush.
    p.end();
    QPalette palette = FileWin->palette();
    palette.setBrush(QPalette::Window, QBrush(canvas));
    FileWin->setPalette(palette);
}

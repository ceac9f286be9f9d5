// The main window's screen: background, status bar, paint, screenshots and
// the boot frame.
#include "shell/window/CSG.h"

#include "Param/menu/MenuRegistry.h"
#include "Param/screen/BoardPicture.h"
#include "Param/screen/CImgLocation.h"
#include "Param/texts/CLan.h"
#include "Param/dialogs/CMessageBox.h"
#include "Param/fields/CMyLineEdit.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiRes.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "core/record/StorePaths.h"
#include "platform/seams/Root.h"
#include "platform/seams/SafeFile.h"
#include "shell/keys/KeyMap.h"
#include "shell/window/PanelColours.h"
#include "shell/window/ScreenLayout.h"
#include "Param/screen/UiFont.h"

#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPalette>

namespace {

// Paths here are the board's own and go through Root::Path before Qt's file calls in this file
// touch them.
constexpr const char* kMainPicture = "/home/images/MainUI.png";
constexpr const char* kModelBitmap = "/home/images/ZKR7300B_24.bmp";
constexpr const char* kBootFrame = "/home/images/Loading.bmp";
constexpr const char* kDiskShots = "/DDS_CutScreen/";
constexpr int kLastShot = 999;
constexpr int kShotMessageMs = 2000;

// The model bitmap: 800 x 480, 24 bits per pixel, behind a 54-byte header.
constexpr int kBmpHeader = 54;
// 2400 bytes, already a multiple of four, so the rows of the bitmap carry no padding and can be
// copied back to back.
constexpr int kBmpRow = 800 * 3;
constexpr int kBmpRows = 480;

constexpr int kPanelFontPt = 12;
constexpr int kPanelFontWeight = 87;
constexpr int kPanelStretch = 32;  // rows added below the panel's middle

// Writes the state texts into the panel picture itself, in the panel's own coordinates, before
// MakeBackground places or stretches it. A null pixmap is left alone because a QPainter cannot
// open on one.
void PaintPanelTexts(QPixmap& panel, CH_Num ch, const QFont& windowFont) {
    if (panel.isNull()) return;
    QPainter p(&panel);
    p.setFont(UiFont::Sized(windowFont, kPanelFontPt, kPanelFontWeight));
    for (const PanelText& t : ChannelPanelTexts(ch)) {
        p.setPen(t.color);
        // A default QRect is empty, which is how ChannelPanelTexts marks a text placed by its
        // baseline.
        if (t.box.isEmpty())
            p.drawText(t.baseline, t.text);
        else
            p.drawText(t.box, Qt::AlignCenter, t.text);
    }
}

// Climbs the parent chain from w's parent, so a window does not count as inside itself. A dialog
// qualifies through its parent widget although it is a window of its own.
bool InsideWindow(const QWidget* w, const QWidget* window) {
    for (const QWidget* q = w->parentWidget(); q; q = q->parentWidget())
        if (q == window) return true;
    return false;
}

}  // namespace

// LastPaint is stamped on entry and again at the end, so a long paint does not leave it at the
// time the paint began.
void CSG::paintEvent(QPaintEvent*) {
    LastPaint = int64_t(clock_tick());
    ShowstatusBar();
    OnShow();
    LastPaint = int64_t(clock_tick());
}

void CSG::resizeEvent(QResizeEvent*) { update(); }

// Gathers the live state into a StatusBarState, lets LayoutStatusBar decide the pictures and
// positions, and only paints the result.
void CSG::ShowstatusBar() {
    StatusBarState s;
    s.usbDisk = !USBdev.isEmpty();
    s.lockType = LockType.load();
    s.blink = LanBlink != 0;
    s.lanCarrier = LanCarrier != 0;
    s.keyTimeLock = IsKeyTimeLock();
    s.extClockInput = HWinfo.RefClockSource != 0;
    // The && asks for the clock's validity only while the external input is chosen.
    s.extClockValid = s.extClockInput && CSetParam::GetInputClkValid();
    s.message = !TopMsg.isEmpty();
    const StatusBarLayout layout = LayoutStatusBar(s);
    QPainter p(this);
    for (const StatusIcon& icon : layout.icons) p.drawPixmap(icon.at, BoardPicture(icon.picture));
    if (s.message) {
        p.setPen(RGB::rgb(QColor(Qt::white)));
        p.drawText(layout.message, Qt::AlignLeft | Qt::AlignVCenter, TopMsg);
    }
}

void CSG::OnShow() {
    if (pLEParam) pLEParam->Show(MenuRegistry::TopCh());
    SysParam.DrawWave(CH1, this);
    SysParam.DrawWave(CH2, this);
    PaintSoftKeys(this);
}

// Composes the main picture and both channel panels into one pixmap, with ch's panel in its
// selected picture and the other in image2. Without refresh the previous background stays.
void CSG::MakeBackground(CH_Num ch, bool refresh) {
    if (!refresh) return;
    QPixmap background = BoardPicture(kMainPicture);
    if (!background.isNull()) {
        QPainter p(&background);
        for (CH_Num i : {CH1, CH2}) {
            const CImgLocation& tab = UiRes[i].img[UI_TAB];
            QPixmap panel = BoardPicture(i == ch ? tab.image : tab.image2);
            if (panel.isNull()) continue;
            PaintPanelTexts(panel, i, font());
            const QPoint at(tab.x0 + i * tab.dx, tab.y0);
            if (CSysParam::IsOpenCntDgt()) {
                p.drawPixmap(at, panel);
                continue;
            }
            // Stretched: the lower half starts 32 rows above the middle.
            const int w = panel.width(), half = panel.height() / 2;
            // For a panel 200 rows high, half is 100: source rows 0 to 99 go to the top, then rows
            // 68 to 199 follow from row 100 down. Rows 68 to 99 thus appear twice and the panel
            // grows to 232 rows. Each target is as large as its source, so nothing is scaled.
            p.drawPixmap(QRect(at.x(), at.y(), w, half), panel, QRect(0, 0, w, half));
            p.drawPixmap(QRect(at.x(), at.y() + half, w, half + kPanelStretch), panel,
                         QRect(0, half - kPanelStretch, w, half + kPanelStretch));
        }
    }
    // As the palette's Window brush the picture is filled in by Qt before paintEvent runs, so
    // paintEvent draws only what lies on top.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Window, QBrush(background));
    setPalette(palette);
}

// The asDrawn object has to live through every grab below: it holds off the swap made for PC
// displays, so the image has the program's own colour order on each platform and PrScreen can swap
// it once.
QImage CSG::ScreenImage() {
    const PanelColours::AsDrawn asDrawn;
    QPixmap shot = grab(QRect(0, 0, width(), height()));
    // Open dialogs are windows of their own: drawn over the window at their place.
    QPainter p(&shot);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || !InsideWindow(w, this)) continue;
        // Through global coordinates into the window's: with the window at (100, 50) and a dialog
        // at (300, 200), it is drawn at (200, 150).
        const QPoint at = mapFromGlobal(w->mapToGlobal(QPoint(0, 0)));
        const QRegion mask = w->mask();
        // Set for each dialog anew, or the clip of a masked one would also cut the next. The mask
        // is in the dialog's coordinates and is moved along with it.
        p.setClipping(!mask.isEmpty());
        if (!mask.isEmpty()) p.setClipRegion(mask.translated(at));
        p.drawPixmap(at, w->grab());
    }
    p.end();
    return shot.toImage();
}

// Saves the screen as a PNG on the USB disk if there is one, else in the user store. The picture
// is encoded in memory first, so a failed encoding writes no file.
void CSG::PrScreen() {
    const bool internal = USBdev.isEmpty();
    const QString dir = internal ? QString(StorePaths::UserStore) + "/" : USBdev + kDiskShots;
    const QString hostDir = Root::Path(dir);
    if (!QFileInfo(hostDir).isDir()) {
        qDebug() << "not exists" << dir;
        if (QDir().mkpath(hostDir)) qDebug() << "creat dir:" << dir;
    }
    QString name;
    // Takes the first free number, gaps included: with 001 and 003 present it picks 002. If all
    // 999 are taken, name is left at CutScreen999.png.
    for (int n = 1; n <= kLastShot; ++n) {
        name = QString::asprintf("CutScreen%03d.png", n);
        if (!QFileInfo::exists(hostDir + name)) break;
    }
    // The panel shows red and blue swapped; the file gets the colours seen.
    const QImage image = ScreenImage().rgbSwapped();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = image.save(&buffer, "png");
    const std::string path = (hostDir + name).toStdString();
    if (!encoded || SafeFile::Write(path, png.constData(), size_t(png.size()), 0644) != SafeFile::kDone) {
        qDebug() << "screenshot not saved:" << dir + name;
        return;
    }
    CMessageBox::SetTopMsg(*CLan::TStr(internal ? TXT_SHOT_STORED_HERE : TXT_SHOT_STORED_DISK), kShotMessageMs);
}

// Derives the raw boot frame from the model bitmap: the pixel rows without a header, top row
// first. An existing frame is kept, and a missing or short bitmap ends the work before anything is
// written.
void CSG::loadingBmpConvert() {
    const QString frame = Root::Path(QString(kBootFrame));
    if (QFileInfo::exists(frame)) return;
    QFile bitmap(Root::Path(QString(kModelBitmap)));
    if (!bitmap.open(QIODevice::ReadOnly)) return;
    const QByteArray bmp = bitmap.readAll();
    if (bmp.size() < kBmpHeader + kBmpRow * kBmpRows) {
        qDebug() << "boot frame not derived: short bitmap" << bmp.size();
        return;
    }
    // Bottom-up rows of the bitmap, top row first.
    QByteArray raw;
    raw.reserve(kBmpRow * kBmpRows);
    // Counted from the end of the file: at 1152054 bytes, row 1 starts at 1149654 and is the top
    // of the picture, and row 480 starts at 54, right behind the header.
    for (int row = 1; row <= kBmpRows; ++row) raw.append(bmp.constData() + bmp.size() - row * kBmpRow, kBmpRow);
    SafeFile::Write(frame.toStdString(), raw.constData(), size_t(raw.size()), 0644);
}

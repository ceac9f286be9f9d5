/*
 * Lays out and paints the bottom panels in a full and a small form. Apply draws the name into the
 * background picture, makes that picture the widget's background and returns the rectangles to
 * draw in. Paint chooses the form on each repaint and has the panel laid out again, through a
 * callback, before drawing in a form that differs from the last one.
 */
#include "functions/PanelLayout.h"

#include "Param/menu/MenuRegistry.h"
#include "Param/screen/CImgLocation.h"
#include "Param/dialogs/DialogPicture.h"
#include "Param/screen/RGB.h"
#include "core/state/CSysParam.h"
#include "Param/menu/CHostWindow.h"
#include "Param/screen/UiFont.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace PanelLayout {

namespace {
constexpr int kFullTitlePoints = 18;
constexpr int kSmallTitlePoints = 12;
constexpr int kTitleWeight = 87;
// Where the names stood when two Latin spaces indented them.
constexpr int kFullNameIndent = 12;
constexpr int kSmallNameIndent = 8;
constexpr int kColumns[] = {90, 340, 520};
constexpr int kColumnPoints = 12;
constexpr int kColumnWeight = 50;

// Without a main window the default font stands in, so fonts can be asked for at any stage.
QFont WindowFont() {
    QWidget* ui = MenuRegistry::MainUI();
    return ui ? ui->font() : QFont();
}
}  // namespace

QFont Font(int points, int weight) { return UiFont::Sized(WindowFont(), points, weight); }

// Only the left edge moves: a strip 665 wide starts at 12 in the full form and keeps 653 for the
// name.
QRect NameBox(const QRect& title, bool full) {
    return title.adjusted(full ? kFullNameIndent : kSmallNameIndent, 0, 0, 0);
}

QFont NameFont(const QFont& window, bool full) {
    return UiFont::Sized(window, full ? kFullTitlePoints : kSmallTitlePoints, kTitleWeight);
}

Rects Apply(QWidget& panel, const CImgLocation& tab, bool full, const char* name, int bottom, int contentInset) {
    QPixmap picture = DialogPicture::Load(full ? tab.image : tab.image2, QSize(665, full ? 165 : 33));
    Rects r;
    if (full) {
        r.title = QRect(0, 0, picture.width(), kTitleHeight);
        // With a picture of 665 by 165 and an inset of 10, the content starts at (10, 44) and is
        // 645 wide and 121 high.
        r.content = QRect(contentInset, kContentTop, picture.width() - 2 * contentInset, picture.height() - kContentTop);
    } else {
        r.title = r.content = picture.rect();
    }
    {
        // The block ends the painter before the picture goes into the brush below.
        QPainter p(&picture);
        p.setFont(NameFont(WindowFont(), full));
        p.setPen(RGB::rgb(Qt::cyan));
        p.drawText(NameBox(r.title, full), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(name ? name : ""));
    }
    // Replacing the flags hides a widget; they are set once.
    if (panel.windowFlags() != Qt::WindowFlags(Qt::FramelessWindowHint)) panel.setWindowFlags(Qt::FramelessWindowHint);
    // Without this flag Qt does not fill a child widget with its Window brush, and the picture
    // would not show.
    panel.setAutoFillBackground(true);
    QPalette palette = panel.palette();
    palette.setBrush(QPalette::Window, QBrush(picture));
    panel.setPalette(palette);
    panel.resize(picture.size());
    // The bottom edge stays put while the height changes: with bottom 477 a picture 165 high
    // starts at 312 and one 33 high at 444.
    panel.move(kLeft, bottom - picture.height());
    return r;
}

void DrawColumns(QWidget& panel, const QString& first, const QString& second, const QString& third) {
    QPainter p(&panel);
    p.setFont(Font(kColumnPoints, kColumnWeight));
    p.setPen(RGB::rgb(Qt::white));
    const QString texts[] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        // Each box runs to the panel's right edge, so a long text continues into the next column
        // instead of being cut at it.
        const QRect box(kColumns[i], 0, panel.width() - kColumns[i], panel.height());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, texts[i]);
    }
}

bool ShownSmall(CH_Num panel) {
    const CH_Num topCh = MenuRegistry::TopCh();
    // A top channel below CH_COUNTER hides nothing; from CH_COUNTER up, only the panel itself may
    // be on top.
    return CSysParam::ChState(panel) && !(topCh >= CH_COUNTER && topCh != panel);
}

void Paint(bool top, unsigned char& form, const std::function<void()>& layOut, const std::function<void()>& full,
           const std::function<void()>& small) {
    // A form that is neither 0 nor 1 matches no wanted value, so it forces a layout on the next
    // paint. The new form is stored last, so the callbacks still see the old one.
    const unsigned char want = top ? 1 : 0;
    if (form != want) layOut();
    if (top)
        full();
    else
        small();
    form = want;
}

}  // namespace PanelLayout

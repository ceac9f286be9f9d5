// Composes mock screens from the shipped pictures the way the window, the
// soft-key column and the dialogs place them, and keeps them (in the colours
// the operator sees) in <build>/artefacts for a look by eye. Not a test:
// the panel-mock target runs it.
#include "Param/screen/RGB.h"
#include "Param/screen/UiFont.h"
#include "Param/screen/UiRes.h"
#include "tools/imagegen/Artefacts.h"
#include "tools/imagegen/PictureTable.h"

#include <QBitmap>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Paints sample screens from back to front: a stored background first, then tabs, fields and
// dialogs, then texts. The stored pictures have red and blue swapped and Keep swaps the whole
// screen back, so colours painted here go through RGB::rgb first; the greys and white of Sheet do
// without, since a swap does not change them. Places come from UiRes and GetImgLocation where the
// tables have them and are fixed offsets otherwise. The tests compare no pixels: they fail on a
// picture that does not load, a file that cannot be saved, an unreadable table or a list that
// opens the wrong way.
const QString kImages = WAVEGEN_SOURCE_DIR "/data/home/images";

// Only the part after the last '/' is used, so a full path from UiRes and a bare file name both
// lead to the source tree's images. A missing picture is recorded as a failure, but the test goes
// on with a null image.
QImage Picture(const QString& name) {
    QImage img(kImages + "/" + QString(name).section('/', -1));
    EXPECT_FALSE(img.isNull()) << name.toStdString();
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QFont Font(int points, int weight = QFont::Normal) { return UiFont::Make("DejaVu Sans", points, weight); }

// Draws a picture clipped by its mask, as a masked dialog shows it.
void DrawMasked(QPainter& p, const QPoint& at, const QImage& picture, const QString& mask) {
    p.save();
    // The region starts at 0,0 like the bitmap, so it has to be moved to where the picture goes.
    // Save and restore keep the clip from cutting what is drawn afterwards.
    p.setClipRegion(QRegion(QBitmap(kImages + "/" + mask)).translated(at));
    p.drawImage(at, picture);
    p.restore();
}

// A channel tab, 32 px taller unless the counter and digital panels are both open.
void DrawTab(QPainter& p, const QImage& tab, const QPoint& at, bool stretched) {
    if (!stretched) {
        p.drawImage(at, tab);
        return;
    }
    // The lower part is copied from 32 rows above the middle, so those rows appear twice. With h =
    // 200, rows 0 to 99 are followed by rows 68 to 199, 232 in all. This looks right only if the
    // repeated rows carry nothing but the side edges. An odd height would lose its last row.
    const int h = tab.height();
    p.drawImage(at, tab.copy(0, 0, tab.width(), h / 2));
    p.drawImage(at + QPoint(0, h / 2), tab.copy(0, h / 2 - 32, tab.width(), h / 2 + 32));
}

// What a tab shows for one channel. The texts may be empty but not null.
struct ChannelState {
    bool on;
    const char* wave;
    const char* mode;
    const char* load;
};

void TabTexts(QPainter& p, const QPoint& at, const ChannelState& c) {
    p.setFont(Font(12, 87));
    const QColor white = RGB::rgb(QColor(Qt::white)), grey = RGB::rgb(QColor(50, 50, 50));
    // ON and OFF are both drawn each time: the one that applies is white, the other dark grey.
    p.setPen(c.on ? white : grey);
    // A point gives the baseline of the text, so 21 is its foot; the rectangles below are given by
    // their top left corner.
    p.drawText(at + QPoint(80, 21), "ON");
    p.setPen(c.on ? grey : white);
    p.drawText(at + QPoint(80, 44), "OFF");
    p.setPen(white);
    p.drawText(QRect(at + QPoint(122, 6), QSize(48, 20)), Qt::AlignCenter, "Limit");
    p.drawText(QRect(at + QPoint(122, 26), QSize(48, 20)), Qt::AlignCenter, c.load);
    p.drawText(QRect(at + QPoint(170, 10), QSize(80, 32)), Qt::AlignCenter, c.wave);
    p.drawText(QRect(at + QPoint(250, 10), QSize(50, 32)), Qt::AlignCenter, c.mode);
}

struct FieldText {
    const char* label;
    const char* value;
};

// ch picks the page of UiRes and the column, r the row. selected is the row with the cursor; -1
// matches no row and leaves them all plain. n must not exceed the length of rows.
void Fields(QPainter& p, int ch, const FieldText* rows, int n, int selected) {
    const UiResPage& page = UiRes[ch];
    const QImage normal = Picture(page.img[UI_PARAM_NORMAL].image);
    const QImage active = Picture(page.img[UI_PARAM_SELECTED].image);
    p.setFont(Font(18));
    for (int r = 0; r < n; ++r) {
        const QPoint at = GetImgLocation(page.img[UI_PARAM_NORMAL], ch, r);
        // Both pictures go to the place of the normal one, so they need the same size.
        p.drawImage(at, r == selected ? active : normal);
        p.setPen(RGB::rgb(QColor(Qt::white)));
        p.drawText(QRect(at + QPoint(5, 0), QSize(100, normal.height())), Qt::AlignLeft | Qt::AlignVCenter,
                   rows[r].label);
        // Values start 100 px into the row, where the label's box ends.
        const QRect text(at + QPoint(100, 0), QSize(normal.width() - 100, normal.height()));
        if (r != selected) {
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, rows[r].value);
            continue;
        }
        // The digit under the cursor on a blue rectangle.
        const QString v = rows[r].value;
        const QFontMetrics fm(p.font());
        // The cursor stands on the third character. In "1.000,000,000kHz" the rectangle starts
        // after the width of "1." and is as wide as the first 0. The metrics must come from the
        // font the value is drawn with, or the rectangle misses its digit.
        const int before = fm.horizontalAdvance(v.left(2));
        const QRect span(text.x() + before, text.y() + 4, fm.horizontalAdvance(v.mid(2, 1)), text.height() - 8);
        // The rectangle goes under the text, so it has to be filled first.
        p.fillRect(span, RGB::rgb(Qt::blue));
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, v);
    }
}

// Draws two periods, 128 px each, between top and base, with 2 px kept free for the pen. For 300
// and 422 the middle is 361 and the amplitude 59, so the curve stays within 302 to 420.
void Preview(QPainter& p, int x0, int top, int base, const QColor& natural, bool square) {
    QPainterPath path;
    const double mid = (top + base) / 2.0, amp = (base - top) / 2.0 - 2;
    for (int i = 0; i < 256; ++i) {
        const double s = std::sin(i * 2 * M_PI / 128);
        // The square wave takes just the sign of the sine. Zero counts as high, so it starts at
        // the top.
        const double y = mid - amp * (square ? (s >= 0 ? 1 : -1) : s);
        i == 0 ? path.moveTo(x0 + i, y) : path.lineTo(x0 + i, y);
    }
    p.setPen(QPen(RGB::rgb(natural), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// One cell of the soft-key column. A null name marks an empty cell; fill, divider and flag tell
// which extra pictures lie on it.
struct SoftKey {
    const char* name;
    const char* value;  // lower caption, or null for a whole-cell caption
    bool fill, divider, flag;
};

// Reads exactly six entries, so keys must have that many, empty ones included. ch picks the page
// of UiRes whose pictures are used; selected is the cell with the coloured key, -1 for none.
void SoftKeys(QPainter& p, int ch, const char* title, const char* pageText, const SoftKey* keys, int selected) {
    const UiResPage& page = UiRes[ch];
    const QColor white = RGB::rgb(QColor(Qt::white));
    p.setPen(white);
    p.setFont(Font(19, 87));
    p.drawText(QRect(679, 0, 120, 29), Qt::AlignCenter, title);
    p.setFont(Font(12));
    p.drawText(QRect(679, 31, 120, 21), Qt::AlignCenter, pageText);
    for (int i = 0; i < 6; ++i) {
        const SoftKey& k = keys[i];
        if (!k.name) continue;
        // Key, fill, divider and flag are stacked in this order, with the captions last, because
        // each may cover part of the one before.
        if (i == selected) p.drawImage(GetImgLocation(page.img[UI_BUTTON], 0, i), Picture(page.img[UI_BUTTON].image));
        if (k.fill) p.drawImage(GetImgLocation(page.img[UI_FILL], 0, i), Picture(page.img[UI_FILL].image));
        if (k.divider) p.drawImage(GetImgLocation(page.img[UI_DIVIDER], 0, i), Picture(page.img[UI_DIVIDER].image));
        if (k.flag) p.drawImage(GetImgLocation(page.img[UI_POPFLAG], 0, i), Picture(page.img[UI_POPFLAG].image));
        p.setPen(white);
        p.setFont(Font(12));
        if (k.value) {
            // A cell is 71 high from y = 53. Two captions share it as 35 px each, from 53 and from
            // 88; a single one is centred in the full height.
            p.drawText(QRect(679, 53 + 71 * i, 120, 35), Qt::AlignCenter, k.name);
            p.drawText(QRect(679, 88 + 71 * i, 120, 35), Qt::AlignCenter, k.value);
        } else {
            p.drawText(QRect(679, 53 + 71 * i, 120, 71), Qt::AlignCenter, k.name);
        }
    }
}

void StatusBar(QPainter& p, const QStringList& icons, const QString& message) {
    int x = 670;
    for (const QString& name : icons) {
        const QImage icon = Picture(name);
        // Icons are placed from right to left, so the first in the list stands rightmost. A 24 px
        // icon starts at 670 - 29 = 641 and the next one ends 5 px before it.
        x -= icon.width() + 5;
        p.drawImage(QPoint(x, (28 - icon.height()) / 2), icon);
    }
    p.setPen(RGB::rgb(QColor(Qt::white)));
    p.setFont(Font(12));
    // The message gets the width the icons left over, so it has to be drawn after them.
    p.drawText(QRect(10, 0, x - 10, 28), Qt::AlignLeft | Qt::AlignVCenter, message);
}

// Centres in the area left of the soft keys and below the 28 px status bar: the 14 is half that
// bar. A size of 379 by 280 goes to 150, 114.
QPoint Centred(const QSize& s) { return QPoint((679 - s.width()) / 2, (480 - s.height()) / 2 + 14); }

const FieldText kCh1Rows[] = {{"Freq", "1.000,000,000kHz"}, {"Amp", "4.000Vpp"}, {"Offset", "0.000V"},
                              {"Phase", "0.00°"}, {"Load", "HighZ"}};
const FieldText kCh2Rows[] = {{"Freq", "25.000,000kHz"}, {"Amp", "2.500Vpp"}, {"Offset", "-0.500V"},
                              {"Duty", "50.00%"}};
// Six entries, as SoftKeys needs; the last is an empty cell.
const SoftKey kSineKeys[] = {{"Freq", "Period", true, true, false},   {"Amp", "HighLevel", true, true, false},
                             {"Offset", "LowLevel", true, true, false}, {"Phase", nullptr, false, false, false},
                             {"Load", "HighZ", true, true, true},      {nullptr, nullptr, false, false, false}};
// Natural colours, the same as the channel pages of the painters. Preview converts them, so they
// must not be converted before.
const QColor kCh1(0xF4, 0xD0, 0x3F), kCh2(0x36, 0xC9, 0xE8);

// Builds the common base of the main-screen mocks. stretched is for a screen without the two
// strips at the bottom, where the tabs reach 32 px lower.
QImage MainScreen(bool stretched) {
    QImage screen = Picture("MainUI.png");
    QPainter p(&screen);
    p.setRenderHint(QPainter::Antialiasing);
    const CImgLocation& tab0 = UiRes[0].img[UI_TAB];
    const ChannelState ch1{true, "Sine", "", "HighZ"}, ch2{false, "Square", "MOD", "50Ω"};
    DrawTab(p, Picture(tab0.image), GetImgLocation(tab0, 0, 0), stretched);
    // The first channel takes image and the second image2, so both variants of the tab are seen
    // side by side.
    DrawTab(p, Picture(UiRes[1].img[UI_TAB].image2), GetImgLocation(UiRes[1].img[UI_TAB], 1, 0), stretched);
    TabTexts(p, GetImgLocation(tab0, 0, 0), ch1);
    TabTexts(p, GetImgLocation(tab0, 1, 0), ch2);
    Fields(p, 0, kCh1Rows, 5, 0);
    // No row is selected here: the cursor stands in the first channel only.
    Fields(p, 1, kCh2Rows, 4, -1);
    // The foot of the curves moves by the same 32 px as the tabs.
    const int base = stretched ? 422 : 390;
    Preview(p, 48, 300, base, kCh1, false);
    Preview(p, 380, 300, base, kCh2, true);
    SoftKeys(p, 0, "Sine", "1/1", kSineKeys, 0);
    return screen;
}

TEST(PanelMock, MainScreenWithBothChannels) {
    QImage screen = MainScreen(true);
    {
        // The inner block ends the painter before Keep reads the screen.
        QPainter p(&screen);
        p.setRenderHint(QPainter::Antialiasing);
        StatusBar(p, {"UDisk.png", "NetOK.png", "Lock.png", "EXTCLK.png"}, "Screenshot stored to the machine.");
    }
    Keep(screen, "mock-main.png");
}

TEST(PanelMock, MessageBoxAndListOverSmallPanels) {
    // Unstretched tabs leave room for the strips at the bottom.
    QImage screen = MainScreen(false);
    QPainter p(&screen);
    p.setRenderHint(QPainter::Antialiasing);
    StatusBar(p, {"UDisk.png", "PCom.png", "EXTCLKERROR.png"}, "");
    const QColor white = RGB::rgb(QColor(Qt::white));

    // Small counter and digital panels stacked at the bottom.
    const QImage counter = Picture(UiRes[2].img[UI_TAB].image2), digital = Picture(UiRes[3].img[UI_TAB].image2);
    // The strips are placed by their feet, 477 and 444, so the counter strip may be at most 33 px
    // high before the two overlap.
    p.drawImage(QPoint(7, 477 - counter.height()), counter);
    p.drawImage(QPoint(7, 444 - digital.height()), digital);
    p.setPen(RGB::rgb(QColor(Qt::cyan)));
    p.setFont(Font(12, 87));
    p.drawText(QRect(QPoint(7, 477 - counter.height()), counter.size()), Qt::AlignLeft | Qt::AlignVCenter, "  Counter");
    p.drawText(QRect(QPoint(7, 444 - digital.height()), digital.size()), Qt::AlignLeft | Qt::AlignVCenter, "  Digital");
    p.setPen(white);
    p.setFont(Font(12));
    const char* cnt[] = {"Frequency: 1.000,000kHz", "Period: 1.000,000ms", "Duty: 50.000%"};
    const char* dig[] = {"Type: UART", "Baud: 9600", "Data: 12 34 56 ..."};
    for (int i = 0; i < 3; ++i) {
        // The texts form three columns, at 97, 347 and 527, shared by both strips.
        const int x = 7 + (i == 0 ? 90 : i == 1 ? 340 : 520);
        p.drawText(QRect(x, 477 - counter.height(), 170, counter.height()), Qt::AlignLeft | Qt::AlignVCenter, cnt[i]);
        p.drawText(QRect(x, 444 - digital.height(), 170, digital.height()), Qt::AlignLeft | Qt::AlignVCenter, dig[i]);
    }

    // A four-entry list beside soft key 4 opens upward (its foot on the key).
    const int n = 4, cell = 4;
    const QImage mask = Picture("PopListMask.png");
    // The mask is made for one entry, and each further one adds 18 rows: 54 more for four entries.
    const QSize size(mask.width(), mask.height() + 18 * n - 18);
    // The right edge touches the soft-key column; for cell 4 the anchor is at y = 105 + 284 = 389.
    const QPoint anchor(679 - mask.width(), 105 + 71 * cell);
    // The list opens upward when its foot would pass 470, here as soon as it is higher than 81 px.
    const bool up = anchor.y() + size.height() > 470;
    const QImage one = Picture(up ? "PopListDown.png" : "PopList.png");
    QImage list(size, QImage::Format_ARGB32_Premultiplied);
    // The corners outside the list's shape are not painted below, so they must start out
    // transparent.
    list.fill(Qt::transparent);
    {
        QPainter lp(&list);
        lp.drawImage(QPoint(0, 0), one.copy(0, 0, one.width(), 26));
        // The head takes rows 0 to 25. The entry row is then repeated n - 1 times, at 26, 44 and
        // 62 for four entries.
        for (int i = 1; i < n; ++i) lp.drawImage(QPoint(0, 26 + 18 * (i - 1)), one.copy(0, 26, one.width(), 18));
        // The last piece is the entry row together with the bottom edge, so it also serves as the
        // last entry. It starts at 80 and fills the list exactly if the picture is as high as its
        // mask.
        lp.drawImage(QPoint(0, 26 + 18 * (n - 1)), one.copy(0, 26, one.width(), one.height() - 26));
        // The bar lies on entry 1, one pixel below the top of its row at 44, and under the text
        // drawn next.
        lp.drawImage(QPoint(6, 27 + 18 * 1), Picture("PopSel.png"));
        lp.setPen(white);
        lp.setFont(Font(12));
        const char* entries[] = {"50Ω", "75Ω", "600Ω", "HighZ"};
        for (int i = 0; i < n; ++i)
            lp.drawText(QRect(6, 26 + 18 * i, 118, 17), Qt::AlignLeft | Qt::AlignBottom,
                        QString("%1:").arg(i) + entries[i]);
    }
    // Fails if the sizes change so far that the list would open downward, since this mock is meant
    // to show the upward form.
    EXPECT_TRUE(up);
    // The anchor is the foot of an upward list, so its height is taken off first.
    p.drawImage(up ? anchor - QPoint(0, size.height()) : anchor, list);

    // The message box, masked, centred in the wave area.
    const QImage prompt = Picture(UiRes[0].img[UI_PROMPT].image);
    const QPoint at = Centred(prompt.size());
    DrawMasked(p, at, prompt, "PromptMask.png");
    p.setPen(white);
    p.setFont(Font(14));
    p.drawText(at + QPoint(20, 26), "Message");
    p.drawText(QRect(at + QPoint(20, 42), QSize(prompt.width() - 40, prompt.height() - 55)),
               Qt::AlignCenter | Qt::TextWordWrap, "The set Value is out of range.");
    // The painter has to be done with the screen before Keep converts it.
    p.end();
    Keep(screen, "mock-dialogs.png");
}

TEST(PanelMock, StorageScreenWithKeyboard) {
    QImage screen = Picture("MainUI.png");
    QPainter p(&screen);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor white = RGB::rgb(QColor(Qt::white));
    // One pixel to the right of the tab, whose picture leaves its first column empty.
    const QPoint origin = GetImgLocation(UiRes[0].img[UI_TAB], 0, 0) + QPoint(1, 0);
    const QImage storage = Picture("Storage.png");
    p.drawImage(origin, storage);
    p.setPen(white);
    p.setFont(Font(22));
    p.drawText(QRect(origin + QPoint(10, 0), QSize(storage.width() - 10, 41)), Qt::AlignLeft | Qt::AlignVCenter,
               "C:/");
    p.setFont(Font(12));
    const QImage folder = Picture("Folder.png"), file = Picture("File.png");
    // A row is one and a half icon heights: 36 for an icon of 24.
    const int row = folder.height() * 3 / 2;
    const char* names[] = {"Waves", "AbsSine.bsv", "Setup01.set", "CutScreen001.png", "Pattern.ddf"};
    const char* boxes[] = {"CheckBoxNor.png", "CheckBoxActSel.png", "CheckBoxSel.png", "CheckBoxNor.png",
                           "CheckBoxNor.png"};
    for (int i = 0; i < 5; ++i) {
        const QRect r(origin.x() + 10, origin.y() + 85 + row * i, storage.width() - 20, row);
        const QImage box = Picture(boxes[i]);
        p.drawImage(QPoint(r.x(), r.center().y() - box.height() / 2), box);
        // Only the first entry is a folder. The folder's height centres both icons, so they are
        // taken to be equally high.
        p.drawImage(QPoint(r.x() + 28, r.center().y() - folder.height() / 2), i == 0 ? folder : file);
        p.drawText(r.adjusted(62, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, names[i]);
    }
    const QImage pager = Picture("RadioPage.png");
    // Centred across the window, with its foot 10 px above the lower edge.
    const QPoint pagerAt(origin.x() + (storage.width() - pager.width()) / 2,
                         origin.y() + storage.height() - 10 - pager.height());
    p.drawImage(pagerAt, pager);
    p.drawText(QRect(pagerAt, pager.size()), Qt::AlignCenter, "1/1");

    const QImage keyboard = Picture("KeyBoard.png");
    const QPoint at = Centred(keyboard.size());
    p.drawImage(at, keyboard);
    p.setFont(Font(11));
    p.drawText(QRect(at + QPoint((keyboard.width() - 260) / 2, 7), QSize(308, 25)), Qt::AlignLeft | Qt::AlignVCenter,
               "File Name");
    p.setPen(RGB::rgb(QColor(55, 100, 255)));
    p.setFont(Font(16));
    // Starts 4 px inside the entry box of the keyboard picture and is 8 px narrower than its 260,
    // so the text keeps clear of both ends.
    p.drawText(QRect(at + QPoint((keyboard.width() - 260) / 2 + 4, 29), QSize(252, 26)),
               Qt::AlignLeft | Qt::AlignVCenter, "Setup02");
    p.setPen(RGB::rgb(Qt::red));
    // Keys are counted from 0 with ten in the first row, so key 12 is the third of the second row:
    // x = 9 + 68 = 77, y = 118. The numbers repeat the layout in the Keyboard painter and must
    // change with it. No brush is set, so only an outline is drawn.
    p.drawRect(QRect(at + QPoint(9 + 34 * 2, 118), QSize(32, 45)));  // highlighted key 12
    const SoftKey keys[] = {{"Type", "Character", true, true, true}, {"Space", nullptr, false, false, false},
                            {"Clear", nullptr, false, false, false}, {"A/a", nullptr, false, false, false},
                            {nullptr, nullptr, false, false, false}, {"OK", nullptr, false, false, false}};
    p.end();
    // A new painter starts with default pen and font, which does no harm because SoftKeys and
    // StatusBar set their own.
    QPainter q(&screen);
    SoftKeys(q, 4, "Key Board", "1/1", keys, 0);
    StatusBar(q, {"UDisk.png"}, "");
    q.end();
    Keep(screen, "mock-storage-keyboard.png");
}

TEST(PanelMock, UtilityWithLanPageAndInputDialog) {
    QImage screen = Picture("MainUI.png");
    QPainter p(&screen);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor white = RGB::rgb(QColor(Qt::white));
    const QPoint origin = GetImgLocation(UiRes[0].img[UI_TAB], 0, 0) + QPoint(1, 0);
    const QImage utility = Picture("Utility.png");
    p.drawImage(origin, utility);
    const QImage nor = Picture("ParamNor.png"), sel = Picture("ParamSel.png");
    p.setFont(Font(12));
    const char* col0[] = {"Load", "Limit", "Sync", "CLK Source", "CLK Output", "CH Copy"};
    const char* val0[] = {"HighZ", "Off", "CH1", "Internal", "Off", "1-->2"};
    for (int r = 0; r < 6; ++r) {
        // Rows follow at a pitch of 29 from 80 below the window's top. Row 1 gets the selected
        // picture.
        const QPoint at = origin + QPoint(10, 80 + 29 * r);
        p.drawImage(at, r == 1 ? sel : nor);
        p.setPen(white);
        p.drawText(QRect(at + QPoint(5, 0), QSize(110, nor.height())), Qt::AlignLeft | Qt::AlignVCenter, col0[r]);
        // Values have their own left edge at 130, so they line up whatever the length of the
        // labels.
        p.drawText(QRect(origin + QPoint(130, 80 + 29 * r), QSize(80, nor.height())), Qt::AlignLeft | Qt::AlignVCenter,
                   val0[r]);
    }
    const QImage lan = Picture("LAN.png"), field = Picture("ParamNormal.png"), fieldSel = Picture("ParamSelected.png");
    p.drawImage(origin + QPoint(226, 45), lan);
    // Centres a field across the LAN page. The result is relative to origin, like the 226 in it,
    // so origin is added again at each use.
    const int x0 = 226 + (lan.width() - field.width()) / 2;
    const char* names[] = {"IP Type", "IP Addr", "Subnet Mask", "Gateway", "MAC"};
    const char* values[] = {"Mannal", "192.168.001.100", "255.255.255.000", "192.168.001.001", "00:1A:2B:3C:4D:5E"};
    p.setFont(Font(12));
    for (int r = 0; r < 5; ++r) {
        const QPoint at = origin + QPoint(x0 + 10, 80 + 29 * r);
        p.drawImage(at, r == 1 ? fieldSel : field);
        p.setPen(white);
        p.drawText(QRect(origin + QPoint(x0 + 15, 80 + 29 * r), QSize(115, field.height())),
                   Qt::AlignLeft | Qt::AlignVCenter, names[r]);
        p.drawText(QRect(origin + QPoint(x0 + 130, 80 + 29 * r), QSize(180, field.height())),
                   Qt::AlignLeft | Qt::AlignVCenter, values[r]);
    }
    // The empty last string keeps the five-row grid of the block and draws nothing.
    const char* info[] = {"DDS Generator SN:0000000001", "Software Version: V1.11.0039", "Logical  Version: 1.0",
                          "Hardware Version: 1.0", ""};
    // Five rows of 29 px from 262 end at 407, inside the block that the window picture has from
    // 256 to 412.
    for (int i = 0; i < 5; ++i)
        p.drawText(QRect(origin + QPoint(226, 262 + 29 * i), QSize(437, 29)), Qt::AlignCenter, info[i]);

    // The numeric input dialog over it, with its unit keys.
    const QImage input = Picture(UiRes[0].img[UI_INPUT_DIALOG].image);
    const QPoint at = Centred(input.size());
    // The dialog goes on after the pages, so it covers them; the mask keeps its corners from
    // hiding what is below.
    DrawMasked(p, at, input, "inptdialogMask.png");
    p.setFont(Font(18, QFont::Light));
    p.setPen(white);
    p.drawText(QRect(at + QPoint(20, 1), QSize(input.width(), 36)), Qt::AlignLeft | Qt::AlignVCenter,
               "Please input Freq:");
    p.drawText(QRect(at + QPoint(20, 80), QSize(input.width(), 36)), Qt::AlignLeft | Qt::AlignVCenter,
               "Range:1uHz~80MHz");
    p.setPen(RGB::rgb(QColor(55, 100, 255)));
    p.setFont(Font(24));
    // Lies over the entry box of the dialog picture, which starts at 20 and covers rows 50 to 79;
    // the 26 leaves a small margin before the first digit.
    p.drawText(QRect(at + QPoint(26, 50), QSize(input.width() - 52, 30)), Qt::AlignLeft | Qt::AlignVCenter, "12.5");
    p.end();
    QPainter q(&screen);
    const SoftKey units[] = {{"uHz", nullptr, false, false, false}, {"mHz", nullptr, false, false, false},
                             {"Hz", nullptr, false, false, false},  {"kHz", nullptr, false, false, false},
                             {"MHz", nullptr, false, false, false}, {"Return", nullptr, false, false, false}};
    // With -1 no unit key is highlighted.
    SoftKeys(q, 4, "LAN Config", "1/1", units, -1);
    StatusBar(q, {"NetOK.png"}, "");
    q.end();
    Keep(screen, "mock-utility-input.png");
}

// Shipped pictures on a mid-grey sheet so their edges show: the small ones
// three times enlarged, the larger ones as they are.
void Sheet(const QString& file, int scale, bool small) {
    QString error;
    const QList<PictureRow> table = ReadPictureTable(WAVEGEN_SOURCE_DIR "/tools/imagegen/pictures.tsv", &error);
    // The assertion leaves only this function, so after a failure the calling test still goes on
    // to its next sheet.
    ASSERT_TRUE(error.isEmpty());
    // The sheet has a fixed size and does not grow: pictures that no longer fit at the bottom are
    // cut off, so a longer table may need a higher sheet.
    QImage sheet(1400, small ? 700 : 2300, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x60, 0x60, 0x60));
    QPainter p(&sheet);
    int x = 10, y = 10, rowHeight = 0;
    p.setFont(Font(8));
    for (const PictureRow& s : table) {
        // Skips derived rows and full-screen pictures. A picture is small if both sides are at
        // most 60: one of 118 by 69 goes on the large sheet, one of 24 by 24 on the small one.
        if (s.derived() || s.width >= 800 || (s.width <= 60 && s.height <= 60) != small) continue;
        QStringList names{s.name};
        // A mask follows its picture directly, so the two can be compared.
        if (!s.mask.isEmpty()) names << s.mask;
        for (const QString& name : names) {
            // The size comes from the table row, for the mask as well. Scaling without smoothing
            // keeps enlarged pixels as sharp squares.
            const QImage img = Picture(name).scaled(s.width * scale, s.height * scale);
            // Starts a new line when the picture would cross the right margin: at x = 1200, one
            // 200 wide would reach 1400, beyond 1390. The 24 px between lines hold the names.
            if (x + img.width() > sheet.width() - 10) {
                x = 10;
                y += rowHeight + 24;
                rowHeight = 0;
            }
            p.drawImage(QPoint(x, y), img);
            p.setPen(Qt::white);
            p.drawText(QPoint(x, y + img.height() + 12), name);
            // Each place is at least 130 px wide to give the name room: a 54 px picture still
            // moves x on by 142.
            x += qMax(img.width(), 130) + 12;
            rowHeight = qMax(rowHeight, img.height());
        }
    }
    p.end();
    Keep(sheet, file);
}

TEST(PanelMock, ContactSheets) {
    Sheet("pictures-sheet.png", 1, false);
    Sheet("pictures-small.png", 3, true);
}

}  // namespace

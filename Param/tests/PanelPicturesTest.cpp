// Every picture the program names is shipped in data/home/images at the size
// its place on the 800 x 480 screen needs, with its mask of the same shape.
#include "Param/screen/UiRes.h"
#include "tools/imagegen/PictureTable.h"

#include <QBitmap>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QRegion>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString kSource = WAVEGEN_SOURCE_DIR;
const QString kImages = kSource + "/data/home/images";

const QList<PictureRow>& Table() {
    static const QList<PictureRow> table = [] {
        QString error;
        QList<PictureRow> t = ReadPictureTable(kSource + "/tools/imagegen/pictures.tsv", &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return t;
    }();
    return table;
}

QSize SizeOf(const QString& name) {
    const PictureRow* s = FindPicture(Table(), name);
    EXPECT_NE(s, nullptr) << name.toStdString() << " is not in the picture table";
    return s ? QSize(s->width, s->height) : QSize();
}

QString FileName(const char* boardPath) { return QString(boardPath).section('/', -1); }

TEST(PanelPictures, EveryTableRowIsShippedAtItsSizeAndNothingElseIs) {
    QSet<QString> expected;
    for (const PictureRow& s : Table()) {
        if (s.derived()) continue;
        expected << s.name;
        const QImage picture(kImages + "/" + s.name);
        ASSERT_FALSE(picture.isNull()) << s.name.toStdString() << " is missing";
        EXPECT_EQ(picture.size(), QSize(s.width, s.height)) << s.name.toStdString();
        if (s.mask.isEmpty()) continue;
        expected << s.mask;
        const QImage mask(kImages + "/" + s.mask);
        ASSERT_FALSE(mask.isNull()) << s.mask.toStdString() << " is missing";
        EXPECT_EQ(mask.size(), picture.size()) << s.mask.toStdString();
    }
    const QStringList shipped = QDir(kImages).entryList(QDir::Files);
    for (const QString& f : shipped) EXPECT_TRUE(expected.contains(f)) << f.toStdString() << " is not in the table";
    EXPECT_EQ(shipped.size(), expected.size());
}

// A dialog clips itself with setMask(QBitmap(mask)): what stays visible must
// be exactly the picture's opaque shape.
TEST(PanelPictures, MasksCutThePicturesShape) {
    int masks = 0;
    for (const PictureRow& s : Table()) {
        if (s.mask.isEmpty()) continue;
        ++masks;
        const QImage picture = QImage(kImages + "/" + s.name).convertToFormat(QImage::Format_ARGB32);
        const QRegion visible(QBitmap(kImages + "/" + s.mask));
        int wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                wrong += visible.contains(QPoint(x, y)) != (qAlpha(picture.pixel(x, y)) >= 128);
        EXPECT_EQ(wrong, 0) << s.mask.toStdString();
        EXPECT_TRUE(visible.contains(QPoint(s.width / 2, s.height / 2))) << s.mask.toStdString();
        EXPECT_FALSE(visible.contains(QPoint(0, 0))) << s.mask.toStdString() << ": square corner";
    }
    EXPECT_EQ(masks, 5);  // message box, input dialog, help, both list forms
}

TEST(PanelPictures, EveryPictureTheProgramNamesIsInTheTable) {
    QSet<QString> named;
    for (const UiResPage& page : UiRes)
        for (const CImgLocation& rec : page.img) {
            if (rec.image && *rec.image) named << FileName(rec.image);
            if (rec.image2) named << FileName(rec.image2);
        }
    // Paths written out anywhere in the program's sources.
    const QRegularExpression path("\"/home/images/([^\"/]+)\"");
    for (const char* folder : {"platform", "Param", "core", "functions", "shell", "remote"}) {
        QDirIterator it(kSource + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.fileName().contains("/tests/") || !f.open(QIODevice::ReadOnly)) continue;
            auto m = path.globalMatch(QString::fromUtf8(f.readAll()));
            while (m.hasNext()) named << m.next().captured(1);
        }
    }
    EXPECT_GE(named.size(), 30);
    for (const QString& name : named) {
        const PictureRow* s = FindPicture(Table(), name);
        EXPECT_NE(s, nullptr) << name.toStdString() << " is named by the program but not in the table";
    }
}

bool Inside(const QRect& inner, const QRect& outer) { return outer.contains(inner); }

// Dialogs are centred in the wave area, 14 px below the middle.
QRect Centred(const QSize& s) { return QRect(QPoint((679 - s.width()) / 2, (480 - s.height()) / 2 + 14), s); }

TEST(PanelPictures, SizesFitTheirPlacesOnTheScreen) {
    const QRect screen(0, 0, 800, 480);
    const QRect waveArea(0, 29, 679, 451);  // below the status bar, left of the soft keys
    const QRect cell0(679, 53, 120, 71);

    for (const char* d : {"Prompt.png", "inptdialog.png", "Help.png", "KeyBoard.png", "KeyBoardLower.png",
                          "KeyBoardHex.png", "KeyBoardNum.png"})
        EXPECT_TRUE(Inside(Centred(SizeOf(d)), waveArea)) << d;
    EXPECT_EQ(Centred(SizeOf("Prompt.png")).topLeft(), QPoint(139, 154));
    EXPECT_EQ(SizeOf("KeyBoard.png"), SizeOf("KeyBoardLower.png"));

    // Soft-key pictures stay inside cell 0 at their records' places.
    const UiResPage& p0 = UiRes[0];
    for (int rec : {UI_BUTTON, UI_DIVIDER, UI_FILL, UI_POPFLAG}) {
        const QRect r(GetImgLocation(p0.img[rec], 0, 0), SizeOf(FileName(p0.img[rec].image)));
        EXPECT_TRUE(Inside(r, cell0)) << p0.img[rec].image;
    }
    for (int page = 1; page < UiResPageCount; ++page) {
        EXPECT_EQ(SizeOf(FileName(UiRes[page].img[UI_BUTTON].image)), SizeOf("NorButton.png"));
        EXPECT_EQ(SizeOf(FileName(UiRes[page].img[UI_FILL].image)), SizeOf("Ch1FillColor.png"));
    }

    // Channel tabs: side by side left of the soft keys; stretched by 32 px they
    // end above the small counter, unstretched above the stacked small panels.
    const QSize tab = SizeOf("Ch1Activate.png");
    for (const char* t : {"Ch1Nor.png", "Ch2Activate.png", "Ch2Nor.png"}) EXPECT_EQ(SizeOf(t), tab) << t;
    const QPoint ch1 = GetImgLocation(p0.img[UI_TAB], 0, 0), ch2 = GetImgLocation(p0.img[UI_TAB], 1, 0);
    EXPECT_LT(ch1.x() + tab.width(), ch2.x());
    EXPECT_LE(ch2.x() + tab.width(), 679);
    const int counterSmallTop = 477 - SizeOf("CounterNor.png").height();
    const int digitalSmallTop = 444 - SizeOf("DigitNor.png").height();
    EXPECT_LE(ch1.y() + tab.height() + 32, counterSmallTop);
    EXPECT_GT(ch1.y() + tab.height() + 32, 422);  // the preview's base line
    EXPECT_LE(ch1.y() + tab.height(), digitalSmallTop);
    EXPECT_GT(ch1.y() + tab.height(), 390);
    EXPECT_EQ(SizeOf("CounterNor.png").height(), 477 - 444);  // the small digital panel stands on it

    // Value fields: six rows inside their tab, above the preview (top y 300).
    const QSize field = SizeOf("ParamNormal.png");
    EXPECT_EQ(SizeOf("ParamSelected.png"), field);
    EXPECT_EQ(SizeOf("ParamSelected2.png"), field);
    for (int c = 0; c < 2; ++c) {
        const QRect tabRect(GetImgLocation(p0.img[UI_TAB], c, 0), tab);
        for (int r = 0; r < 6; ++r) {
            const QRect f(GetImgLocation(p0.img[UI_PARAM_NORMAL], c, r), field);
            EXPECT_TRUE(Inside(f, tabRect)) << "field " << c << "," << r;
            EXPECT_LE(f.bottom(), 300);
        }
        EXPECT_TRUE(Inside(QRect(GetImgLocation(p0.img[UI_BLACKBOARD], c, 0), SizeOf("blackboard.png")), tabRect));
    }
    EXPECT_GT(field.width(), 100 + 150);  // label column, then a long value

    // Counter and digital panels across the wave area; full ones leave the fields free.
    for (const char* panel : {"CounterActivate.png", "DigitActivate.png", "CounterNor.png", "DigitNor.png"}) {
        const QSize s = SizeOf(panel);
        EXPECT_TRUE(Inside(QRect(QPoint(7, 477 - s.height()), s), waveArea)) << panel;
        EXPECT_GE(477 - s.height(), 100 + 5 * 30 + field.height()) << panel;
    }
    const QSize digital = SizeOf("DigitActivate.png");
    EXPECT_GE(digital.height(), 55 + 96);      // 16 pattern traces
    EXPECT_GE(digital.width(), 28 + 632);      // of 632 columns
    const QSize item = SizeOf("PopItemNor.png");
    EXPECT_LE(item.height(), 39);
    EXPECT_LE(120 + 5 * item.width() + 4, digital.width() - 260);  // widest list before the file name
    EXPECT_LE(200 + 4 * 71, SizeOf("CounterActivate.png").width());

    // Pop-up lists: head, one row and an edge; both forms alike.
    const QSize list = SizeOf("PopList.png");
    EXPECT_EQ(SizeOf("PopListDown.png"), list);
    EXPECT_GT(list.height(), 44);
    EXPECT_LE(6 + SizeOf("PopSel.png").width(), list.width() - 6);
    EXPECT_LE(SizeOf("PopSel.png").height(), 18);

    // Storage and utility screens at the wave area's origin, 1 px right.
    const QPoint origin = GetImgLocation(p0.img[UI_TAB], 0, 0) + QPoint(1, 0);
    for (const char* w : {"Storage.png", "Utility.png"})
        EXPECT_TRUE(Inside(QRect(origin, SizeOf(w)), QRect(0, 29, 679, 451))) << w;
    const QSize utility = SizeOf("Utility.png"), lan = SizeOf("LAN.png");
    EXPECT_TRUE(Inside(QRect(226, 262, 437, 5 * 29), QRect(QPoint(0, 0), utility)));
    EXPECT_TRUE(Inside(QRect(QPoint(226, 45), lan), QRect(0, 0, utility.width(), 262)));
    const int lanX0 = 226 + (lan.width() - field.width()) / 2;
    EXPECT_LE(lanX0 + 10 + field.width(), 226 + lan.width());
    EXPECT_LE(80 + 4 * 29 + field.height(), 45 + lan.height());  // five LAN rows
    EXPECT_LE(SizeOf("ParamNor.png").width() + 10, utility.width() / 3);
    EXPECT_LE(SizeOf("ParamNor.png").height(), 29);

    // File lists: rows of 25 px (picker) and 1.5 icon heights (storage).
    EXPECT_EQ(SizeOf("RadioPage.png").height(), 22);
    EXPECT_LE(SizeOf("RadioSel.png").height(), 25 - 13 + 1);
    EXPECT_EQ(SizeOf("RadioSel.png"), SizeOf("RadioItem.png"));
    const int row = SizeOf("Folder.png").height() * 3 / 2;
    for (const char* c : {"CheckBoxNor.png", "CheckBoxSel.png", "CheckBoxActNor.png", "CheckBoxActSel.png",
                          "File.png", "Disk.png", "UDisk.png", "RadioSel.png"})
        EXPECT_LE(SizeOf(c).height(), row) << c;

    // Status-bar icons inside the 28-px bar.
    for (const char* i : {"UDisk.png", "PCom.png", "PCOFF.png", "NetOK.png", "USB.png", "Lock.png", "EXTCLK.png",
                          "EXTCLKERROR.png"})
        EXPECT_LE(SizeOf(i).height(), 28) << i;

    EXPECT_EQ(SizeOf("MainUI.png"), screen.size());
    EXPECT_EQ(SizeOf("ZKR7300B_24.bmp"), screen.size());
}

// Keys of the on-screen keyboards (x, y of the first key, count, per row).
TEST(PanelPictures, KeyboardKeysAndFieldLieInsideTheirPictures) {
    struct Row {
        int y, x0, count;
    };
    const Row text[] = {{71, 9, 10}, {118, 9, 10}, {165, 26, 9}, {212, 9, 10}};
    const Row hex[] = {{66, 14, 8}, {113, 14, 8}};
    auto check = [](const char* name, const Row* rows, int n) {
        const QSize s = SizeOf(name);
        const QRect picture(QPoint(0, 0), s);
        for (int r = 0; r < n; ++r)
            for (int i = 0; i < rows[r].count; ++i)
                EXPECT_TRUE(Inside(QRect(rows[r].x0 + 34 * i, rows[r].y, 32, 45), picture)) << name << " row " << r;
        EXPECT_TRUE(Inside(QRect((s.width() - 260) / 2, 29, 260, 26), picture)) << name;
    };
    check("KeyBoard.png", text, 4);
    check("KeyBoardLower.png", text, 4);
    check("KeyBoardHex.png", hex, 2);
    const QSize t = SizeOf("KeyBoard.png");
    EXPECT_TRUE(Inside(QRect((t.width() - 260) / 2, 7, 308, 25), QRect(QPoint(0, 0), t)));  // title label
}

TEST(PanelPictures, BootBitmapIsA24BitBitmapWithA54ByteHeader) {
    QFile f(kImages + "/ZKR7300B_24.bmp");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_EQ(b.size(), 54 + 480 * 2400);
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    auto le32 = [&](int at) { return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
                                     quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24; };
    EXPECT_EQ(le32(10), 54u);                      // pixel data offset
    EXPECT_EQ(quint8(b[28]) | quint8(b[29]) << 8, 24);  // bits per pixel
    EXPECT_EQ(le32(18), 800u);
    EXPECT_EQ(le32(22), 480u);                     // bottom-up rows
}

}  // namespace

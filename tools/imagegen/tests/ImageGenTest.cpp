// The committed pictures are the generator's output: a change of the table or
// of a painter needs `--target imagegen-update` and a commit of data/home/images.
#include "testsupport/PictureCompare.h"
#include "tools/imagegen/Painters.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Redraws the table's pictures in memory and compares them with the stored files, so a stale
// picture fails without anything being written. Small synthetic images pin down what the
// comparison tolerates, since the first test means little without that. The remaining tests check
// the red and blue order of one picture and that the table reads, repeats no name and can be
// drawn.
const QString kTable = WAVEGEN_SOURCE_DIR "/tools/imagegen/pictures.tsv";
const QString kImages = WAVEGEN_SOURCE_DIR "/data/home/images";

using PictureCompare::Differences;

// The ASSERTs leave only this helper, so after a missing file or a wrong size the caller's loop
// still goes on to the next picture.
void ExpectSame(const QString& file, const QImage& drawn) {
    const QImage stored(QDir(kImages).filePath(file));
    ASSERT_FALSE(stored.isNull()) << file.toStdString() << " is missing";
    ASSERT_EQ(stored.size(), drawn.size()) << file.toStdString();
    EXPECT_EQ(Differences(stored, drawn), 0) << file.toStdString() << " differs from what imagegen draws now";
}

TEST(ImageGen, CommittedPicturesAreWhatTheGeneratorDraws) {
    ASSERT_TRUE(PictureFontAvailable()) << "install fonts-dejavu-core (tools/deps.sh)";
    QString error;
    const QList<PictureRow> table = ReadPictureTable(kTable, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(table.isEmpty());
    for (const PictureRow& pic : table) {
        if (pic.derived()) continue;
        DrawnPicture drawn;
        ASSERT_TRUE(DrawPicture(pic, &drawn, &error)) << error.toStdString();
        // A .bmp row is compared without its alpha channel; other pictures keep theirs.
        ExpectSame(pic.name, pic.name.endsWith(".bmp") ? drawn.picture.convertToFormat(QImage::Format_RGB32)
                                                         : drawn.picture);
        if (!pic.mask.isEmpty()) ExpectSame(pic.mask, drawn.mask);
    }
}

TEST(ImageGen, ComparisonOverlooksShadesAndOnePixelShiftsButNotChanges) {
    QImage drawn(40, 20, QImage::Format_ARGB32);
    drawn.fill(Qt::black);
    // A white column ten pixels high, with one grey pixel beside it like a smoothed edge.
    for (int y = 5; y < 15; ++y) drawn.setPixel(10, y, qRgb(255, 255, 255));
    drawn.setPixel(11, 7, qRgb(128, 128, 128));

    QImage shaded = drawn;
    shaded.setPixel(11, 7, qRgb(150, 150, 150));
    EXPECT_EQ(Differences(drawn, shaded), 0);

    QImage shifted(40, 20, QImage::Format_ARGB32);
    shifted.fill(Qt::black);
    for (int y = 5; y < 15; ++y) shifted.setPixel(11, y, qRgb(255, 255, 255));
    shifted.setPixel(12, 7, qRgb(128, 128, 128));
    EXPECT_EQ(Differences(drawn, shifted), 0);

    QImage recoloured = drawn;
    // Only blue changes, from 255 to 0, yet all ten pixels must count.
    for (int y = 5; y < 15; ++y) recoloured.setPixel(10, y, qRgb(255, 255, 0));
    EXPECT_EQ(Differences(drawn, recoloured), 10);

    QImage moved(40, 20, QImage::Format_ARGB32);
    moved.fill(Qt::black);
    // Three columns away is too far to pass as a shift: ten white pixels vanish at x = 10 and ten
    // appear at x = 13, hence at least 20.
    for (int y = 5; y < 15; ++y) moved.setPixel(13, y, qRgb(255, 255, 255));
    EXPECT_GE(Differences(drawn, moved), 20);
}

TEST(ImageGen, StoredPicturesCarryRedAndBlueSwappedForThePanel) {
    // The CH1 tab's badge is yellow on the panel, so blue-heavy in the file.
    QString error;
    const QList<PictureRow> table = ReadPictureTable(kTable, &error);
    const PictureRow* tab = FindPicture(table, "Ch1Activate.png");
    ASSERT_NE(tab, nullptr);
    DrawnPicture drawn;
    ASSERT_TRUE(DrawPicture(*tab, &drawn, &error)) << error.toStdString();
    const QRgb stored = drawn.picture.pixel(12, 26);
    EXPECT_GT(qBlue(stored), 200);
    EXPECT_LT(qRed(stored), 100);
    // The same pixel through PanelView has red high again, which with high green gives yellow.
    const QRgb seen = PanelView(drawn.picture).pixel(12, 26);
    EXPECT_GT(qRed(seen), 200);
    EXPECT_GT(qGreen(seen), 180);
}

TEST(ImageGen, TableRowsAreWellFormedAndKnown) {
    QString error;
    const QList<PictureRow> table = ReadPictureTable(kTable, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList names;
    for (const PictureRow& pic : table) {
        // Masks join the list unchecked, so rows may share one, but a later picture may not take a
        // mask's name.
        EXPECT_FALSE(names.contains(pic.name)) << "twice: " << pic.name.toStdString();
        names << pic.name;
        if (!pic.mask.isEmpty()) names << pic.mask;
        DrawnPicture drawn;
        EXPECT_TRUE(pic.derived() || DrawPicture(pic, &drawn, &error)) << error.toStdString();
    }
}

}  // namespace

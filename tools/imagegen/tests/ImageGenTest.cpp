// The committed pictures are the generator's output: a change of the table or
// of a painter needs `--target imagegen-update` and a commit of data/home/images.
#include "tools/imagegen/Painters.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString kTable = WAVEGEN_SOURCE_DIR "/tools/imagegen/pictures.tsv";
const QString kImages = WAVEGEN_SOURCE_DIR "/data/home/images";

// Number of pixels that differ between two images of the same size.
int Differences(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) n += x.pixel(c, r) != y.pixel(c, r);
    return n;
}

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
        ExpectSame(pic.name, pic.name.endsWith(".bmp") ? drawn.picture.convertToFormat(QImage::Format_RGB32)
                                                         : drawn.picture);
        if (!pic.mask.isEmpty()) ExpectSame(pic.mask, drawn.mask);
    }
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
        EXPECT_FALSE(names.contains(pic.name)) << "twice: " << pic.name.toStdString();
        names << pic.name;
        if (!pic.mask.isEmpty()) names << pic.mask;
        DrawnPicture drawn;
        EXPECT_TRUE(pic.derived() || DrawPicture(pic, &drawn, &error)) << error.toStdString();
    }
}

}  // namespace

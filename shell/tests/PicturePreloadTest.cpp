#include "Param/screen/BoardPicture.h"
#include "testsupport/TempRoot.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Picture(QImage::Format format, QColor fill) {
    QImage image(120, 80, format);
    image.fill(fill);
    QPainter p(&image);
    p.fillRect(10, 10, 50, 30, QColor(20, 200, 90, 128));
    return image;
}

}  // namespace

// Whoever decodes a picture, the preloading thread or the window asking for
// it first, the window paints the same pixmap as one decoded on the spot.
TEST(PicturePreload, EveryPictureIsThePixmapDecodedOnTheSpot) {
    TempRoot root;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"Alpha.png", Encoded(Picture(QImage::Format_ARGB32, QColor(200, 30, 30, 60)), "png")},
        {"Opaque.png", Encoded(Picture(QImage::Format_RGB32, Qt::blue), "png")},
        // Opaque pixels in a format with alpha: painted as an opaque pixmap.
        {"OpaqueAlpha.png", Encoded(Picture(QImage::Format_RGB32, Qt::blue).convertToFormat(QImage::Format_ARGB32), "png")},
        {"Mono.png", Encoded(Picture(QImage::Format_RGB32, Qt::white).convertToFormat(QImage::Format_Mono), "png")},
        {"Broken.png", "\x89PNG not really"},
        {"Frame.bmp", Encoded(Picture(QImage::Format_RGB32, Qt::yellow), "bmp")},
    };
    QStringList names;
    for (int copy = 0; copy < 4; ++copy)
        for (const auto& c : cases) {
            names << QString("/home/images/%1%2").arg(copy).arg(c.name);
            root.write(names.last(), c.bytes);
        }
    PreloadBoardPictures("/home/images");
    // Asked last to first, so the window and the thread each take some.
    for (int i = names.size() - 1; i >= 0; --i) {
        const QByteArray bytes = root.read(names[i]);
        QPixmap expected;
        expected.loadFromData(bytes);
        const QPixmap& got = BoardPicture(names[i].toUtf8().constData());
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(got.isNull(), expected.isNull());
        EXPECT_EQ(got.hasAlphaChannel(), expected.hasAlphaChannel());
        EXPECT_EQ(got.toImage(), expected.toImage());
        EXPECT_EQ(&BoardPicture(names[i].toUtf8().constData()), &got) << "kept, not decoded again";
    }
    EXPECT_TRUE(BoardPicture("/home/images/Missing.png").isNull());
}

#include "Param/screen/BoardPicture.h"
#include "testsupport/TempRoot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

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

// Qt's pooled conversion of a large picture leaves a write behind on the
// caller's stack (its last worker clears a bit there after the caller has
// gone on), which on the 32-bit board breaks a pointer: no decode, the
// preloading thread's or the window's own, may hand work to Qt's pool. With
// the pool's one thread held, such a decode would wait until it is let go.
TEST(PicturePreload, NoDecodeWaitsForQtsThreadPool) {
    TempRoot root;
    // Over 128 KiB of pixels with alpha: Qt would split its conversion.
    QImage big(400, 240, QImage::Format_ARGB32);
    big.fill(QColor(10, 120, 240, 100));
    const QByteArray bytes = Encoded(big, "png");
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        names << QString("/home/images/Big%1.png").arg(i);
        root.write(names.last(), bytes);
    }

    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    std::promise<void> letGo;
    std::shared_future<void> held = letGo.get_future().share();
    pool->start([held] { held.wait(); });
    std::promise<void> decoded;
    std::atomic<bool> waited{false};
    // Only a decode that waits for the pool ever meets this time-out.
    std::thread watchdog([&, done = decoded.get_future()] {
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return;
        waited = true;
        letGo.set_value();
    });

    PreloadBoardPictures("/home/images");
    // Asked last to first, so the window and the thread each take some.
    for (int i = names.size() - 1; i >= 0; --i)
        EXPECT_FALSE(BoardPicture(names[i].toUtf8().constData()).isNull()) << names[i].toStdString();
    decoded.set_value();
    watchdog.join();
    if (!waited) letGo.set_value();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    EXPECT_FALSE(waited) << "a decode waited for Qt's thread pool";
}

namespace {
// Threads of this process by the name the preloading thread gives itself.
int PreloadingThreads() {
    int n = 0;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "wg-pictures") ++n;
    }
    return n;
}
}  // namespace

// A stop signal may come while pictures still decode: the stop ends the
// preloading thread before it returns, and the pictures it left are decoded
// when asked for.
TEST(PicturePreload, AStopEndsThePreloadingAndLeavesThePicturesToTheWindow) {
    TempRoot root;
    const QByteArray bytes = Encoded(Picture(QImage::Format_ARGB32, QColor(200, 30, 30, 60)), "png");
    QStringList names;
    for (int i = 0; i < 300; ++i) {
        names << QString("/home/images/P%1.png").arg(i, 3, 10, QChar('0'));
        root.write(names.last(), bytes);
    }
    PreloadBoardPictures("/home/images");
    StopBoardPicturePreload();
    EXPECT_EQ(PreloadingThreads(), 0);
    QPixmap expected;
    expected.loadFromData(bytes);
    for (const QString& name : names)
        ASSERT_EQ(BoardPicture(name.toUtf8().constData()).toImage(), expected.toImage()) << name.toStdString();
}

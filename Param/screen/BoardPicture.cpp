#include "Param/screen/BoardPicture.h"

#include "platform/seams/RegularFile.h"
#include "platform/seams/Root.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QRgb>
#include <QSet>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {
constexpr size_t kMostPictureBytes = 16 << 20;  // a full-screen picture is far smaller
constexpr const char* kPreloaderName = "wg-pictures";

// In place, pixel by pixel, never by QImage::convertTo: Qt spreads a large
// conversion over its thread pool, and the pool's last worker still clears
// the top bit of a word on the caller's stack after the conversion has
// returned. On the 32-bit board that word is a whole pointer of whatever the
// caller (or the next thread given the same stack) runs next.
void Premultiply(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = qPremultiply(row[x]);
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

// Premultiplied, as the raster engine paints it; the pixmap made from it
// keeps the data (or makes a fully opaque one opaque in place).
QImage Decode(const QString& hostPath) {
    QByteArray bytes;
    if (!RegularFile::Read(hostPath.toStdString(), kMostPictureBytes, bytes)) return {};
    QImage image = QImage::fromData(bytes);
    if (image.format() == QImage::Format_ARGB32) Premultiply(image);
    return image;
}

// The pictures the preloading thread has decoded and not yet handed over,
// and the ones it has taken on or the GUI thread claimed (by host path).
class Preloaded {
public:
    ~Preloaded() { Stop(); }

    // Leaves the pictures not yet begun to whoever asks for them.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        stop_ = false;
    }

    void Start(const QString& hostFolder) {
        if (thread_.joinable()) return;
        const QStringList names = QDir(hostFolder).entryList({"*.png"}, QDir::Files, QDir::Name);
        thread_ = std::thread([this, hostFolder, names] {
            pthread_setname_np(pthread_self(), kPreloaderName);
            for (const QString& name : names) {
                if (stop_.load()) break;
                const QString path = hostFolder + '/' + name;
                if (!Claim(path)) continue;
                QImage image = Decode(path);
                std::lock_guard<std::mutex> guard(m_);
                decoded_.insert(path, std::move(image));
                cv_.notify_all();
            }
        });
    }

    // The picture, whoever decodes it; each path is decoded once.
    QImage Take(const QString& hostPath) {
        std::unique_lock<std::mutex> lock(m_);
        if (!claimed_.contains(hostPath)) {
            claimed_.insert(hostPath);
            lock.unlock();
            return Decode(hostPath);
        }
        cv_.wait(lock, [&] { return decoded_.contains(hostPath); });
        return decoded_.take(hostPath);
    }

private:
    bool Claim(const QString& path) {
        std::lock_guard<std::mutex> guard(m_);
        if (claimed_.contains(path)) return false;
        claimed_.insert(path);
        return true;
    }

    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::condition_variable cv_;
    QSet<QString> claimed_;
    QHash<QString, QImage> decoded_;
    std::thread thread_;
};

Preloaded& Preload() {
    static Preloaded preloaded;
    return preloaded;
}

}  // namespace

const QPixmap& BoardPicture(const char* boardPath) {
    // Keyed by the mapped path: tests run on several roots in one process.
    static QHash<QString, QPixmap> cache;
    const QString path = Root::Path(QString(boardPath ? boardPath : ""));
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.insert(path, QPixmap::fromImage(Preload().Take(path)));
    return *it;
}

void PreloadBoardPictures(const char* boardFolder) { Preload().Start(Root::Path(QString(boardFolder))); }

void StopBoardPicturePreload() { Preload().Stop(); }

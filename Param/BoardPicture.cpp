#include "Param/BoardPicture.h"

#include "platform/RegularFile.h"
#include "platform/Root.h"

#include <QHash>
#include <QString>

namespace {
constexpr size_t kMostPictureBytes = 16 << 20;  // a full-screen picture is far smaller
}  // namespace

const QPixmap& BoardPicture(const char* boardPath) {
    // Keyed by the mapped path: tests run on several roots in one process.
    static QHash<QString, QPixmap> cache;
    const QString path = Root::Path(QString(boardPath ? boardPath : ""));
    auto it = cache.find(path);
    if (it == cache.end()) {
        QPixmap picture;
        QByteArray bytes;
        if (RegularFile::Read(path.toStdString(), kMostPictureBytes, bytes)) picture.loadFromData(bytes);
        it = cache.insert(path, picture);
    }
    return *it;
}

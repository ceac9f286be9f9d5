#include "Param/BoardPicture.h"

#include "platform/Root.h"

#include <QHash>
#include <QString>

const QPixmap& BoardPicture(const char* boardPath) {
    // Keyed by the mapped path: tests run on several roots in one process.
    static QHash<QString, QPixmap> cache;
    const QString path = Root::Path(QString(boardPath ? boardPath : ""));
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.insert(path, QPixmap(path));
    return *it;
}

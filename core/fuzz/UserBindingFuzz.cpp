// The text of a user-key binding file on any bytes: what is taken back lies
// inside a root without a ".." part or a line end, and writes back as the
// same bytes.
#include "core/state/UserBinding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString path = UserBinding::Decode(bytes);
    if (path.isEmpty()) return 0;
    bool inRoot = false;
    for (const char* root : UserBinding::kRoots) inRoot = inRoot || path.startsWith(QString(root) + '/');
    if (!inRoot || path.contains('\n') || path.split('/').contains("..") || bytes.size() > UserBinding::kMaxBytes)
        abort();
    if (UserBinding::Encode(path) != bytes) abort();
    return 0;
}

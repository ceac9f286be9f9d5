/*
 * Maps board paths to host paths under the folder in WAVEGEN_ROOT and back. The variable is read
 * at first use and cached under a mutex until Reload(); unset or empty means no simulation, and
 * paths then pass unchanged.
 */
#include "platform/Root.h"

#include <QByteArray>
#include <cstdlib>
#include <mutex>

namespace Root {
namespace {

std::mutex gLock;
bool gLoaded = false;
std::string gDir;

const std::string& DirUtf8() {
    std::lock_guard<std::mutex> guard(gLock);
    if (!gLoaded) {
        const char* env = std::getenv("WAVEGEN_ROOT");
        // Trailing slashes are cut next, so "/tmp/sim/" and "/run/x" join as "/tmp/sim/run/x".
        gDir = env ? env : "";
        while (gDir.size() > 1 && gDir.back() == '/') gDir.pop_back();
        gLoaded = true;
    }
    return gDir;
}

}  // namespace

bool Simulated() { return !DirUtf8().empty(); }

QString Dir() { return QString::fromStdString(DirUtf8()); }

std::string Path(const std::string& boardPath) {
    const std::string& dir = DirUtf8();
    if (dir.empty() || boardPath.empty() || boardPath[0] != '/') return boardPath;
    return dir + boardPath;
}

std::string Path(const char* boardPath) { return Path(std::string(boardPath ? boardPath : "")); }

QString Path(const QString& boardPath) { return QString::fromStdString(Path(boardPath.toStdString())); }

QString BoardPath(const QString& hostPath) {
    const QString dir = Dir();
    // Matching with the slash keeps "/tmp/sim2/x" out of the root "/tmp/sim"; mid() then keeps the
    // leading slash.
    if (dir.isEmpty() || !hostPath.startsWith(dir + '/')) return hostPath;
    return hostPath.mid(dir.size());
}

void Reload() {
    std::lock_guard<std::mutex> guard(gLock);
    gLoaded = false;
}

}  // namespace Root

#include "platform/seams/Root.h"

#include <QByteArray>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace Root {
namespace {

// The root is fixed once and read without a lock from then on (the key
// interrupt may run in the middle of any Path). A re-arm installs a new
// text and keeps the old ones, since a reader may still hold one.
std::atomic<const std::string*> gDir{nullptr};
std::mutex gArmLock;
std::vector<std::unique_ptr<const std::string>> gTexts;

const std::string* Arm() {
    const char* env = std::getenv("WAVEGEN_ROOT");
    auto dir = std::make_unique<std::string>(env ? env : "");
    while (dir->size() > 1 && dir->back() == '/') dir->pop_back();
    std::lock_guard<std::mutex> guard(gArmLock);
    const std::string* text = dir.get();
    gTexts.push_back(std::move(dir));
    gDir.store(text, std::memory_order_release);
    return text;
}

const std::string& DirUtf8() {
    const std::string* dir = gDir.load(std::memory_order_acquire);
    return dir ? *dir : *Arm();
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
    if (dir.isEmpty() || !hostPath.startsWith(dir + '/')) return hostPath;
    return hostPath.mid(dir.size());
}

void Reload() { Arm(); }

}  // namespace Root

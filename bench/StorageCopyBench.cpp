// The storage menu's copy of one 64 MiB file (temporary beside the target,
// checked reads and writes, rename) against a plain read/write loop of the
// same 131072-byte chunks onto the target itself. The copy should keep at
// least 0.8 of the plain loop's rate.
#include "shell/menus/StorageCopy.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int64_t kFileBytes = int64_t(64) << 20;

struct CopyFiles {
    QTemporaryDir dir;
    QString source = dir.path() + "/source.bsv";
    QString target = dir.path() + "/target.bsv";
    CopyFiles() {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly)) return;
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i) block[i] = char(i * 2654435761u >> 13);
        for (int64_t n = 0; n < kFileBytes; n += block.size()) f.write(block);
    }
};

bool PlainCopy(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::unique_ptr<char[]> buf(new char[StorageCopy::kChunk]);
    bool ok = in >= 0 && out >= 0;
    while (ok) {
        const ssize_t n = ::read(in, buf.get(), size_t(StorageCopy::kChunk));
        if (n <= 0) break;
        ok = ::write(out, buf.get(), size_t(n)) == n;
    }
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return ok;
}

}  // namespace

static void BM_StorageCopy64MiB(benchmark::State& state) {
    CopyFiles files;
    for (auto _ : state) {
        if (!StorageCopy::Copy(files.source, files.target)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_StorageCopy64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PlainCopy64MiB(benchmark::State& state) {
    CopyFiles files;
    for (auto _ : state) {
        if (!PlainCopy(files.source, files.target)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_PlainCopy64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

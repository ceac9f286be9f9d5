#pragma once
#include <QString>
#include <cstdint>
#include <functional>

// One file copied as the storage menu copies it: in chunks, through a new
// temporary file beside the target that replaces the target only once the
// whole source has been read and written. Nothing is synced: a caller that
// copies several files syncs once after the last.
namespace StorageCopy {

constexpr int64_t kChunk = 131072;

// Told before each chunk: the source's size and the bytes still to read.
using Progress = std::function<void(int64_t size, int64_t remaining)>;

// Host paths. False when the source is no regular file or cannot be read
// whole, or the target cannot be written; the old target then stays as it
// was and no temporary is left.
bool Copy(const QString& sourceHost, const QString& targetHost, const Progress& progress = {});

}  // namespace StorageCopy

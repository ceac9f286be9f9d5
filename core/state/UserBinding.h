#pragma once
#include "core/record/StorePaths.h"

#include <QByteArray>
#include <QString>

// The text of a user-key binding file: the board path of the bound file in
// UTF-8, at most 255 bytes, with no line end, inside one of the roots below
// and without a ".." part. The same rules hold for reading and writing, so a
// path that is written reads back as itself.
namespace UserBinding {

constexpr int kMaxBytes = 255;
constexpr const char* kRoots[] = {StorePaths::ArbWaveLib, StorePaths::InternalDisk, StorePaths::RootHome};

// The path a binding file's bytes name, or empty when they are refused.
QString Decode(const QByteArray& text);
// The bytes to write for a path, or empty when it may not be written.
QByteArray Encode(const QString& path);

}  // namespace UserBinding

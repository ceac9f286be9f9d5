#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstddef>
#include <string>

// Every file the program reads is opened here: only a regular file is read.
// The open does not block (a FIFO or a device at the path never hangs the
// caller) and what it opened is checked with fstat before the first read.
// Paths are host paths (already mapped through Root::Path).
namespace RegularFile {

// A blocking read-only, close-on-exec descriptor of a regular file, or -1.
int Open(const std::string& hostPath);

// Opens the file into f for reading (f closes the descriptor); false when the
// path is no regular file or cannot be opened.
bool Open(QFile& f, const QString& hostPath);

// At most maxBytes of the file's start into out; false when the path is no
// regular file or a read fails.
bool Read(const std::string& hostPath, size_t maxBytes, QByteArray& out);

}  // namespace RegularFile

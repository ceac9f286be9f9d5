/*
 * Points WAVEGEN_ROOT at the temporary folder for the object's lifetime and puts the earlier value
 * back afterwards, calling Root::Reload after each change so that Root follows. Roots may nest,
 * provided they end in reverse order.
 */
#include "testsupport/TempRoot.h"

#include "platform/seams/Root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

TempRoot::TempRoot() {
    if (const char* old = std::getenv("WAVEGEN_ROOT")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    setenv("WAVEGEN_ROOT", dir_.path().toLocal8Bit().constData(), 1);
    Root::Reload();
}

TempRoot::~TempRoot() {
    // An empty variable differs from an unset one, so a flag decides, not the string.
    if (hadPrevious_)
        setenv("WAVEGEN_ROOT", previous_.c_str(), 1);
    else
        unsetenv("WAVEGEN_ROOT");
    Root::Reload();
}

void TempRoot::write(const QString& boardPath, const QByteArray& bytes) const {
    const QString path = file(boardPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray TempRoot::read(const QString& boardPath) const {
    QFile f(file(boardPath));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TempRoot::exists(const QString& boardPath) const { return QFileInfo::exists(file(boardPath)); }

#pragma once
// Pictures kept for a look by eye in <build>/artefacts, in the colours seen
// on the panel (red and blue swapped back).
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

inline QString ArtefactDir() {
    const QString dir = QDir::current().filePath("artefacts");
    QDir().mkpath(dir);
    return dir;
}

// name may hold folders below artefacts/.
inline void Keep(const QImage& screen, const QString& name) {
    const QString path = ArtefactDir() + "/" + name;
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(screen.convertToFormat(QImage::Format_RGB32).rgbSwapped().save(path)) << path.toStdString();
}

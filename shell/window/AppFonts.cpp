/*
 * Registers the font file when it exists, then judges success by the font database's family list
 * alone, so a failed load still returns true if the system supplies the family.
 */
#include "shell/window/AppFonts.h"

#include "platform/seams/Root.h"

#include <QDebug>
#include <QFileInfo>
#include <QFontDatabase>

namespace AppFonts {

bool Register() {
    const QString file = Root::Path(QString(kFile));
    if (QFileInfo::exists(file) && QFontDatabase::addApplicationFont(file) < 0)
        qDebug() << "Cannot load the font file" << kFile;
    if (QFontDatabase().families().contains(kFamily)) return true;
    qDebug() << "Font family" << kFamily << "is not available";
    return false;
}

}  // namespace AppFonts

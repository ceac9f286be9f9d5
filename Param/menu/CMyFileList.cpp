/*
 * Fills the caller's list by walking a folder and its subfolders recursively. The constructor does
 * the whole walk; the destructor only lowers pliesNum, the static count that recursion also uses.
 * An outermost object clears the list and fixes the root for checking links, while one built
 * during another's lifetime appends and starts a level deeper.
 */
#include "Param/menu/CMyFileList.h"

#include "platform/seams/Root.h"

#include <QDebug>
#include <QFile>
#include <algorithm>

int CMyFileList::pliesNum = 0;
QString CMyFileList::walkRoot;

CMyFileList::CMyFileList(QString folder, QString nameFilter, QList<QFileInfo>& list, int depth,
                         QFlags<QDir::Filter> filters) {
    const QString host = Root::Path(folder);
    if (pliesNum == 0) {
        list.clear();
        walkRoot = QFileInfo(host).canonicalFilePath();
    }
    ++pliesNum;
    ListHost(host, nameFilter, list, depth, filters);
}

CMyFileList::~CMyFileList() { --pliesNum; }

void CMyFileList::ListHost(const QString& hostFolder, const QString& nameFilter, QList<QFileInfo>& list, int depth,
                           QFlags<QDir::Filter> filters) {
    const QDir dir(hostFolder);
    const QDir::SortFlags byName = QDir::Name | QDir::IgnoreCase;
    for (const QFileInfo& entry : dir.entryInfoList({nameFilter}, filters | QDir::NoDotAndDotDot, byName))
        if (IsUtf8Name(entry) && InsideRoot(entry)) list.append(entry);
    // For an outermost object the starting folder is level 1: depth 1 lists it alone, depth 2 adds
    // its direct subfolders.
    if (pliesNum < depth) {
        // Subfolders are matched with "*", as a filter such as "*.bsv" would hide them.
        const QFileInfoList subs =
            dir.entryInfoList({"*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, byName | QDir::DirsLast);
        for (const QFileInfo& sub : subs) {
            if (!IsUtf8Name(sub)) continue;
            ++pliesNum;
            ListHost(sub.filePath(), nameFilter, list, depth, filters);
            --pliesNum;
        }
    }
}

// A link is followed only when its target stays inside the walk's folder.
bool CMyFileList::InsideRoot(const QFileInfo& entry) {
    if (!entry.isSymLink()) return true;
    const QString target = entry.canonicalFilePath();
    // A dangling link has an empty canonical path and is refused.
    if (target.isEmpty() || walkRoot.isEmpty()) return false;
    // The slash keeps root /m/usb from accepting /m/usb2/x.
    return target.startsWith(walkRoot + '/');
}

// A name that is not UTF-8 comes back with replacement characters (or, under
// another codec, as bytes that do not decode as UTF-8).
bool CMyFileList::IsUtf8Name(const QFileInfo& entry) {
    const QString name = entry.fileName();
    if (name.contains(QChar::ReplacementCharacter)) return false;
    const QByteArray bytes = QFile::encodeName(name);
    return QString::fromUtf8(bytes).toUtf8() == bytes && !QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter);
}

QString CMyFileList::Shown(const QString& path) {
    auto special = [](QChar c) {
        return c == '"' || c == '\\' || c.category() == QChar::Other_Control ||
               c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
    };
    if (std::none_of(path.begin(), path.end(), special)) return path;
    QString text = "\"";
    for (QChar c : path) {
        if (c == '"' || c == '\\')
            text += QString('\\') + c;
        else if (special(c))
            text += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        else
            text += c;
    }
    return text + '"';
}

void CMyFileList::test(QList<QFileInfo>& list) {
    for (const QFileInfo& entry : list) qDebug().noquote() << 1 << Shown(Root::BoardPath(entry.absoluteFilePath()));
}

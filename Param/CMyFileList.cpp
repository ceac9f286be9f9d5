/*
 * Lists matching entries under a board folder, each folder's own entries before those of its
 * subfolders. The static pliesNum is both the nesting level and the sign that another object is
 * alive. Only a constructor that finds it at zero clears the list and sets walkRoot, the folder
 * links are checked against.
 */
#include "Param/CMyFileList.h"

#include "platform/Root.h"

#include <QDebug>

int CMyFileList::pliesNum = 0;
QString CMyFileList::walkRoot;

CMyFileList::CMyFileList(QString folder, QString nameFilter, QList<QFileInfo>& list, int depth,
                         QFlags<QDir::Filter> filters) {
    const QString host = Root::Path(folder);
    if (pliesNum == 0) {
        list.clear();
        walkRoot = QFileInfo(host).canonicalFilePath();
    }
    // Undone by the destructor, not here. The top folder is level 1, so depth 1 lists it without
    // its subfolders.
    ++pliesNum;
    ListHost(host, nameFilter, list, depth, filters);
}

CMyFileList::~CMyFileList() { --pliesNum; }

void CMyFileList::ListHost(const QString& hostFolder, const QString& nameFilter, QList<QFileInfo>& list, int depth,
                           QFlags<QDir::Filter> filters) {
    const QDir dir(hostFolder);
    const QDir::SortFlags byName = QDir::Name | QDir::IgnoreCase;
    for (const QFileInfo& entry : dir.entryInfoList({nameFilter}, filters | QDir::NoDotAndDotDot, byName))
        if (InsideRoot(entry)) list.append(entry);
    if (pliesNum < depth) {
        // Links are left out, so a link cycle cannot make the recursion endless.
        const QFileInfoList subs =
            dir.entryInfoList({"*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, byName | QDir::DirsLast);
        for (const QFileInfo& sub : subs) {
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
    // The canonical path is empty when the link's target does not exist.
    if (target.isEmpty() || walkRoot.isEmpty()) return false;
    // The added slash keeps /a/bc from passing as inside /a/b.
    return target.startsWith(walkRoot + '/');
}

void CMyFileList::test(QList<QFileInfo>& list) {
    for (const QFileInfo& entry : list) qDebug().noquote() << 1 << Root::BoardPath(entry.absoluteFilePath());
}

#pragma once
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>

// Lists the entries of a folder that match a name filter and, down to a
// depth, those of its subfolders: a folder's own entries first, then each
// subfolder's, by name with case ignored. Construct one and drop it at once.
//
// Folders are board paths; the entries are the files themselves (host paths
// in the simulation, see Root::BoardPath). A walk never leaves the folder it
// started in: symbolic links are listed only when they point inside it, and
// subfolders reached through a link are not entered; with QDir::NoSymLinks
// in the filters no link is listed at all. Entries whose names are not
// UTF-8 are neither listed nor entered: their paths would name other files.
class CMyFileList {
public:
    CMyFileList(QString folder, QString nameFilter, QList<QFileInfo>& list, int depth,
                QFlags<QDir::Filter> filters);
    ~CMyFileList();
    CMyFileList(const CMyFileList&) = delete;
    CMyFileList& operator=(const CMyFileList&) = delete;

    // One debug line per entry: the number 1, then its absolute path. A path
    // with a control character, a line separator, '"' or '\\' is written in
    // double quotes with those escaped, so no name can forge a line.
    static void test(QList<QFileInfo>& list);
    // A path as test() writes it.
    static QString Shown(const QString& path);

    // Nesting depth of the listing in progress; 0 when none runs.
    static int pliesNum;

private:
    static void ListHost(const QString& hostFolder, const QString& nameFilter, QList<QFileInfo>& list, int depth,
                         QFlags<QDir::Filter> filters);
    static bool InsideRoot(const QFileInfo& entry);
    static bool IsUtf8Name(const QFileInfo& entry);
    static QString walkRoot;  // canonical host path of the outermost folder
};

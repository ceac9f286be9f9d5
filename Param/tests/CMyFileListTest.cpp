/*
 * Lists a small folder tree with CMyFileList and compares the names, their order and the reach of
 * the walk. The constructor does the whole listing into the caller's QList, so the tests create a
 * temporary and then read the list. Tree builds the files and links under a TempRoot, and its
 * names() turns the host paths found back into short names relative to Lib. The static pliesNum
 * must be 0 again after a listing, even after one of a missing folder. The last tests catch what
 * CMyFileList::test writes by swapping in a Qt message handler.
 */
#include "Param/menu/CMyFileList.h"
#include "platform/seams/Root.h"
#include "testsupport/TempRoot.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString Lib = "/home/ArbWaveLib/T";

// A small library folder with subfolders, a hidden file and links that point
// inside and outside of it.
struct Tree {
    TempRoot root;
    Tree() {
        // The mixed case makes the order visible: A, b, link_in, Sub0, sub1 is sorted without
        // regard to case. The hidden file matches *.bsv but must not appear.
        for (const char* f : {"/b.bsv", "/A.bsv", "/c.txt", "/.hidden.bsv", "/Sub0/w.bsv", "/sub1/x.bsv",
                              "/sub1/deep/y.bsv", "/sub1/deep/deeper/z.bsv"})
            root.write(Lib + f, "x");
        root.write("/outside/evil.bsv", "x");
        const QString host = root.file(Lib);
        QFile::link(host + "/b.bsv", host + "/link_in.bsv");
        QFile::link(root.file("/outside/evil.bsv"), host + "/link_file_out.bsv");
        QFile::link(root.file("/outside"), host + "/link_out");
        // This link lies one level down, so the rule against leaving the folder is also tested
        // inside a subfolder.
        QFile::link(root.file("/outside"), host + "/sub1/zz_link_out");
    }
    QStringList names(int depth, QFlags<QDir::Filter> filters, const QString& filter = "*.bsv") {
        QList<QFileInfo> list;
        { CMyFileList(Lib, filter, list, depth, filters); }
        QStringList out;
        // absoluteFilePath does not resolve links, so link_in.bsv keeps its own name. Lib has 18
        // characters, and mid(19) also drops the slash: Lib + "/sub1/x.bsv" becomes "sub1/x.bsv".
        for (const QFileInfo& e : list) out << Root::BoardPath(e.absoluteFilePath()).mid(Lib.size() + 1);
        return out;
    }
};

}  // namespace

TEST(CMyFileList, DepthOneListsTheFolderAloneInNameOrder) {
    Tree t;
    EXPECT_EQ(t.names(1, QDir::Files), QStringList({"A.bsv", "b.bsv", "link_in.bsv"}));
    EXPECT_EQ(CMyFileList::pliesNum, 0);
}

TEST(CMyFileList, PickerOpeningListsSubfoldersAmongFiles) {
    Tree t;
    // QDir::AllDirs exempts folders from the name filter, so Sub0 and sub1 appear although they do
    // not match *.bsv.
    EXPECT_EQ(t.names(1, QDir::Files | QDir::AllDirs), QStringList({"A.bsv", "b.bsv", "link_in.bsv", "Sub0", "sub1"}));
}

TEST(CMyFileList, DepthThreeWalksTwoFolderLevelsDownFolderFirst) {
    Tree t;
    // Depth counts the start folder as 1, so sub1/deep is the third level and deeper/z.bsv, on the
    // fourth, is left out.
    EXPECT_EQ(t.names(3, QDir::Files),
              QStringList({"A.bsv", "b.bsv", "link_in.bsv", "Sub0/w.bsv", "sub1/x.bsv", "sub1/deep/y.bsv"}));
    EXPECT_EQ(t.names(2, QDir::Files), QStringList({"A.bsv", "b.bsv", "link_in.bsv", "Sub0/w.bsv", "sub1/x.bsv"}));
}

TEST(CMyFileList, NeverLeavesItsFolderThroughLinks) {
    Tree t;
    // Depth 5 exceeds the four levels of the tree and "*" matches every name, so neither the depth
    // nor the filter can be what hides the links.
    for (const QString& n : t.names(5, QDir::Files | QDir::AllDirs, "*")) {
        EXPECT_FALSE(n.contains("link_out")) << n.toStdString();
        EXPECT_FALSE(n.contains("evil")) << n.toStdString();
        EXPECT_FALSE(n.contains("link_file_out")) << n.toStdString();
    }
}

TEST(CMyFileList, ListClearedOnlyByTheOutermostListing) {
    Tree t;
    // The stale entry must be gone afterwards, because a listing starts by emptying the caller's
    // list.
    QList<QFileInfo> list{QFileInfo("stale")};
    { CMyFileList(Lib, "*.txt", list, 1, QDir::Files); }
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].fileName(), "c.txt");
}

TEST(CMyFileList, MissingFolderListsNothing) {
    TempRoot root;
    QList<QFileInfo> list{QFileInfo("stale")};
    { CMyFileList("/media/sda1", "*", list, 3, QDir::Files); }
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(CMyFileList::pliesNum, 0);
}

TEST(RootBoardPath, InvertsThePathMapping) {
    TempRoot root;
    EXPECT_EQ(Root::BoardPath(Root::Path(QString("/home/a.bsv"))), "/home/a.bsv");
    // A path outside the root comes back unchanged.
    EXPECT_EQ(Root::BoardPath("/elsewhere/a"), "/elsewhere/a");
}

namespace {
// A Qt message handler is a plain function and can capture nothing, so the lines go to a static
// list. It outlives a test, hence the clear() before each capture.
QStringList& DebugLines() {
    static QStringList lines;
    return lines;
}
void CaptureDebug(QtMsgType, const QMessageLogContext&, const QString& msg) { DebugLines() << msg; }
}  // namespace

TEST(CMyFileList, TestWritesOneLinePerEntryWithTheNumberOneAndTheAbsolutePath) {
    Tree t;
    QList<QFileInfo> list;
    { CMyFileList(Lib, "*.bsv", list, 1, QDir::Files); }
    list = list.mid(0, 2);
    DebugLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureDebug);
    CMyFileList::test(list);
    // The former handler goes back before the comparison, so the capture covers the output of
    // test() alone.
    qInstallMessageHandler(previous);
    EXPECT_EQ(DebugLines(), QStringList({"1 " + Lib + "/A.bsv", "1 " + Lib + "/b.bsv"}));
}

TEST(CMyFileList, TestQuotesNamesThatCouldForgeALine) {
    TempRoot root;
    // Written raw, this name would give two lines, the second looking like a genuine entry "1
    // forged.bsv".
    const QString forged = Lib + "/a.bsv\n1 forged.bsv";
    root.write(forged, "x");
    root.write(Lib + "/q\"\\.bsv", "x");
    QList<QFileInfo> list;
    { CMyFileList(Lib, "*", list, 1, QDir::Files); }
    ASSERT_EQ(list.size(), 2);
    DebugLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureDebug);
    CMyFileList::test(list);
    qInstallMessageHandler(previous);
    EXPECT_EQ(DebugLines(), QStringList({"1 \"" + Lib + "/a.bsv\\u000a1 forged.bsv\"",
                                         "1 \"" + Lib + "/q\\\"\\\\.bsv\""}));
    // A space alone does not cause quoting, whereas U+2028, the Unicode line separator, does.
    EXPECT_EQ(CMyFileList::Shown(Lib + "/plain name.bsv"), Lib + "/plain name.bsv");
    EXPECT_EQ(CMyFileList::Shown(QString("/a") + QChar(0x2028) + "b"), "\"/a\\u2028b\"");
}

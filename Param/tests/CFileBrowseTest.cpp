/*
 * Drives CFileBrowse with key codes and checks the list, the cursor, the chosen file and the
 * window. PickerTest builds a folder with files, a subfolder and two links, then sets the static
 * window geometry and takes the static wave check away. A test puts a picker over that folder,
 * opens it through init or a menu's enter, and sends keys to Onkey. An accepted file lands in the
 * caller's QFileInfo and is announced to the return item, if there is one, by LoadArbData.
 * FileList, FileWin and CheckArb are static, so pickers share them.
 */
#include "Param/menu/CFileBrowse.h"
#include "Param/menu/CFileBrowseDir.h"
#include "Param/tests/DialogFixture.h"
#include "platform/seams/Root.h"

#include <QLabel>

namespace {

// The item a picker returns to; counts the wave loads.
class ReturnItem : public CDirectory {
public:
    ReturnItem() : CDirectory(CH1, nullptr, MT_DIR, nullptr) {}
    void LoadArbData() override { ++loads; }
    int loads = 0;
};

class PickerTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Written from w11 down to w00, so a list in creation order would fail the name-order
        // test.
        for (int i = 11; i >= 0; --i) root_->write(QString("/home/ArbWaveLib/Common/w%1.bsv").arg(i, 2, 10, QChar('0')), "x");
        root_->write("/home/ArbWaveLib/Common/xsub/s.bsv", "x");
        root_->write("/outside/secret.bsv", "x");
        // Both links lead out of the browsed folder, one to a directory and one to a file. Neither
        // may be listed, not even a_link.bsv, which matches the *.bsv filter.
        QFile::link(root_->file("/outside"), root_->file("/home/ArbWaveLib/Common/Out"));
        QFile::link(root_->file("/outside/secret.bsv"), root_->file("/home/ArbWaveLib/Common/a_link.bsv"));
        CFileBrowse::SetWinArea(10, 128, 327, 280);
        CFileBrowse::SetFileShowPos(25, 60, 280);
        // The files hold just "x", which is no wave, so the check is switched off. It is static,
        // so TearDown has to put it back for whatever runs next.
        readerCheck_ = CFileBrowse::CheckArb;
        CFileBrowse::CheckArb = nullptr;
    }
    void TearDown() override {
        CFileBrowse::CheckArb = readerCheck_;
        DialogTest::TearDown();
    }
    std::function<bool(const QFileInfo&)> readerCheck_;
    static QStringList Names() {
        QStringList n;
        // Cuts off "/home/ArbWaveLib/Common/", which is 24 characters long, so a file in a
        // subfolder keeps its relative path, as in xsub/s.bsv.
        for (const QFileInfo& e : CFileBrowse::FileList) n << Root::BoardPath(e.absoluteFilePath()).mid(24);
        return n;
    }
};

}  // namespace

TEST_F(PickerTest, ListsItsFolderInNameOrderAndStaysInside) {
    QFileInfo result;
    ReturnItem back;
    CFileBrowseDir lib(CH1, Text(1, "BuiltIn"), MT_DIR, nullptr);
    CFileBrowse common(&back, CH1, Text(2, "Common"), "/home/ArbWaveLib/Common", "*.bsv", result);
    lib.Add(&common, -1);
    lib.enter(1);
    ASSERT_TRUE(CFileBrowse::FileWin);
    EXPECT_TRUE(CFileBrowse::FileWin->isVisible());
    EXPECT_EQ(CFileBrowse::FileWin->geometry(), QRect(10, 128, 327, 280));
    QStringList opening;
    for (int i = 0; i < 12; ++i) opening << QString("w%1.bsv").arg(i, 2, 10, QChar('0'));
    opening << "xsub";
    EXPECT_EQ(Names(), opening) << "files and subfolders, no link out of the folder";
    common.Onkey(KEY_F1, 1);
    opening.last() = "xsub/s.bsv";
    EXPECT_EQ(Names(), opening) << "its soft key lists files three levels deep";
}

TEST_F(PickerTest, KnobPagesTakesAFileAndCloses) {
    QFileInfo result;
    ReturnItem back;
    CFileBrowse picker(&back, CH1, Text(2, "Common"), "/home/ArbWaveLib/Common", "*.bsv", result);
    picker.init();
    picker.Onkey(KEY_KNOB_UP, 1);
    EXPECT_EQ(picker.SelIndex(), 0) << "no step before the first entry";
    for (int i = 0; i < 10; ++i) picker.Onkey(KEY_KNOB_DOWN, 1);
    EXPECT_EQ(picker.SelIndex(), 10);
    Shot("dialog-picker.png");
    EXPECT_EQ(picker.Onkey(KEY_RIGHT, 1), RUN_NOT_HANDLED);
    // Five more steps from 10 would reach 15, but the 13 entries end at index 12, the subfolder.
    // One step back then puts the cursor on w11.bsv.
    for (int i = 0; i < 5; ++i) picker.Onkey(KEY_KNOB_DOWN, 1);
    EXPECT_EQ(picker.SelIndex(), 12) << "stops at the last entry";
    picker.Onkey(KEY_KNOB_UP, 1);
    EXPECT_EQ(picker.Onkey(KEY_OK, 1), RUN_OK);
    EXPECT_EQ(result.fileName(), "w11.bsv");
    EXPECT_EQ(back.loads, 1);
    EXPECT_FALSE(CFileBrowse::FileWin->isVisible());
}

TEST_F(PickerTest, AWaveThatFailsItsCheckIsRefusedWithAPrompt) {
    QFileInfo result("/unchanged");
    CFileBrowse picker(nullptr, CH1, Text(2, "Common"), "/home/ArbWaveLib/Common", "*.bsv", result);
    CFileBrowse::CheckArb = [](const QFileInfo&) { return false; };
    picker.init();
    QString shown;
    // Queued before the key that opens the box, because the script looks at the box and presses a
    // key while Onkey is still running.
    Script({Look([&] { shown = Shown<CMessageBox>() ? "box" : ""; }), Key(1)});
    picker.Onkey(KEY_OK, 1);
    EXPECT_EQ(shown, "box");
    EXPECT_EQ(result.filePath(), "/unchanged");
    EXPECT_TRUE(CFileBrowse::FileWin->isVisible()) << "the picker stays open";
}

// The reader's own check: a wave whose data is one byte short is refused
// with the file-error box and the picker stays open; a whole one is taken.
TEST_F(PickerTest, TheReadersCheckRefusesAShortWave) {
    // The header announces 9 and 18 bytes follow, two for each; chopping one leaves 17.
    QByteArray good = "[HEAD]:\r\n[DATA]:9\r\n" + QByteArray(18, '\1');
    root_->write("/home/ArbWaveLib/Common/w00.bsv", good.chopped(1));
    root_->write("/home/ArbWaveLib/Common/w01.bsv", good);
    CFileBrowse::CheckArb = readerCheck_;
    QFileInfo result("/unchanged");
    ReturnItem back;
    CFileBrowse picker(&back, CH1, Text(2, "Common"), "/home/ArbWaveLib/Common", "*.bsv", result);
    picker.init();
    QString shown;
    Script({Look([&] {
                if (CMessageBox* box = Shown<CMessageBox>())
                    for (QLabel* l : box->findChildren<QLabel*>()) shown += l->text();
            }),
            Key(1)});
    picker.Onkey(KEY_OK, 1);
    EXPECT_TRUE(shown.contains("The file data or parameter errors.")) << shown.toStdString();
    EXPECT_EQ(result.filePath(), "/unchanged");
    EXPECT_TRUE(CFileBrowse::FileWin->isVisible());
    picker.Onkey(KEY_KNOB_DOWN, 1);
    picker.Onkey(KEY_OK, 1);
    EXPECT_EQ(result.fileName(), "w01.bsv");
    EXPECT_EQ(back.loads, 1);
}

TEST_F(PickerTest, EmptyFolderPathMakesABlankKeyAndATinyWindowStillShowsOneRow) {
    QString disk;
    QFileInfo result;
    CFileBrowse usb(nullptr, CH1, Text(3, "External"), disk, "*.bsv", result);
    EXPECT_TRUE(usb.IsNuLL());
    EXPECT_EQ(usb.GetMenuType(), MenuTypes(MT_NULL));
    // The picker follows the caller's string, not a copy taken at construction, so filling disk
    // later turns the blank key into an item.
    disk = "/media/sda1";
    EXPECT_FALSE(usb.IsNuLL());
    EXPECT_EQ(usb.GetMenuType(), MenuTypes(MT_ITEM));
    usb.init();
    EXPECT_TRUE(CFileBrowse::FileList.isEmpty()) << "a missing disk folder lists nothing";
    EXPECT_EQ(usb.Onkey(KEY_OK, 1), RUN_OK);
    EXPECT_TRUE(result.filePath().isEmpty());
    EXPECT_EQ(CFileBrowse::RowsPerPage(280), 10);
    EXPECT_EQ(CFileBrowse::RowsPerPage(30), 1);
    // With one row to a page, each of the three steps leaves the visible page, yet the cursor has
    // to reach index 3.
    CFileBrowse::SetWinArea(0, 0, 120, 30);
    CFileBrowse picker(nullptr, CH1, Text(2, "Common"), "/home/ArbWaveLib/Common", "*.bsv", result);
    picker.init();
    for (int i = 0; i < 3; ++i) picker.Onkey(KEY_KNOB_DOWN, 1);
    EXPECT_EQ(picker.SelIndex(), 3);
}

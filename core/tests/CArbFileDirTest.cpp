/*
 * Exercises the file layer above the wave reader: loading a chosen file with its message box and
 * progress bar, the folder tree of the source menu, and the shipped wave library. The first three
 * tests use the dialog fixture's main window, where register accesses have no effect; the last one
 * uses the simulated board. A load gives the number of points, 0 for a file it refuses and -1
 * while the main window is hidden.
 */
#include "core/synth/CArbFileDir.h"
#include "Param/dialogs/CProgressBar.h"
#include "Param/menu/CFileBrowse.h"
#include "Param/tests/DialogFixture.h"
#include "core/tests/ArbFixture.h"
#include "platform/seams/Root.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The main window and dialogs; no FPGA node, so every access is a no-op.
class ArbFileTest : public DialogTest {};

}  // namespace

TEST_F(ArbFileTest, HiddenWindowLoadsNothingAndABadFileShowsTheBox) {
    // Declares 1000 points but holds 999, so the data ends two bytes before the count is reached.
    root_->write("/home/ArbWaveLib/Common/bad.bsv", Bsv({Data(1000)}, Ramp(999, 0, 1)));
    root_->write("/home/ArbWaveLib/Common/good.bsv", Bsv({Data(100)}, Ramp(100, 0, 1)));
    ArbParam p;
    // Zero-filled so that the hidden load can be seen to write nothing: a ramp that did load would
    // start at negative full scale.
    std::vector<short> t(16384);
    QFileInfo good("/home/ArbWaveLib/Common/good.bsv"), bad("/home/ArbWaveLib/Common/bad.bsv");
    ui_->hide();
    EXPECT_EQ(CArbFileDir::LoadArbFile(CH1, p, good, t.data(), nullptr), -1);
    EXPECT_EQ(t[0], 0) << "nothing read";
    ui_->show();
    EXPECT_EQ(CArbFileDir::LoadArbFile(CH1, p, good, t.data(), nullptr), 100);
    QString shown;
    // Queued before the load because the box appears inside that call: the first step collects the
    // label texts, then the key closes the box and lets the load return.
    Script({Look([&] {
                if (CMessageBox* box = Shown<CMessageBox>())
                    for (QLabel* l : box->findChildren<QLabel*>()) shown += l->text() + "|";
            }),
            Key(1)});
    EXPECT_EQ(CArbFileDir::LoadArbFile(CH1, p, bad, t.data(), nullptr), 0);
    EXPECT_TRUE(shown.contains("The file data or parameter errors.")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Message")) << shown.toStdString();
}

// The loader shows "loading..." only above its threshold; the bar, shown or
// not, holds the key lock for the whole load and ends with it.
TEST_F(ArbFileTest, ALargeLoadShowsItsProgressAndHoldsTheKeysUntilItEnds) {
    Clock::VirtualSource clock;  // the pauses around the bar take no time
    Clock::Install(&clock);
    struct Case {
        int points;
        bool shown;
    };
    for (const Case c : {Case{ARB_PROGRESS_FROM, false}, Case{2 * ARB_PROGRESS_FROM, true}}) {
        QByteArray bytes = Bsv({"MAX:32767", "MIN:-32768", Data(c.points)}, std::vector<short>(size_t(c.points), 100));
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        bool loading = true, seen = false, locked = false;
        // Runs inside the load only when the bar lets queued events run.
        QTimer::singleShot(0, ui_.get(), [&] {
            // A load without a bar runs no events, so this timer is still pending when it returns;
            // the flag then keeps it from recording anything.
            if (!loading) return;
            for (CProgressBar* bar : ui_->findChildren<CProgressBar*>())
                for (QLabel* l : bar->findChildren<QLabel*>())
                    if (bar->isVisible() && l->text() == "loading...") seen = true;
            locked = CHostWindow::KeyBoardLock();
        });
        ArbParam p;
        std::vector<short> t(16384);
        const int loaded = CArbReader::LoadArb(file, CH1, t.data(), nullptr, p);
        EXPECT_GT(loaded, 0) << c.points;
        // Compared with the head's count rather than the declared one, because the head may cut a
        // long wave to whole 64-point blocks.
        EXPECT_EQ(loaded, p.count) << c.points;
        loading = false;
        // Runs a timer left over from the load while the locals it refers to still exist; left
        // queued, it would fire later with dangling references.
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, c.shown) << c.points;
        EXPECT_EQ(locked, c.shown) << c.points;
        EXPECT_EQ(CProgressBar::Alive(), 0) << c.points;
        EXPECT_FALSE(CHostWindow::KeyBoardLock()) << c.points;
    }
    // The installed source is a local of this test and must be detached before it is destroyed.
    Clock::Install(nullptr);
}

TEST_F(ArbFileTest, FolderTreeFollowsTheDiskAndSwallowsDigits) {
    QFileInfo result;
    CHostWindow::USBdev.clear();
    CArbFileDir dir(nullptr, CH2, Text(40, "Source"), MT_TDF_DIR, result, nullptr);
    ASSERT_EQ(dir.Size(), 3);
    auto* builtIn = dynamic_cast<CDirectory*>(dir[0]);
    ASSERT_NE(builtIn, nullptr);
    ASSERT_EQ(builtIn->Size(), 11);
    EXPECT_EQ(builtIn->ParentMenu(), &dir);
    QStringList folders;
    for (int i = 0; i < 11; ++i) folders << static_cast<CFileBrowse*>((*builtIn)[i])->GetFileDir();
    EXPECT_EQ(folders.first(), "/home/ArbWaveLib/Common");
    EXPECT_EQ(folders.last(), "/home/ArbWaveLib/Complex Wavelets");
    EXPECT_EQ(static_cast<CFileBrowse*>(dir[1])->GetFileDir(), "/media/mmcblk0p3/UserStorted");
    // The entry looks at the device path each time it is asked: null while the path is empty,
    // usable once one is set, without rebuilding the menu.
    auto* usb = static_cast<CFileBrowse*>(dir[2]);
    EXPECT_TRUE(usb->IsNuLL());
    CHostWindow::USBdev = "/media/sda1";
    EXPECT_FALSE(usb->IsNuLL());
    EXPECT_EQ(usb->GetFileDir(), "/media/sda1");
    CHostWindow::USBdev.clear();
    for (KBD_KEY k : {KEY_0, KEY_9, KEY_DOT, KEY_SIGN}) EXPECT_EQ(dir.Onkey(k, 1), RUN_OK);
    // builtIn is dir[0], so its eleven entries are deleted first, while it can still be indexed.
    for (int i = 0; i < 11; ++i) delete (*builtIn)[i];
    for (int i = 0; i < 3; ++i) delete dir[i];
}

// Every shipped wave passes the check and loads; each folder has one; the
// fallback wave and a packed wave are there.
TEST_F(ArbTest, TheBuiltInLibraryLoads) {
    QDir().mkpath(board_.root.file("/home"));
    ASSERT_TRUE(QFile::link(WAVEGEN_SOURCE_DIR "/data/home/ArbWaveLib", board_.root.file("/home/ArbWaveLib")));
    int packed = 0;
    for (const char* folder : CArbFileDir::kBuiltInPaths) {
        QDirIterator it(board_.root.file(folder), {"*.bsv"}, QDir::Files);
        int waves = 0;
        while (it.hasNext()) {
            // The iterator yields host paths, while the loader is given paths as the board sees
            // them.
            const QString path = Root::BoardPath(it.next());
            ++waves;
            EXPECT_TRUE(CArbFileDir::CheckArb(QFileInfo(path))) << path.toStdString();
            ArbParam p;
            EXPECT_GT(CArbFileDir::SetArbToPFGA(path, CH1, p, t16k_.data(), t2k_.data()), 7) << path.toStdString();
            packed += p.packed;
        }
        EXPECT_GT(waves, 0) << folder;
    }
    EXPECT_GT(packed, 0);
    EXPECT_TRUE(CArbFileDir::CheckArb(QFileInfo("/home/ArbWaveLib/Common/AbsSine.bsv")));
}

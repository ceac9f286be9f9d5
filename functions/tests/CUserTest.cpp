// The user menu's keys and cells, and the "User Setting" entry built on its
// own under a stand-in utility menu: its tree, the binding files it writes
// and a pick that rebinds a key.
#include "functions/user/CUser.h"

#include "Param/menu/CFileBrowse.h"
#include "Param/menu/CFileBrowseDir.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/texts/CLan.h"
#include "core/synth/CArbFileDir.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "core/record/StorePaths.h"
#include "functions/user/CUserN.h"
#include "functions/user/CUserNSet.h"
#include "functions/user/CUserSetDir.h"
#include "platform/seams/Clock.h"
#include "platform/seams/Root.h"
#include "testsupport/SimBoard.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Directories hold their children without owning them.
void DeleteTree(CParam* node) {
    // Works from the leaves up: the children go first, then the list is emptied so that the
    // directory's destructor finds no dangling pointers in it. Any node that is not a CDirectory
    // is treated as a leaf.
    if (auto* dir = dynamic_cast<CDirectory*>(node)) {
        for (CParam* child : dir->Children()) DeleteTree(child);
        dir->Children().clear();
    }
    delete node;
}

// The utility menu as the entry sees it: a menu with a screen.
class FakeUtility : public CGroupParam, public QWidget {
public:
    // Both item arguments are null, so the menu has no entries; init only counts its calls, which
    // lets a test see that the screen was set up.
    FakeUtility() : CGroupParam(CH_SYSTEM, nullptr, nullptr) {}
    void init() override { ++inits; }
    int inits = 0;
};

// The code under test keeps its state in globals: HWinfo, the file bindings in SysParam, the menu
// registry and the language map. SetUp puts them into a known state and TearDown undoes that, so
// tests do not depend on their order.
class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = HWinfo;
        // Zeroes the record after it was saved, so a test starts without any setting left by an
        // earlier one.
        std::memset(&HWinfo, 0, sizeof HWinfo);
        CLan().MakeLPKEnglish();
        for (int n = 0; n < USER_KEYS; ++n) SysParam.GetUserFileInfo(n) = QFileInfo();
        MenuRegistry::SetActiveMenu(nullptr);
        board_.Open();
    }
    void TearDown() override {
        CParam::ActiveParam = nullptr;
        MenuRegistry::SetActiveMenu(nullptr);
        // The browser window is shared through a static pointer and may not have been created by
        // the test; deleting null does nothing.
        delete CFileBrowse::FileWin.data();
        for (int n = 0; n < USER_KEYS; ++n) SysParam.GetUserFileInfo(n) = QFileInfo();
        CLan::ClearLanMap(LanMemMap, LanMapCount);
        HWinfo = saved_;
    }
    void Put(const QString& boardPath) { board_.root.write(boardPath, "x"); }
    // Binding files are numbered from 0 while the menu names count from 1, so User2 is bound by
    // the file ending in 1.
    QString Binding(int n) const { return QString(StorePaths::UserFileDir) + QString::number(n); }

    Clock::ScopedVirtual clock_;
    SimBoard board_;
    HWinfoRecord saved_;
};

TEST_F(UserTest, KeysOfTheUserMenu) {
    // Only key 3's slot names a file, of a kind a key leaves alone.
    Put("/home/root/notes.csv");
    // Slot 2 belongs to key 3, as slots count from 0. The other slots stay empty, which the
    // refusals in the table below rely on.
    SysParam.GetUserFileInfo(2) = QFileInfo("/home/root/notes.csv");
    CGroupParam channel(CH1, nullptr, nullptr);
    // The same group fills the base and top slots, so that leaving the user menu has a channel
    // screen to return to.
    SysParam[0][SLOT_BASE] = SysParam[0][SLOT_TOP] = &channel;
    std::unique_ptr<CUser, void (*)(CParam*)> user(new CUser(CH_SYSTEM, CLan::MStr(MSTR_INDEX(8)), nullptr),
                                                    DeleteTree);
    ASSERT_EQ(user->Size(), 6);
    EXPECT_EQ(user->GetMenuType(), MenuTypes(MT_DIR));
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ((*user)[n]->GetMenuType(), MenuTypes(MT_USER)) << n;
        EXPECT_EQ((*user)[n]->IntValue(), n);
        EXPECT_STREQ((*user)[n]->GetName(), QString("User%1").arg(n + 1).toUtf8().constData());
    }
    // A function key moves the selection even when its load is refused: F1 from 3 ends at 0. Knob
    // up lowers the index and wraps from 0 to 5, knob down wraps from 5 to 0. Digits and sign are
    // taken without effect, whereas RUN_NOT_HANDLED leaves the key to others.
    const struct {
        KBD_KEY key;
        int selBefore;
        RUN_INFO result;
        int selAfter;
    } cases[] = {
        {KEY_F3, 0, RUN_OK, 2},          // key 3 loads its (csv) file
        {KEY_F1, 3, RUN_WAVE_LIMITED, 0},  // no file bound
        {KEY_OK, 2, RUN_OK, 2},
        {KEY_OK, 4, RUN_WAVE_LIMITED, 4},
        {KEY_KNOB_UP, 0, RUN_OK, 5},
        {KEY_KNOB_UP, 3, RUN_OK, 2},
        {KEY_KNOB_DOWN, 5, RUN_OK, 0},
        {KEY_KNOB_DOWN, 1, RUN_OK, 2},
        {KEY_0, 1, RUN_OK, 1},
        {KEY_SIGN, 1, RUN_OK, 1},
        {KEY_RIGHT, 1, RUN_NOT_HANDLED, 1},
        {KEY_SINE, 1, RUN_NOT_HANDLED, 1},
    };
    for (const auto& c : cases) {
        // Sets the starting index for every row, so that the rows do not depend on one another.
        user->Sel(c.selBefore);
        EXPECT_EQ(user->Onkey(c.key, 1), c.result) << c.key << " from " << c.selBefore;
        EXPECT_EQ(user->Sel(), c.selAfter) << c.key << " from " << c.selBefore;
    }
    // User and next page bring the channel's screen back.
    for (KBD_KEY key : {KEY_USER, KEY_PAGE}) {
        // The user menu is put on top again for each key, because the previous key has just
        // replaced it.
        SysParam.SetTopMenu(user.get());
        EXPECT_EQ(user->Onkey(key, 1), RUN_OK) << key;
        EXPECT_EQ(CSysParam::GetTopMenu(), &channel) << key;
    }
    // channel is a local object; the global pointers to it and to the user menu are cleared before
    // both are destroyed.
    SysParam.SetTopMenu(nullptr);
    SysParam[0][SLOT_BASE] = SysParam[0][SLOT_TOP] = nullptr;
}

TEST_F(UserTest, CellShowsTheSuffixAboveTheShortenedBaseName) {
    // The font is fixed because shortening goes by measured text width and not by the number of
    // characters.
    const QFont font("DejaVu Sans", 14);
    const CUserN::Caption sine = CUserN::CaptionOf("User1", QFileInfo(StorePaths::DefaultArbFile), font);
    EXPECT_EQ(sine.upper, "User1(bsv)");
    EXPECT_EQ(sine.lower, "AbsSine");
    const CUserN::Caption set =
        CUserN::CaptionOf("User4", QFileInfo("/media/mmcblk0p3/UserStorted/a-rather-long-setup-name.set"), font);
    EXPECT_EQ(set.upper, "User4(set)");
    EXPECT_TRUE(set.lower.contains('*')) << set.lower.toStdString();
    // The framework's shortening: the text fits the 108 pixels, then gets its '*'.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(QString(set.lower).remove('*')), 108);
}

TEST_F(UserTest, SettingEntryHoldsSixBindingsOfThreePickers) {
    // Declared before dir, so it is destroyed after the tree whose parent it is.
    FakeUtility utility;
    std::unique_ptr<CUserSetDir, void (*)(CParam*)> dir(CUserSetDir::Build(&utility), DeleteTree);
    EXPECT_STREQ(dir->GetName(), "User Setting");
    EXPECT_STREQ(dir->GetAlias(), "User");
    EXPECT_EQ(dir->GetMenuType(), MenuTypes(MT_DIR));
    EXPECT_TRUE(dir->EnSelectedProcess());
    EXPECT_EQ(dir->ParentMenu(), &utility);
    ASSERT_EQ(dir->Size(), 6);
    for (int n = 0; n < 6; ++n) {
        auto* set = dynamic_cast<CUserNSet*>((*dir)[n]);
        // dynamic_cast gives null for a wrong type, so the test stops here before set is used.
        ASSERT_NE(set, nullptr) << n;
        EXPECT_STREQ(set->GetName(), QString("User%1").arg(n + 1).toUtf8().constData());
        EXPECT_EQ(set->GetMenuType(), MenuTypes(MT_DOUBLELINE_DIR));
        EXPECT_EQ(set->ParentMenu(), dir.get());
        ASSERT_EQ(set->Size(), 3);
        auto* builtIn = dynamic_cast<CFileBrowseDir*>((*set)[0]);
        ASSERT_NE(builtIn, nullptr);
        EXPECT_STREQ(builtIn->GetName(), "BuiltIn");
        EXPECT_EQ(builtIn->GetMenuType(), MenuTypes(MT_DIR));
        EXPECT_EQ(builtIn->ParentMenu(), set);
        // The size is asserted first because the loop uses the same index in kBuiltInPaths.
        ASSERT_EQ(builtIn->Size(), CArbFileDir::kBuiltInFolders);
        for (int i = 0; i < builtIn->Size(); ++i)
            EXPECT_EQ(dynamic_cast<CFileBrowse*>((*builtIn)[i])->GetFileDir(), CArbFileDir::kBuiltInPaths[i]);
        auto* bsv = dynamic_cast<CFileBrowse*>((*set)[1]);
        auto* setFiles = dynamic_cast<CFileBrowse*>((*set)[2]);
        ASSERT_TRUE(bsv && setFiles);
        EXPECT_STREQ(bsv->GetName(), "Stored BSV");
        EXPECT_STREQ(setFiles->GetName(), "Stored SET");
        // Both pickers open the same folder, so the directory alone does not tell them apart.
        EXPECT_EQ(bsv->GetFileDir(), StorePaths::UserStore);
        EXPECT_EQ(setFiles->GetFileDir(), StorePaths::UserStore);
    }
}

// Opening and closing the entry writes only the binding files whose text
// changes; a pick in a picker rebinds the key when the picker closes.
TEST_F(UserTest, SettingEntryWritesChangedBindingsAndTakesAPick) {
    Put(StorePaths::DefaultArbFile);
    for (int n = 0; n < 6; ++n) SysParam.GetUserFileInfo(n) = QFileInfo(StorePaths::DefaultArbFile);
    // 1000 seconds after the epoch, a time far in the past, so that any rewrite shows up as a
    // newer modification time even if the text stays the same.
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'000'000);
    for (int n = 0; n < 5; ++n) {  // 5 has no binding file yet
        board_.root.write(Binding(n), StorePaths::DefaultArbFile);
        QFile f(board_.root.file(Binding(n)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // Checks the five files that were given the stamp. The default of -1 matches no index, so then
    // none is left out; after the pick the rebound key's file is excepted.
    auto untouched = [&](const char* when, int changed = -1) {
        for (int n = 0; n < 5; ++n)
            if (n != changed) {
                EXPECT_EQ(QFileInfo(board_.root.file(Binding(n))).lastModified(), stamp) << when << " " << n;
            }
    };
    FakeUtility utility;
    std::unique_ptr<CUserSetDir, void (*)(CParam*)> dir(CUserSetDir::Build(&utility), DeleteTree);
    // Starts from entry 3 to show that enter moves the selection back to the first one.
    dir->Sel(3);
    dir->enter(1);
    EXPECT_EQ(dir->Sel(), 0);
    EXPECT_GE(utility.inits, 1) << "the utility screen stays under the entry";
    EXPECT_EQ(CFileBrowse::WinArea, QRect(452, 78, 218, 360));
    EXPECT_EQ(CFileBrowse::FilePosX, 25);
    EXPECT_EQ(board_.root.read(Binding(5)), StorePaths::DefaultArbFile) << "created on the first opening";
    untouched("opened");
    dir->release();
    untouched("closed");

    // User2 -> Stored SET -> the one file there, OK.
    Put("/media/mmcblk0p3/UserStorted/bench.set");
    dir->enter(1);
    // Each key may make another menu active, so the active one is asked for anew every time: F2
    // opens User2, F3 its third picker, and OK takes the file there.
    for (KBD_KEY key : {KEY_F2, KEY_F3, KEY_OK}) MenuRegistry::ActiveMenu()->Onkey(key, 1);
    EXPECT_EQ(MenuRegistry::ActiveMenu(), dir.get()) << "the picker re-enters the entry";
    // The stored path lies under the test's root directory, so it is turned back into a board path
    // before the comparison; the binding file holds the board path itself.
    EXPECT_EQ(Root::BoardPath(SysParam.GetUserFileInfo(1).filePath()), "/media/mmcblk0p3/UserStorted/bench.set");
    EXPECT_EQ(board_.root.read(Binding(1)), "/media/mmcblk0p3/UserStorted/bench.set");
    untouched("after the pick", 1);
}

}  // namespace

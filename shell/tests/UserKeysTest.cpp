// The user keys in the running main window: the User key opens the user
// menu, a user key loads its bound file through the arbitrary group or the
// settings checker, and a refused file shows text 106 and changes nothing.
#include "Param/dialogs/CMessageBox.h"
#include "Param/menu/MenuRegistry.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfoStore.h"
#include "core/record/StorePaths.h"
#include "functions/user/CUser.h"
#include "shell/tests/PanelFixture.h"


#include <cstddef>
#include <cstring>
#include <functional>

namespace {

// A wave file is a text header that gives the point count, followed directly by that many raw
// 16-bit samples in the host's byte order.
QByteArray UserBsv(int points) {
    QByteArray out = "[HEAD]: test\r\n[DATA]:" + QByteArray::number(points) + "\r\n";
    for (int i = 0; i < points; ++i) {
        // The values stay within -2000 to 1999: point 0 gives -2000, point 1 gives -1963, and
        // point 109 wraps (4033 % 4000 = 33) to -1967.
        const short s = short(i * 37 % 4000 - 2000);
        out.append(reinterpret_cast<const char*>(&s), 2);
    }
    return out;
}

class UserKeysTest : public PanelTest {
protected:
    // The files are written before the base SetUp runs, so they are already in the board's root
    // when the fixture goes on to set up the panel.
    void SetUp() override {
        board.root.write(StorePaths::DefaultArbFile, UserBsv(1000));
        board.root.write(Store("wave.bsv"), UserBsv(2000));
        // The header promises 4000 points but only five bytes follow, which makes this the wave
        // that must be refused.
        board.root.write(Store("broken.bsv"), "[HEAD]: test\r\n[DATA]:4000\r\nshort");
        board.root.write(Store("setup.set"), "replaced after start-up");
        // User1 wave.bsv, User2 broken.bsv, User3 setup.set; User4 unbound.
        const char* bound[] = {"wave.bsv", "broken.bsv", "setup.set"};
        // The binding files count from 0, so User1 reads the one ending in 0. Each holds the full
        // store path of its file, not the bare name.
        for (int n = 0; n < 3; ++n)
            board.root.write(QString(StorePaths::UserFileDir) + QString::number(n), Store(bound[n]).toUtf8());
        PanelTest::SetUp();
    }
    static QString Store(const char* name) { return QString(StorePaths::UserStore) + '/' + name; }

    // The texts of a message box that opens during f; its time passes.
    QString Press(KBD_KEY key, int* result = nullptr) {
        // With a result pointer the key goes straight to the user menu, because its return code is
        // wanted; otherwise it takes the window's own key path. The text is empty when no box
        // opens.
        return BoxTexts(RUN_INFO_PROMPT_MS, [&] {
            if (result)
                *result = SysParam.pUser->Onkey(key, 1);
            else
                ui->OnKey(key);
            Settle();
        });
    }
    // A settings image of this build with one change, as a ".set" file.
    void SaveSetup(const std::function<void(HWinfoRecord&)>& change) {
        const HWinfoRecord now = HWinfo;
        change(HWinfo);
        ResetLastSavedImage();
        SaveSysParam(Store("setup.set"));
        // The live settings are put back only after the save, so the change exists in the file
        // alone and a later load of it can be noticed.
        HWinfo = now;
        ResetLastSavedImage();
    }
};

TEST_F(UserKeysTest, UserKeyOpensTheMenuAndLoadsTheBoundWave) {
    ASSERT_NE(dynamic_cast<CUser*>(SysParam.pUser), nullptr);
    ui->OnKey(KEY_USER);
    EXPECT_EQ(CSysParam::GetTopMenu(), SysParam.pUser);
    EXPECT_EQ(MenuRegistry::ActiveMenu(), SysParam.pUser);
    EXPECT_EQ(Press(KEY_F1), "") << "no box";
    EXPECT_EQ(HWinfo.Ch[0].BaseWave, WAVE_ARB);
    EXPECT_EQ(CSysParam::GetTopMenu(), SysParam[0][SLOT_ARB]);
    // 2000 is the point count of wave.bsv; the default file written in SetUp has 1000, so the
    // length tells which one is loaded.
    EXPECT_EQ(SysParam.GetArbLen(CH1), 2000);
    EXPECT_STREQ(HWinfo.Ch[0].ArbFile, Store("wave.bsv").toUtf8().constData());

    ui->OnKey(KEY_USER);
    ui->OnKey(KEY_F4);  // unbound: the built-in sine
    EXPECT_EQ(SysParam.GetArbLen(CH1), 1000);
    ui->OnKey(KEY_USER);
    EXPECT_EQ(CSysParam::GetTopMenu(), SysParam.pUser);
    ui->OnKey(KEY_USER);
    EXPECT_EQ(CSysParam::GetTopMenu(), SysParam[0][SLOT_ARB]) << "User leaves the menu";
}

TEST_F(UserKeysTest, RefusedFilesShowText106AndChangeNothing) {
    SaveSetup([](HWinfoRecord& r) { r.Ch[0].Frequency = 12345; });
    QByteArray otherBuild = board.root.read(Store("setup.set"));
    ASSERT_EQ(otherBuild.size(), int(sizeof(HWinfoRecord)));
    const int stamp = int(offsetof(HWinfoRecord, BuildStamp));
    otherBuild[stamp] = char(otherBuild[stamp] ^ 1);
    auto* image = reinterpret_cast<HWinfoRecord*>(otherBuild.data());
    // The check word is recomputed over the changed stamp, so the record is consistent in itself
    // and only its build differs.
    image->CheckWord = HWinfoCheckWord(reinterpret_cast<const unsigned char*>(image));
    QByteArray flipped = board.root.read(Store("setup.set"));
    // Here the check word stays as saved and no longer matches the contents.
    flipped[600] = char(flipped[600] ^ 0x40);
    const struct {
        const char* what;
        int key;
        QByteArray setFile;  // null: left as saved
        // A refused wave still returns RUN_OK, while refused settings return RUN_LOAD_REFUSED;
        // both show the same box.
        int result;
    } cases[] = {
        {"a wave that fails the check", KEY_F2, QByteArray(), RUN_OK},
        {"a record of another build", KEY_F3, otherBuild, RUN_LOAD_REFUSED},
        {"a record with a flipped byte", KEY_F3, flipped, RUN_LOAD_REFUSED},
    };
    for (const auto& c : cases) {
        if (!c.setFile.isNull()) board.root.write(Store("setup.set"), c.setFile);
        ui->OnKey(KEY_USER);
        ASSERT_EQ(CSysParam::GetTopMenu(), SysParam.pUser) << c.what;
        const HWinfoRecord before = HWinfo;
        int result = -2;
        EXPECT_EQ(Press(KBD_KEY(c.key), &result), "Message|The file data or parameter errors.|") << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(std::memcmp(&before, &HWinfo, sizeof before), 0) << c.what;
        EXPECT_EQ(CSysParam::GetTopMenu(), SysParam.pUser) << c.what;
        // User pressed again leaves the menu, so the press that starts the next case opens it
        // instead of closing it.
        ui->OnKey(KEY_USER);
    }
}

TEST_F(UserKeysTest, BoundSettingsReplaceAllSettings) {
    SaveSetup([](HWinfoRecord& r) { r.Ch[0].Frequency = 12345; });
    ui->OnKey(KEY_USER);
    int result = -2;
    EXPECT_EQ(Press(KEY_F3, &result), "");
    EXPECT_EQ(result, RUN_OK);
    EXPECT_EQ(HWinfo.Ch[0].Frequency, 12345);
}

}  // namespace

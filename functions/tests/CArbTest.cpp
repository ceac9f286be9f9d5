// The arbitrary-wave group on the simulated board with a shown main window
// (the reader loads only then): Play Mode, picking and refusing files, the
// header's values and the point-count caption.
#include "functions/basic/CArb.h"

#include "Param/dialogs/CMessageBox.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamOffset.h"
#include "Param/items/CParamStr.h"
#include "core/synth/CArbFileDir.h"
#include "core/record/WaveMemLayout.h"
#include "functions/tests/WindowedGroupFixture.h"

#include <QLabel>
#include <QTimer>

#include <string>

namespace {

// Builds a wave file in memory: a head line, the given header lines, the point count, then the
// samples as raw 16-bit words in the host's byte order. Passing a count that differs from the
// samples is not possible here, so the truncated file further down is written out by hand.
QByteArray Bsv(const std::vector<std::string>& head, int points) {
    QByteArray out = "[HEAD]: test\r\n";
    for (const std::string& line : head) out += QByteArray::fromStdString(line) + "\r\n";
    out += "[DATA]:" + QByteArray::number(points) + "\r\n";
    for (int i = 0; i < points; ++i) {
        // Scatters the samples over -10000 to 9999 without randomness: points 0, 1 and 2 give
        // -10000, -2081 and 5838. Neighbours differ widely, so a shifted or stale table does not
        // compare equal by chance.
        const short s = short((i * 7919) % 20000 - 10000);
        out.append(reinterpret_cast<const char*>(&s), 2);
    }
    return out;
}

class Arb : public WindowedGroupTest<CArb> {
protected:
    // The file is picked before a test builds its group, because building the group already loads
    // the picked file. A test that wants another file calls Pick again before Group().
    void SetUp() override {
        WindowedGroupTest::SetUp();
        Write("first.bsv", Bsv({}, 1000));
        Pick("first.bsv");
    }
    void TearDown() override {
        // The group goes first, while the file entries it works with are still set. Both entries
        // live in the global SysParam and would otherwise carry this test's file into the next
        // one.
        group_.reset();
        SysParam.GetArbFileInfo(CH1) = QFileInfo();
        SysParam.GetArbFInfoBak(CH1) = QFileInfo();
        WindowedGroupTest::TearDown();
    }
    static QString Board(const char* name) { return QString("/home/ArbWaveLib/Common/") + name; }
    void Write(const char* name, const QByteArray& bytes) { board_.root.write(Board(name), bytes); }
    // As the browser picks: the host path of its folder listing.
    void Pick(const char* name) { SysParam.GetArbFileInfo(CH1) = QFileInfo(board_.root.file(Board(name))); }
    CArb& Group() { return Make(17, WAVE_ARB); }
    // Counts register writes, not uploads: one upload writes the enable register twice, to start
    // and to end, and so counts as 2.
    int DdrUploads() const {
        int n = 0;
        for (const Access& a : Log())
            if (a.reg == FpgaReg::ArbUploadEnable && a.op == SimFpga::WriteOp) ++n;
        return n;
    }
    // Runs f while a message box may open: records its texts and lets its
    // three seconds pass.
    QString BoxTexts(const std::function<void()>& f) {
        QString shown;
        // Queued before f runs, so the event loop of a box opened by f reaches it while the box is
        // visible. Advancing the virtual clock then lets the box time out and f return.
        QTimer::singleShot(0, ui_.get(), [&] {
            for (QDialog* d : ui_->findChildren<QDialog*>())
                if (d->isVisible())
                    for (QLabel* l : d->findChildren<QLabel*>()) shown += l->text() + "|";
            clock_.clock().Advance(3'000'000);
        });
        f();
        // If f opened no box, the queued lambda runs here, finds no visible dialog and leaves the
        // text empty. It must run before the return, since it holds a reference to the local
        // string.
        QCoreApplication::processEvents();
        return shown;
    }
};

TEST_F(Arb, PlayModeShowsThePointsAtTheirRate) {
    Write("full.bsv", Bsv({}, 16384));
    Pick("full.bsv");
    rec().ArbPlayMode = 1;
    CArb& g = Group();
    ASSERT_EQ(SysParam.GetArbLen(CH1), 16384);
    CBasicWaveItems& i = g.Items();
    ExpectKeys({g.arbSel, g.playMode, i.freqPeriod, i.ampHigh, i.offsetLow}, {0, 1, 2, 3, 4}, "Play Mode On");
    g.CheckRange();
    Run();
    // Playing 16384 points at 510 million points a second gives 510e6 / 16384 = 31127.9296875 Hz,
    // in place of the 1 kHz the record started with.
    EXPECT_DOUBLE_EQ(rec().Frequency, 31127.9296875);
    EXPECT_DOUBLE_EQ(rec().Period, 16384 / 510e6);
    EXPECT_EQ(Reg(FpgaReg::Fre), uint64_t(1) << 35);
    EXPECT_EQ(Reg(FpgaReg::BaseWaveType), 6u);
    EXPECT_EQ(Reg(FpgaReg::ArbPlayEN), 1u);
    EXPECT_TRUE(BanksHold(CWaveGreate::GetWaveMem(CH1) + WM_ARB));
    EXPECT_EQ(g.Caption(), "16.384 k Points") << "the number as the value texts write it, then the word";
    EXPECT_EQ(g.CaptionBox(), QRect(48, 422, 256, 20));

    // GetArbLen returns a reference, so the length can be set without a file. Eight points would
    // need 510e6 / 8 Hz, which UpdateItem must cut to the arbitrary wave's limit.
    SysParam.GetArbLen(CH1) = 8;  // 63.75 MHz asked for
    g.UpdateItem();
    EXPECT_DOUBLE_EQ(rec().Frequency, Bandwidth.MaxArbFre);
    // Guards the case itself: with a limit above 63.75 MHz the check before it would no longer
    // show any clamping.
    EXPECT_LT(Bandwidth.MaxArbFre, 63.75e6);
}

TEST_F(Arb, PlayModeIgnoresKeysThatWouldEditTheFrequency) {
    Write("full.bsv", Bsv({}, 16384));
    Pick("full.bsv");
    rec().ArbPlayMode = 1;
    CArb& g = Group();
    sel_ = 2;  // the Freq/Period pair
    // The keys have to be swallowed with RUN_OK rather than refused, and still leave the frequency
    // item inactive, since the length of the file dictates the value.
    for (KBD_KEY k : {KEY_1, KEY_DOT, KEY_SIGN, KEY_RIGHT, KEY_OK}) {
        EXPECT_EQ(g.Onkey(k, 1), RUN_OK) << k;
        EXPECT_FALSE(g.Items().freq->GetData()->IsActive()) << k << ": no editing";
    }
    g.Onkey(KEY_KNOB_DOWN, 1);  // handed on
    // Whatever the knob step does to the item, the record must hold the playing rate once Execute
    // is through.
    g.Execute();
    EXPECT_DOUBLE_EQ(rec().Frequency, 510e6 / 16384);
}

// Walks one group through three work modes without rebuilding it, so each UpdateItem has to undo
// the layout of the mode before.
TEST_F(Arb, OtherModesTurnPlayModeOff) {
    rec().ArbPlayMode = 1;
    rec().Phase = 45;
    CArb& g = Group();
    CBasicWaveItems& i = g.Items();
    rec().WorkMode = WORK_SWEEP;
    g.UpdateItem();
    // The frequency key is missing because the sweep's start item edits that same record field.
    ExpectKeys({g.arbSel, i.ampHigh, i.offsetLow, i.phase}, {0, 1, 2, 3}, "sweep");
    EXPECT_EQ(rec().ArbPlayMode, 0);
    EXPECT_DOUBLE_EQ(rec().Phase, 45);
    // Set again because the sweep step has just cleared it; otherwise the PSK step would pass
    // without doing anything.
    rec().ArbPlayMode = 1;
    rec().WorkMode = WORK_PSK;
    g.UpdateItem();
    ExpectKeys({g.arbSel, i.freqPeriod, i.ampHigh, i.offsetLow}, {0, 1, 2, 3}, "PSK");
    EXPECT_EQ(rec().ArbPlayMode, 0);
    // PSK has no phase key, and the 45 degrees that survived the sweep are zeroed with it.
    EXPECT_DOUBLE_EQ(rec().Phase, 0);
    rec().WorkMode = WORK_CONTINUOUS;
    g.UpdateItem();
    ExpectKeys({g.arbSel, g.playMode, i.freqPeriod, i.ampHigh, i.offsetLow, i.phase}, {0, 1, 2, 3, 4, 5},
               "Play Mode Off");
}

TEST_F(Arb, TheSameFilePickedAgainLoadsNothing) {
    CArb& g = Group();
    ASSERT_EQ(SysParam.GetArbLen(CH1), 1000);
    EXPECT_EQ(QString(rec().ArbFile), Board("first.bsv")) << "recorded as the board path";
    board_.sim().ClearLog();
    // The first pick gave the host path. The comparison has to see that both paths name one file,
    // or the table would be uploaded again.
    SysParam.GetArbFileInfo(CH1) = QFileInfo(Board("first.bsv"));  // the board path this time
    g.LoadArbData();
    EXPECT_EQ(DdrUploads(), 0);
    Write("second.bsv", Bsv({}, 2000));
    Pick("second.bsv");
    g.LoadArbData();
    EXPECT_EQ(DdrUploads(), 2) << "another file: one upload, enabled and ended";
    EXPECT_EQ(SysParam.GetArbLen(CH1), 2000);
}

TEST_F(Arb, TheHeaderSetsFrequencyAmplitudeAndOffset) {
    // Starts with the High and Low pair shown, so the 0 expected below can come only from loading
    // the file.
    rec().LevelSel = 1;
    Write("head.bsv", Bsv({"VPP: 2", "OFFSET: 0.5", "FREQUENCY: 2500"}, 1000));
    Pick("head.bsv");
    Group();
    EXPECT_EQ(rec().LevelSel, 0) << "Amp and Offset shown";
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 2);
    EXPECT_DOUBLE_EQ(rec().Offset, 0.5);
    EXPECT_DOUBLE_EQ(rec().Frequency, 2500);
}

TEST_F(Arb, LevelsWithoutAVppKeepTheAmplitudeAndOffset) {
    rec().LevelSel = 1;
    rec().AmpVpp = 1;
    rec().Offset = 0;
    // These levels would mean 2 Vpp around an offset of 2 V. Without a VPP line they are not
    // converted, and the record keeps 1 Vpp at 0 V.
    Write("levels.bsv", Bsv({"HIGH LEVEL: 3", "LOW LEVEL: 1"}, 1000));
    Pick("levels.bsv");
    CArb& g = Group();
    EXPECT_EQ(rec().LevelSel, 0);
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 1);
    EXPECT_DOUBLE_EQ(rec().Offset, 0);
    g.CheckRange();
    EXPECT_DOUBLE_EQ(rec().HighLevel, 0.5) << "the levels follow the amplitude and offset again";
    EXPECT_DOUBLE_EQ(rec().LowLevel, -0.5);
}

TEST_F(Arb, ABadFileShowsTheErrorAndChangesNothing) {
    CArb& g = Group();
    const QByteArray path(rec().ArbFile);
    const QFileInfo loaded = SysParam.GetArbFInfoBak(CH1);
    short table[WAVE_POINTS];
    // A copy is needed because the wave memory is the buffer a load would overwrite; comparing the
    // banks with the live buffer could hide a change made to both.
    std::memcpy(table, CWaveGreate::GetWaveMem(CH1) + WM_ARB, sizeof table);
    // Differs from the fixture's 1 Vpp, so a load that puts back an earlier amplitude shows up as
    // well.
    rec().AmpVpp = 1.5;
    // One file has a header value that is not a number, the other announces 1000 points and brings
    // two bytes, a single sample. Both use the same name, and the second is still read because a
    // refused file is not recorded as loaded.
    for (const QByteArray& bad : {Bsv({"VPP: nan"}, 1000), QByteArray("[HEAD]:\r\n[DATA]:1000\r\n\x01\x02")}) {
        Write("bad.bsv", bad);
        Pick("bad.bsv");
        board_.sim().ClearLog();
        const QString shown = BoxTexts([&] { g.LoadArbData(); });
        EXPECT_TRUE(shown.contains("The file data or parameter errors.")) << shown.toStdString();
        EXPECT_EQ(SysParam.GetArbLen(CH1), 1000);
        EXPECT_EQ(QByteArray(rec().ArbFile), path);
        EXPECT_TRUE(CArb::SameFile(SysParam.GetArbFInfoBak(CH1), loaded));
        EXPECT_TRUE(CArb::SameFile(SysParam.GetArbFileInfo(CH1), loaded)) << "the failed pick is dropped";
        EXPECT_DOUBLE_EQ(rec().AmpVpp, 1.5);
        EXPECT_TRUE(BanksHold(table)) << "the old table is still the one written";
        // The refused pick was replaced by the loaded file, so this call compares equal and
        // returns without a box.
        EXPECT_EQ(BoxTexts([&] { g.LoadArbData(); }), "") << "not tried again";
    }
}

}  // namespace

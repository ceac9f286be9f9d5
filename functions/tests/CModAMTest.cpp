// The modulation framework through AM on the simulated board: the shared
// Type choice, the soft keys by state, the carrier rule, the modulating
// file and what Execute writes.
#include "functions/mod/CModAM.h"

#include "Param/dialogs/CMessageBox.h"
#include "Param/items/CParamStr.h"
#include "Param/tests/DialogFixture.h"
#include "core/synth/CArbFileDir.h"
#include "functions/ModeCarriers.h"
#include "functions/mod/CModTypeStr.h"
#include "functions/tests/ModFixture.h"
#include "platform/seams/FpgaReg.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <algorithm>

namespace {

// Puts an AM group on top before each test, so am_ is valid from the end of SetUp. Road() hides
// the base version to spare the tests the argument.
class AM : public ModTest {
protected:
    void SetUp() override {
        ModTest::SetUp();
        am_ = Top<CModAM>(MOD_AM);
    }
    RUN_INFO Road() { return ModTest::Road(am_); }
    CModAM* am_ = nullptr;
};

TEST_F(AM, TheTypeChoiceIsOneObjectAtTheHeadOfEveryGroupOfTheChannel) {
    CModAM* second = Make<CModAM>();
    // A plain CMod is enough here, because the shared Type item is placed at the head by the base
    // class and not by the AM group.
    CMod plain(CH1, CLan::MStr(MSTR_INDEX(20)));
    EXPECT_EQ(am_->GetMods(), CMod::Mods[0]);
    for (CGroupParam* g : {static_cast<CGroupParam*>(second), static_cast<CGroupParam*>(&plain)}) {
        ASSERT_GT(g->Size(), 0);
        EXPECT_EQ((*g)[0], CMod::Mods[0]);
        EXPECT_EQ((*g)[0]->RowID(), 0);
    }
    EXPECT_EQ(CMod::Mods[0]->GetMenuType(), MenuTypes(MT_POPLIST));
    EXPECT_EQ(CMod::Mods[0]->Size(), MOD_TYPE_COUNT);
    CMod other(CH2, CLan::MStr(MSTR_INDEX(20)));
    // The sharing stops at the channel: a group made for CH2 gets the second entry of Mods, a
    // different object.
    EXPECT_EQ(other.GetMods(), CMod::Mods[1]);
    EXPECT_NE(CMod::Mods[0], CMod::Mods[1]);
}

TEST_F(AM, TheStoredTypeGivesTheWorkModeAndABadOneAM) {
    // The position in this table is the stored ModType, so its order must follow the order of the
    // type list.
    const WORK_MODE want[MOD_TYPE_COUNT] = {WORK_AM,   WORK_FM,   WORK_PM,  WORK_ASK, WORK_FSK, WORK_PSK,
                                            WORK_BPSK, WORK_QPSK, WORK_OSK, WORK_QAM, WORK_PWM, WORK_SUM};
    for (int k = 0; k < MOD_TYPE_COUNT; ++k) {
        rec().ModType = k;
        CMod::Mods[0]->CheckRange();
        EXPECT_EQ(rec().WorkMode, want[k]) << k;
    }
    for (int bad : {-1, 12, 99}) {
        rec().ModType = bad;
        // WorkMode starts as something other than AM, so the expected WORK_AM has to be written by
        // CheckRange and cannot be left over.
        rec().WorkMode = WORK_SUM;
        CMod::Mods[0]->CheckRange();
        EXPECT_EQ(rec().WorkMode, WORK_AM) << bad;
        EXPECT_EQ(CMod::Mods[0]->IntValue(), MOD_AM) << bad;
    }
}

// A pick in the pop-up list puts the kind's group on top.
TEST_F(AM, APickedKindComesOnTop) {
    // These objects own the groups, while SysParam holds only raw pointers to them. Slot 0 of the
    // row keeps the AM group from SetUp, which is why the loop starts at 1.
    std::vector<std::unique_ptr<CMod>> kinds;
    for (int k = 1; k < MOD_TYPE_COUNT; ++k) {
        kinds.emplace_back(new CMod(CH1, CLan::MStr(MSTR_INDEX(20))));
        SysParam[0][SLOT_MOD_FIRST + k] = kinds.back().get();
    }
    const auto before = CParamStr::PopListOpener;
    // The opener is a lambda without captures, so the index it returns has to live in a static.
    static int pick;
    CParamStr::PopListOpener = [](QWidget*, int, int, QVector<CMyStr*>&) { return pick; };
    // Each pick differs from the type before it, and the final 0 brings AM back on top. SLOT_MODE
    // and SLOT_TOP must both follow the pick.
    for (int k : {4, 11, 0}) {
        pick = k;
        EXPECT_EQ(CMod::Mods[0]->Onkey(KEY_F1, 1), RUN_OK);
        EXPECT_EQ(rec().ModType, k);
        EXPECT_EQ(SysParam[0][SLOT_MODE], SysParam[0][SLOT_MOD_FIRST + k]) << k;
        EXPECT_EQ(SysParam[0][SLOT_TOP], SysParam[0][SLOT_MOD_FIRST + k]) << k;
    }
    EXPECT_EQ(CMod::Mods[0]->Onkey(KEY_F2, 1), RUN_NOT_HANDLED);
    EXPECT_EQ(CMod::Mods[0]->Onkey(KEY_KNOB_UP, 1), RUN_NOT_HANDLED);
    // The opener is static and outlives the test, so it is put back for the tests that run later.
    CParamStr::PopListOpener = before;
    // The slots are cleared before kinds goes out of scope, otherwise SysParam would be left with
    // dangling pointers.
    for (int k = 1; k < MOD_TYPE_COUNT; ++k) SysParam[0][SLOT_MOD_FIRST + k] = nullptr;
}

TEST_F(AM, SoftKeysByState) {
    struct Case {
        int source, wave;
        std::vector<CParam*> keys;
    };
    CParam* type = CMod::Mods[0];
    // An external source hides Wave, ArbSel and Freq whatever wave is stored. With the internal
    // source, ArbSel appears just for the arbitrary wave, and Freq is dropped for noise.
    const Case cases[] = {
        {1, MODWAVE_SINE, {type, am_->Source(), am_->Depth()}},
        {1, MODWAVE_ARB, {type, am_->Source(), am_->Depth()}},
        {0, MODWAVE_ARB, {type, am_->Source(), am_->Wave(), am_->ArbSel(), am_->Freq(), am_->Depth()}},
        {0, MODWAVE_NOISE, {type, am_->Source(), am_->Wave(), am_->Depth()}},
        {0, MODWAVE_RAMP_DOWN, {type, am_->Source(), am_->Wave(), am_->Freq(), am_->Depth()}},
    };
    for (const Case& c : cases) {
        rec().Source = c.source;
        rec().ModWave = c.wave;
        am_->UpdateItem();
        EXPECT_EQ(Keys(am_), c.keys) << c.source << " " << c.wave;
        // Keys come and go between the cases, so the rows must be numbered again without gaps
        // after each UpdateItem.
        for (int k = 0; k < am_->Size(); ++k) EXPECT_EQ((*am_)[k]->RowID(), k);
    }
}

TEST_F(AM, TheFactorySetUpWritesTableModeFrequencyTypeAndDepth) {
    EXPECT_EQ(Road(), RUN_OK);
    EXPECT_EQ(Writes(FpgaReg::TrigType), std::vector<uint64_t>{0});
    EXPECT_EQ(Writes(FpgaReg::WaveOutEn).front(), 1u);
    EXPECT_EQ(Writes(FpgaReg::WaveOutEn).back(), 0u);
    // Enable goes on and off twice, matching the two banks that are read back below.
    EXPECT_EQ(Writes(FpgaReg::ModWaveEnable), (std::vector<uint64_t>{1, 0, 1, 0}));
    const short* src = CWaveGreate::GetWaveMem(CH1) + WM_SOURCE;
    for (int bank : {0, 1}) {
        // Both banks must hold the same source table. The block comes back unsigned, hence the
        // casts to int16_t; the step of 97 samples the table instead of comparing each point.
        const std::vector<uint16_t> got = sim().Block(0, FpgaReg::ModWaveData, bank);
        ASSERT_EQ(got.size(), size_t(SOURCE_POINTS)) << bank;
        for (int i = 0; i < SOURCE_POINTS; i += 97) EXPECT_EQ(int16_t(got[i]), src[i]) << bank << " " << i;
    }
    // Point 512 is a quarter of the way through the 2048 points, where a sine reaches its peak.
    EXPECT_EQ(int16_t(sim().Block(0, FpgaReg::ModWaveData, 0)[512]), MOD_FULL_SCALE) << "a sine source";
    EXPECT_EQ(Last(FpgaReg::WorkMode), 4u);
    EXPECT_EQ(Last(FpgaReg::ModFre), 11038234380u) << "10 kHz";
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 0u);
    // 100 % is sent as 2^47 - 1, and other depths scale from it.
    EXPECT_EQ(Last(FpgaReg::ModAmount), 140737488355327u) << "100 %";
    // The order of the first writes is part of the contract: trigger, source table, work mode,
    // frequency, wave type, depth. Only first writes are compared, so later repeats do not matter.
    EXPECT_LT(FirstWrite(FpgaReg::TrigType), FirstWrite(FpgaReg::ModWaveData));
    EXPECT_LT(FirstWrite(FpgaReg::ModWaveData), FirstWrite(FpgaReg::WorkMode));
    EXPECT_LT(FirstWrite(FpgaReg::WorkMode), FirstWrite(FpgaReg::ModFre));
    EXPECT_LT(FirstWrite(FpgaReg::ModFre), FirstWrite(FpgaReg::ModWaveType));
    EXPECT_LT(FirstWrite(FpgaReg::ModWaveType), FirstWrite(FpgaReg::ModAmount));
}

TEST_F(AM, ASquareSourceIsHalfTopHalfBottom) {
    rec().ModWave = MODWAVE_SQUARE;
    Road();
    const std::vector<uint16_t> got = sim().Block(0, FpgaReg::ModWaveData, 1);
    ASSERT_EQ(got.size(), size_t(SOURCE_POINTS));
    // Here each point is checked, as the edge must fall exactly between 1023 and 1024. Bank 1 is
    // read, while the peak check of the factory sine reads bank 0.
    for (int i = 0; i < SOURCE_POINTS; ++i)
        ASSERT_EQ(int16_t(got[i]), i < 1024 ? MOD_FULL_SCALE : -MOD_FULL_SCALE) << i;
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 1u);
}

TEST_F(AM, ExternalAndNoise) {
    rec().Source = 1;
    Road();
    EXPECT_EQ(Last(FpgaReg::TrigType), 3u);
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 6u);
    rec().Source = 0;
    rec().ModWave = MODWAVE_NOISE;
    // A deliberately odd Freq value: if it reached the register, the word would be far smaller
    // than the one expected below.
    rec().ModFre = 5;
    Road();
    // The word uses the same scale as 10 kHz in the factory test, about 1103823.44 per Hz: 255 MHz
    // / 2048 is 124511.72 Hz, which gives 2^37 = 137438953472.
    EXPECT_EQ(Last(FpgaReg::ModFre), 137438953472u) << "255 MHz / 2048 whatever Freq holds";
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 4u);
}

TEST_F(AM, TheDepthLowersTheCarrierAmplitudeOnlyWhereItMust) {
    struct Case {
        double depth, vpp, want;
    };
    // The amplitude needed is 50 % plus half the depth, and the carrier is divided by it only when
    // it exceeds 100 %. Depth 120 gives 60 + 50 = 110 %, so 20 becomes 20 / 1.1; depth 100 gives
    // exactly 100 % and changes nothing.
    const Case cases[] = {
        {120, 20, 20 / 1.1},  // counts as 110 %
        {100, 20, 20},        // fits
        {0, 20, 20},          // no modulation
        {120, 0, 0},          // nothing to lower, nothing divided
        {110, 20, 20 / 1.05},  // 55 + 50
    };
    for (const Case& c : cases) {
        rec().AmDepth = c.depth;
        // CheckRange overwrites AmpVpp with the lowered value, so it has to be set again for each
        // case or the reductions would add up.
        rec().AmpVpp = c.vpp;
        EXPECT_EQ(am_->CheckRange(), RUN_OK);
        EXPECT_DOUBLE_EQ(rec().AmpVpp, c.want) << c.depth << " " << c.vpp;
    }
    rec().AmDepth = 120;
    rec().AmpVpp = 20;
    Road();
    // 1.2 * (2^47 - 1) with the fraction dropped. Lowering the carrier does not reduce the depth
    // that goes to the FPGA.
    EXPECT_EQ(Last(FpgaReg::ModAmount), 168884986026392u) << "the depth itself is sent";
}

TEST_F(AM, OutOfRangeValuesAreClampedSilently) {
    rec().ModFre = 1e9;
    rec().AmDepth = 500;
    // The values are corrected in the record and the result is still RUN_OK, so a caller cannot
    // tell from it that a clamp took place.
    EXPECT_EQ(am_->CheckRange(), RUN_OK);
    EXPECT_DOUBLE_EQ(rec().ModFre, 200000);
    EXPECT_DOUBLE_EQ(rec().AmDepth, 120);
}

TEST_F(AM, EveryModulationHasItsCarrierRow) {
    struct Case {
        MOD_Type kind;
        std::vector<BASE_WAVE_TYPE> waves;
        int text;
    };
    const std::vector<BASE_WAVE_TYPE> periodic = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB};
    // The comparison below includes the order of the waves, not just their set. The text numbers
    // run on from 138 to 149 in the order of the kinds.
    const Case cases[] = {
        {MOD_AM, periodic, 138},  {MOD_FM, periodic, 139},   {MOD_PM, periodic, 140},
        {MOD_ASK, periodic, 141}, {MOD_FSK, periodic, 142},  {MOD_PSK, periodic, 143},
        {MOD_BPSK, periodic, 144}, {MOD_QPSK, periodic, 145}, {MOD_OSK, {WAVE_SINE}, 146},
        {MOD_QAM, {WAVE_SINE}, 147}, {MOD_PWM, {WAVE_PULSE}, 148},
        {MOD_SUM,
         {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_PULSE, WAVE_NOISE, WAVE_ARB, WAVE_HARMONIC},
         149},
    };
    for (const Case& c : cases) {
        // Rows are looked up by slot and not by kind, so the kind is added to the first modulation
        // slot.
        const ModeCarrierRow* row = ModeCarriers::Row(SLOT_MOD_FIRST + c.kind);
        ASSERT_NE(row, nullptr) << c.kind;
        EXPECT_EQ(std::vector<BASE_WAVE_TYPE>(row->waves, row->waves + row->count), c.waves) << c.kind;
        EXPECT_EQ(row->text, c.text) << c.kind;
    }
    const BASE_WAVE_TYPE* list = nullptr;
    // The outputs start with values other than the expected ones, which shows that Allow resets
    // them for a slot that has no carrier row.
    int count = -1;
    LAN_INDEX text = LAN_INDEX(1);
    ModeCarriers::Allow(SLOT_SINE, list, count, text);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(text, LAN_INDEX_FIRST);
}

// The carrier rule with the main window up: the box and its text.
class AMWindow : public AM {
protected:
    void SetUp() override {
        AM::SetUp();
        ui_ = std::make_unique<PanelWindow>();
        ui_->show();
        // The box needs a living parent, so it is set once the window exists. TearDown goes the
        // other way and clears the parent before it destroys the window.
        CMessageBox::SetParent(ui_.get());
    }
    void TearDown() override {
        CMessageBox::SetParent(nullptr);
        ui_.reset();
        AM::TearDown();
    }
    // Runs f and returns the texts of the message box it shows, closed with F2.
    QString Box(const std::function<void()>& f) {
        QString shown;
        // The timer is queued before f runs, because a box that waits for a key would otherwise
        // block the test. It then fires inside the wait and presses F2.
        QTimer::singleShot(0, ui_.get(), [&] {
            for (CMessageBox* box : ui_->findChildren<CMessageBox*>()) {
                if (!box->isVisible()) continue;
                for (QLabel* l : box->findChildren<QLabel*>()) shown += l->text() + "|";
                box->Operation(0, KEY_F2);
            }
        });
        f();
        // If f showed no box, the timer fires here, finds none and leaves the text empty. It must
        // not outlive this call, since it captures shown by reference.
        QApplication::processEvents();
        return shown;
    }
    std::unique_ptr<PanelWindow> ui_;
};

TEST_F(AMWindow, ANoiseCarrierBecomesSineWithTheAMText) {
    rec().BaseWave = WAVE_NOISE;
    // The record and the base slot are changed together, so that the start state is a consistent
    // noise carrier.
    SysParam[0][SLOT_BASE] = SysParam[0][SLOT_NOISE];
    RUN_INFO result = RUN_OK;
    const QString shown = Box([&] { result = Run(am_); });
    EXPECT_EQ(result, RUN_WAVE_LIMITED);
    EXPECT_EQ(rec().BaseWave, WAVE_SINE);
    EXPECT_EQ(SysParam[0][SLOT_BASE], SysParam[0][SLOT_SINE]);
    EXPECT_TRUE(shown.contains("AM mode, carrier only allows Sine, Square, Ramp and Arb.")) << shown.toStdString();
    EXPECT_EQ(Last(FpgaReg::BaseWaveType), 0u) << "the FPGA gets the substitute";
    // The first run has replaced the carrier in the record, so the second finds an allowed wave
    // and must stay quiet.
    EXPECT_EQ(Box([&] { result = Run(am_); }), QString()) << "a sine is allowed";
    EXPECT_EQ(result, RUN_OK);
}

// Builds a file in memory: a text header with the point count, then the samples as raw two-byte
// values that alternate from -top to top. Bsv(100, 1000) holds 200 bytes of samples after the
// header.
QByteArray Bsv(int points, short top) {
    QByteArray out = "[HEAD]: test\r\n[DATA]:" + QByteArray::number(points) + "\r\n";
    for (int i = 0; i < points; ++i) {
        const short s = short(i % 2 ? top : -top);
        out.append(reinterpret_cast<const char*>(&s), 2);
    }
    return out;
}

TEST_F(AMWindow, AModulatingFileLoadsOnceAndABadOneEmptiesTheChoice) {
    const QString good = "/home/ArbWaveLib/Common/good.bsv", bad = "/home/ArbWaveLib/Common/bad.bsv";
    board_.root.write(good, Bsv(100, 1000));
    // The header promises 1000 points but no samples follow, so the load has to fail.
    board_.root.write(bad, "[HEAD]: test\r\n[DATA]:1000\r\n");
    rec().ModWave = MODWAVE_ARB;
    // Both are references into SysParam: assigning to file is the user's choice, and what
    // LoadArbData changes can be read through the same names.
    QFileInfo& file = SysParam.GetModArbFileInfo(CH1);
    QFileInfo& backup = SysParam.GetModArbFileInfoBak(CH1);
    short* area = CWaveGreate::GetWaveMem(CH1) + WM_MOD_ARB;

    file = QFileInfo(good);
    am_->LoadArbData();
    // Points reports the 100 points of the file, although the area is filled with SOURCE_POINTS
    // samples and the file's peaks of 1000 are scaled up to full scale.
    EXPECT_EQ(am_->Points(), 100);
    EXPECT_EQ(backup.filePath(), good);
    EXPECT_EQ(QString(rec().ModArbFile), good);
    // A copy is needed, as area points to the live memory that the next load might overwrite.
    const std::vector<short> loaded(area, area + SOURCE_POINTS);
    EXPECT_EQ(*std::max_element(loaded.begin(), loaded.end()), MOD_FULL_SCALE);
    EXPECT_EQ(*std::min_element(loaded.begin(), loaded.end()), -MOD_FULL_SCALE);

    file = QFileInfo(bad);
    const QString shown = Box([&] { am_->LoadArbData(); });
    EXPECT_TRUE(shown.contains("The file data or parameter errors.")) << shown.toStdString();
    EXPECT_EQ(file.filePath(), QString());
    EXPECT_EQ(backup.filePath(), QString());
    EXPECT_EQ(QString(rec().ModArbFile), good) << "the record keeps the last good path";
    EXPECT_EQ(std::vector<short>(area, area + SOURCE_POINTS), loaded) << "the area keeps its samples";
    EXPECT_EQ(Box([&] { am_->LoadArbData(); }), QString()) << "no file chosen: nothing to load, no box";

    // At start-up (window hidden) a new choice falls back to the backup.
    file = QFileInfo(good);
    // The failed load emptied the backup, so the good file is loaded once more to fill it before
    // the fallback is tried.
    am_->LoadArbData();
    ui_->hide();
    file = QFileInfo(bad);
    am_->LoadArbData();
    EXPECT_EQ(file.filePath(), good);
}

TEST_F(AMWindow, AnExternalSourceLoadsNoFile) {
    board_.root.write("/home/ArbWaveLib/Common/good.bsv", Bsv(100, 1000));
    rec().ModWave = MODWAVE_ARB;
    rec().Source = 1;
    SysParam.GetModArbFileInfo(CH1) = QFileInfo("/home/ArbWaveLib/Common/good.bsv");
    am_->LoadArbData();
    // The file is valid and the arbitrary wave is chosen, so the external source alone is the
    // reason that nothing loads and the backup stays empty.
    EXPECT_EQ(am_->Points(), 0);
    EXPECT_EQ(SysParam.GetModArbFileInfoBak(CH1).filePath(), QString());
}

TEST_F(AM, ThePointCaptionSitsUnderThePreview) {
    EXPECT_EQ(CModWave::Caption(4096), "4096Points");
    HWinfo.ChOnBits = 0;
    HWinfo.Ch[1].BaseWave = WAVE_SINE;
    EXPECT_EQ(CModWave::CaptionBox(CH2), QRect(380, 422, 256, 20));
    // 12 sets bits 2 and 3. With these panels open the caption moves up by 32 px, from 422 to 390,
    // and keeps its column and size.
    HWinfo.ChOnBits = 12;  // counter and digital panels open
    EXPECT_EQ(CModWave::CaptionBox(CH2), QRect(380, 390, 256, 20));
}

}  // namespace

/*
 * Drives CSysParam with a zeroed global HWinfo record and a table of fake menu groups, so each
 * rule can be checked from plain numbers. SysParamTest fills the slot table before a test and puts
 * the record back after it. Its tests set record fields or fake item values, call the model, and
 * read the result from the return value, the record or the call counters. FileRecordTest adds
 * files under a temporary root, named by their board paths, to check how paths are accepted,
 * stored and restored. The record, the active menu and the top menu outlive a single test, so
 * teardown has to reset them.
 */
#include "core/state/CSysParam.h"

#include "Param/menu/CGroupParam.h"
#include "Param/items/CParamLabel.h"
#include "core/cal/CChCharacter.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfo.h"
#include "core/record/StorePaths.h"
#include "testsupport/TempRoot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A value item that only holds a number.
class FakeItem : public CParamLabel {
public:
    double value = 0;
    RUN_INFO GetValue(double& v) override {
        v = value;
        return RUN_OK;
    }
    RUN_INFO GetValue(int& v) override {
        // The conversion drops the fraction, so 2.9 would read as 2; the enumerators stored by the
        // tests come through unchanged.
        v = int(value);
        return RUN_OK;
    }
    RUN_INFO SetValue(double v) override {
        value = v;
        return RUN_OK;
    }
};

// A function group that counts what the state model asks of it.
class FakeGroup : public CGroupParam {
public:
    explicit FakeGroup(CH_Num ch) : CGroupParam(ch, nullptr, nullptr) {}
    void init() override { ++inits; }
    void release() override { ++releases; }
    int DrawWave(QWidget*) override { return ++draws; }
    void DrawIndicator(QPaintDevice*) override { ++indicators; }
    void ShowPage(QWidget*) override { ++pages; }
    // Returns null for an item the test has not created, which is how the tests play a group that
    // lacks a value.
    CParam* StateItem(GroupItem which) override {
        auto it = items.find(which);
        return it == items.end() ? nullptr : it->second.get();
    }
    // Creates the item on first use, so even a read through Item() makes StateItem() return
    // non-null from then on. The reference stays valid while other items are added, because the
    // map holds pointers.
    FakeItem& Item(GroupItem which) {
        auto& p = items[which];
        if (!p) p = std::make_unique<FakeItem>();
        return *p;
    }
    // Plain call counts; DrawWave also returns its own new count.
    int inits = 0, releases = 0, draws = 0, indicators = 0, pages = 0;
    std::map<GroupItem, std::unique_ptr<FakeItem>> items;
};

// Fixture that gives both analog channels a fake group in each slot from SLOT_SINE up. The slots
// below that are left for the tests to fill with the base, mode or top group they need.
class SysParamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is a global shared by the whole process, so a copy is kept for TearDown
        // before it is wiped.
        saved_ = HWinfo;
        std::memset(&HWinfo, 0, sizeof HWinfo);
        for (int c = 0; c < 2; ++c)
            for (int s = SLOT_SINE; s < GROUP_SLOTS; ++s) {
                // groups_ owns the fakes and the slot table gets only raw pointers, so a group
                // must stay in groups_ as long as the table may be used.
                groups_.push_back(std::make_unique<FakeGroup>(CH_Num(c)));
                sys_[c][s] = groups_.back().get();
            }
        CSysParam::SetActiveMenu(nullptr);
    }
    void TearDown() override {
        HWinfo = saved_;
        CSysParam::SetActiveMenu(nullptr);
        // SetTopMenu(nullptr) falls back to CH1's sine group, as TopMenuSwitch shows. Emptying
        // that slot first makes the fallback null too; otherwise the top menu would point at a
        // fake about to be destroyed.
        sys_[0][SLOT_SINE] = nullptr;
        sys_.SetTopMenu(nullptr);  // leaves no top menu behind that dies with the fixture
    }
    // The cast is unchecked, so the slot must hold a fake or null: one filled by SetUp or by the
    // test itself.
    FakeGroup* G(int ch, int slot) { return static_cast<FakeGroup*>(sys_[ch][slot]); }

    TempRoot root_;
    HWinfoRecord saved_;
    CSysParam sys_;
    std::vector<std::unique_ptr<FakeGroup>> groups_;
};

// Each row is indexed by work mode: row 8, {0, 1, 0, 0, 0}, is burst only, and row 9 counts as a
// base mode just like row 0.
TEST_F(SysParamTest, WorkModePredicates) {
    // mode: sweep, burst, base, mod, analog mod
    const bool want[16][5] = {
        {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 0},
        {0, 0, 0, 1, 0}, {0, 0, 0, 1, 1}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0},
        {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 1}};
    for (int mode = 0; mode < 16; ++mode) {
        for (int ch = 0; ch < 3; ++ch) {
            HWinfo.Ch[0].WorkMode = HWinfo.Ch[1].WorkMode = mode;
            const CH_Num c = CH_Num(ch);
            // Channel 2 is not an analog channel, so the five predicates must be false for it even
            // though the same mode is stored. IsWorkMode is still expected to be true there.
            const bool analog = ch < 2;
            SCOPED_TRACE(testing::Message() << "mode " << mode << " ch " << ch);
            EXPECT_EQ(CSysParam::IsSweep(c), analog && want[mode][0]);
            EXPECT_EQ(CSysParam::IsBurst(c), analog && want[mode][1]);
            EXPECT_EQ(CSysParam::IsBase(c), analog && want[mode][2]);
            EXPECT_EQ(CSysParam::IsMod(c), analog && want[mode][3]);
            EXPECT_EQ(CSysParam::IsAnalogMod(c), analog && want[mode][4]);
            EXPECT_TRUE(CSysParam::IsWorkMode(c, WORK_MODE(mode)));
        }
    }
}

TEST_F(SysParamTest, BaseMenuForEveryWave) {
    // Slots are written as numbers, so a shifted slot enumerator shows up here. Waves -1, 9 and 42
    // have no slot of their own and must land on slot 3, like wave 0.
    const struct { int wave, slot; } cases[] = {{0, 3}, {1, 4}, {2, 3}, {3, 5}, {4, 6},  {5, 7},
                                                {6, 8}, {7, 9}, {8, 10}, {9, 3}, {-1, 3}, {42, 3}};
    for (int ch = 0; ch < 2; ++ch)
        for (const auto& k : cases) {
            CSysParam::SetBaseWave(CH_Num(ch), BASE_WAVE_TYPE(k.wave));
            EXPECT_EQ(sys_.BaseMenu(CH_Num(ch)), sys_[ch][k.slot]) << "ch " << ch << " wave " << k.wave;
        }
}

TEST_F(SysParamTest, ModMenuForEveryMode) {
    // work modes 0-15, then two outside the enumeration
    const int slot[18] = {15, 15, 16, 17, 15, 19, 18, 25, 15, 15, 20, 21, 22, 23, 24, 26, 15, 15};
    for (int mode = 0; mode < 18; ++mode) {
        // The last round passes -1 instead of 17. Both 16 and -1 are expected to give slot 15, the
        // same group as mode 0.
        CSysParam::SetWorkMode(CH2, WORK_MODE(mode == 17 ? -1 : mode));
        EXPECT_EQ(sys_.ModMenu(CH2), sys_[1][slot[mode]]) << mode;
    }
}

TEST_F(SysParamTest, ModWorkForEveryKind) {
    const int work[14] = {4, 2, 3, 6, 5, 10, 11, 12, 13, 14, 7, 15, 4, 4};
    // The kind is tried both ways: passed as an argument for CH1, and read from the record's
    // ModType for CH2. For example kind 0 gives work mode 4 and kind 10 gives 7, while 12 and -1
    // fall back to 4. The result is returned and also stored in WorkMode.
    for (int t = 0; t < 14; ++t) {
        const MOD_Type type = MOD_Type(t == 13 ? -1 : t);
        EXPECT_EQ(CSysParam::SetModWork(CH1, type), work[t]) << t;
        EXPECT_EQ(HWinfo.Ch[0].WorkMode, work[t]);
        HWinfo.Ch[1].ModType = type;
        EXPECT_EQ(CSysParam::SetModWork(CH2), work[t]);
        EXPECT_EQ(*CSysParam::WorkMode(CH2), work[t]);
    }
}

TEST_F(SysParamTest, MenuOnTopTests) {
    HWinfo.Ch[0].BaseWave = WAVE_RAMP;
    HWinfo.Ch[0].WorkMode = WORK_FSK;
    // The ramp group is both the base group and the group on top, and it matches the record's
    // wave, so the base checks hold and the modulation check does not.
    sys_[0][SLOT_BASE] = sys_[0][SLOT_RAMP];
    sys_[0][SLOT_TOP] = sys_[0][SLOT_RAMP];
    EXPECT_TRUE(sys_.IsBaseMenu(CH1));
    EXPECT_TRUE(sys_.TopMenuIsBase(CH1));
    EXPECT_FALSE(sys_.IsModMenu(CH1));
    // slot 2 is compared with ModMenu, whatever slot 1 holds
    sys_[0][SLOT_MODE] = sys_[0][SLOT_MOD_FIRST];
    // The mode slot holds the first modulation group while the FSK group is on top. IsModMenu must
    // follow the record's FSK mode and still say yes.
    sys_[0][SLOT_TOP] = sys_[0][SLOT_MOD_FIRST + MOD_FSK];
    EXPECT_TRUE(sys_.IsModMenu(CH1));
    EXPECT_FALSE(sys_.IsBaseMenu(CH1));
    EXPECT_FALSE(sys_.TopMenuIsBase(CH1));
    sys_[0][SLOT_TOP] = sys_[0][SLOT_SWEEP];
    EXPECT_TRUE(sys_.IsSweepMenu(CH1));
    EXPECT_FALSE(sys_.IsModMenu(CH1));
    // only the analog channels have menus on top
    for (CH_Num ch : {CH_COUNTER, CH_DIGITAL, CH_SYSTEM}) {
        EXPECT_FALSE(sys_.IsBaseMenu(ch));
        EXPECT_FALSE(sys_.IsModMenu(ch));
        EXPECT_FALSE(sys_.IsSweepMenu(ch));
        EXPECT_EQ(sys_.GetMod(ch), nullptr);
    }
    // GetMod returns what the mode slot holds, not the sweep group that is on top at this point.
    EXPECT_EQ(sys_.GetMod(CH1), sys_[0][SLOT_MOD_FIRST]);
}

TEST_F(SysParamTest, TopChannelRules) {
    // The system menus (4) take the top; the record's field keeps 0-3, the
    // channel on top before them.
    const struct { int ch, top, stored, analog; } steps[] = {
        {1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 1}, {0, 0, 0, 0}, {-1, 0, 0, 0}, {4, 4, 0, 0},
        {101, 4, 0, 0}, {3, 3, 3, 0}, {4, 4, 3, 0}, {1, 1, 1, 1}};
    // The steps build on each other, so their order matters. After {3, 3, 3, 0} the record holds
    // 3, and {4, 4, 3, 0} then shows the system menus on top with 3 kept. Channel -1 is taken as 0
    // and 101 as 4. The analog channel changes only when 0 or 1 comes on top: it stays 1 through
    // steps 2 and 3.
    for (const auto& s : steps) {
        CSysParam::SetTopCh(CH_Num(s.ch));
        EXPECT_EQ(CSysParam::TopCh(), s.top) << s.ch;
        EXPECT_EQ(HWinfo.TopCh, s.stored) << s.ch;
        EXPECT_EQ(CSysParam::GetTopSignCh(), s.analog) << s.ch;
        EXPECT_TRUE(CSysParam::IsTopCh(CH_Num(s.top)));
    }
    // An analog channel outside 0-1 in the record must read as CH1 instead of being passed on as
    // an index.
    HWinfo.TopAnalogCh = 7;
    EXPECT_EQ(CSysParam::GetTopSignCh(), CH1);
}

TEST_F(SysParamTest, ChannelOnBits) {
    CSysParam::SetTopCh(CH2);
    CSysParam::SetCh(CH_COUNTER, true);
    // Each channel's bit is 1 shifted by its number: the counter is channel 2, so 4; digital is 3,
    // so 8.
    EXPECT_EQ(HWinfo.ChOnBits, 4);
    CSysParam::SetCh(CH_DIGITAL, true);
    EXPECT_TRUE(CSysParam::IsOpenCntDgt());
    CSysParam::SetTopCh(CH1);
    CSysParam::SetCh(CH_COUNTER, false);  // cleared, and still the top channel
    EXPECT_FALSE(CSysParam::ChState(CH_COUNTER));
    EXPECT_EQ(CSysParam::TopCh(), CH_COUNTER);
    // The last analog channel on top was CH1, and putting the counter on top does not change that.
    EXPECT_EQ(CSysParam::GetTopSignCh(), CH1);
    // Digital's bit is still set here, but the counter is on top and switched off, and that is
    // enough for a false answer.
    EXPECT_FALSE(CSysParam::IsOpenCntDgt());
    CSysParam::SetCh(CH2, true);
    EXPECT_EQ(HWinfo.ChOnBits, 8 | 2);
    EXPECT_EQ(CSysParam::GetTopSignCh(), CH2);
    CSysParam::SetCh(CH_SYSTEM, true);  // only 0-3 have an on-bit
    CSysParam::SetCh(CH_Num(-1), true);
    // Neither call may touch the bits or the top channel; shifting by -1 would be undefined in
    // C++, so the range has to be checked first.
    EXPECT_EQ(HWinfo.ChOnBits, 8 | 2);
    EXPECT_EQ(CSysParam::TopCh(), CH2);
    EXPECT_FALSE(CSysParam::ChState(CH_Num(40)));
}

TEST_F(SysParamTest, RecordAccessClampsItsIndex) {
    // There are six user slots, 0-5: -3 is clamped to 0 and 9 to 5. The two analog channels clamp
    // in the same way, so channels 2 and 7 both give CH2's record.
    EXPECT_EQ(&sys_.GetUserFileInfo(-3), &sys_.GetUserFileInfo(0));
    EXPECT_EQ(&sys_.GetUserFileInfo(9), &sys_.GetUserFileInfo(5));
    EXPECT_NE(&sys_.GetUserFileInfo(4), &sys_.GetUserFileInfo(5));
    EXPECT_EQ(&sys_.GetArbFileInfo(CH_COUNTER), &sys_.GetArbFileInfo(CH2));
    EXPECT_EQ(&sys_.GetModArbFileInfoBak(CH_Num(7)), &sys_[1].ModArbFileInfoBak);
    EXPECT_EQ(&sys_.GetArbLen(CH1), &sys_[0].ArbLen);
    // BaseWave and ModWave return pointers into the record itself, so a write through them changes
    // the settings at once.
    EXPECT_EQ(CSysParam::BaseWave(CH2), reinterpret_cast<BASE_WAVE_TYPE*>(&HWinfo.Ch[1].BaseWave));
    EXPECT_EQ(CSysParam::ModWave(CH1), reinterpret_cast<MOD_WAVE_TYPE*>(&HWinfo.Ch[0].ModWave));
    // Counts samples, not bytes; a change to the buffer length has to be made here as well.
    EXPECT_EQ(sizeof sys_[0].WaveMem / sizeof(short), 54016u);
}

TEST_F(SysParamTest, SerialNumberKeeps31Characters) {
    const std::string forty(40, 'A');
    CSysParam::SetSN(forty.c_str());
    // 31 characters and the terminating zero are kept; the other 9 of the 40 are dropped.
    EXPECT_EQ(std::string(CSysParam::GetSN()), std::string(31, 'A'));
    CSysParam::SetSN(QString(40, QChar('B')));
    EXPECT_EQ(std::string(CSysParam::GetSN()), std::string(31, 'B'));
    CSysParam::SetSN("SN-1.2_x");
    EXPECT_STREQ(CSysParam::GetSN(), "SN-1.2_x");
    // 30 ASCII characters and a two-byte one: the character is not cut in half
    CSysParam::SetSN(QString(30, QChar('C')) + QChar(0x00E9));
    // The last character takes two bytes in UTF-8, so 30 + 2 = 32 bytes exceed the limit of 31 and
    // the whole character goes.
    EXPECT_EQ(std::string(CSysParam::GetSN()), std::string(30, 'C'));
    // The cast names the const char* overload; a null pointer must clear the earlier number.
    CSysParam::SetSN(static_cast<const char*>(nullptr));
    EXPECT_STREQ(CSysParam::GetSN(), "");
}

TEST_F(SysParamTest, ValuesThroughThePulseGroup) {
    FakeGroup* pulse = G(1, SLOT_PULSE);
    pulse->Item(GI_FREQ).value = 1234.5;
    pulse->Item(GI_AMP).value = 2.5;
    pulse->Item(GI_OFFSET).value = -0.5;
    pulse->Item(GI_DUTY).value = 30;
    EXPECT_DOUBLE_EQ(sys_.GetBaseWaveFre(CH2), 1234.5);
    EXPECT_DOUBLE_EQ(sys_.GetBaseWaveAmp(CH2), 2.5);
    EXPECT_DOUBLE_EQ(sys_.GetBaseWaveOffset(CH2), -0.5);
    EXPECT_DOUBLE_EQ(sys_.GetBaseWaveDuty(CH2), 30);
    // The setter goes through the same item as the getter, so the new amplitude is visible in the
    // fake group.
    sys_.SetBaseWaveAmp(CH2, 4.0);
    EXPECT_DOUBLE_EQ(pulse->Item(GI_AMP).value, 4.0);
    EXPECT_DOUBLE_EQ(sys_.GetBaseWaveFre(CH_COUNTER), 0);
    EXPECT_DOUBLE_EQ(sys_.GetBaseWaveFre(CH1), 0);  // CH1's pulse group has no item here
    // Without an item there is nothing to set; the step passes if the call simply returns.
    sys_.SetBaseWaveAmp(CH1, 4.0);
}

TEST_F(SysParamTest, ModulatingFrequency) {
    FakeGroup* am = G(0, SLOT_MOD_FIRST + MOD_AM);
    am->Item(GI_MOD_FREQ).value = 500;
    // With noise as the modulating wave, the first five modes in the table report a fixed rate
    // instead of the 500 held by the item. FSK, ASK, QAM and continuous mode still report 500. In
    // each case the values come from CH1's AM group, whatever the mode.
    am->Item(GI_MOD_WAVE).value = MODWAVE_NOISE;
    const struct { int mode; double fre; } cases[] = {
        {WORK_AM, 124511.71875}, {WORK_FM, 124511.71875}, {WORK_PM, 124511.71875}, {WORK_PWM, 124511.71875},
        {WORK_SUM, 124511.71875}, {WORK_ASK, 500}, {WORK_FSK, 500}, {WORK_QAM, 500}, {WORK_CONTINUOUS, 500}};
    for (const auto& k : cases) {
        HWinfo.Ch[0].WorkMode = k.mode;
        EXPECT_DOUBLE_EQ(sys_.GetModWaveFre(CH1), k.fre) << k.mode;
    }
    // With a sine wave the same AM mode goes back to the item's own 500, so the fixed rate depends
    // on both the mode and the wave.
    am->Item(GI_MOD_WAVE).value = MODWAVE_SINE;
    HWinfo.Ch[0].WorkMode = WORK_AM;
    EXPECT_DOUBLE_EQ(sys_.GetModWaveFre(CH1), 500);
    // The modulating time is read from the sweep group, not from the AM group used for the
    // frequency.
    G(0, SLOT_SWEEP)->Item(GI_SWEEP_TIME).value = 0.25;
    EXPECT_DOUBLE_EQ(sys_.GetModWaveTime(CH1), 0.25);
}

TEST_F(SysParamTest, HighestFrequencyOfTheMode) {
    G(0, SLOT_PULSE)->Item(GI_FREQ).value = 1e3;
    FakeGroup* sweep = G(0, SLOT_SWEEP);
    G(0, SLOT_MOD_FIRST + MOD_FM)->Item(GI_FM_DEV).value = 5e3;
    FakeItem& hop = G(0, SLOT_MOD_FIRST + MOD_FSK)->Item(GI_FSK_HOP);
    // Sweep takes the larger of start and stop, so a downward sweep from 2e6 to 1e3 gives 2e6. FM
    // adds the deviation to the carrier: 1e3 + 5e3 = 6e3. FSK takes the larger of carrier and hop,
    // so a hop of 10 leaves 1e3. The 5e6 values in the last three rows must be ignored, since
    // those modes use the carrier alone.
    const struct { int mode; double start, stop, hop, want; } cases[] = {
        {WORK_SWEEP, 1e3, 1e6, 0, 1e6},     {WORK_SWEEP, 2e6, 1e3, 0, 2e6},
        {WORK_FM, 0, 0, 0, 6e3},            {WORK_FSK, 0, 0, 2e3, 2e3},
        {WORK_FSK, 0, 0, 10, 1e3},          {WORK_CONTINUOUS, 5e6, 5e6, 5e6, 1e3},
        {WORK_AM, 5e6, 5e6, 5e6, 1e3},      {WORK_BURST, 5e6, 5e6, 5e6, 1e3}};
    for (const auto& k : cases) {
        HWinfo.Ch[0].WorkMode = k.mode;
        sweep->Item(GI_SWEEP_START).value = k.start;
        sweep->Item(GI_SWEEP_STOP).value = k.stop;
        hop.value = k.hop;
        EXPECT_DOUBLE_EQ(sys_.GetCurWorkModeMaxFreq(CH1), k.want) << k.mode;
    }
    EXPECT_DOUBLE_EQ(sys_.GetCurWorkModeMaxFreq(CH_COUNTER), 0);
}

TEST_F(SysParamTest, TopMenuSwitch) {
    FakeGroup* sine = G(0, SLOT_SINE);
    FakeGroup* ch2Am = G(1, SLOT_MOD_FIRST);
    // Setting the top menu initialises the group and brings its channel to the top, so no separate
    // SetTopCh call is needed.
    sys_.SetTopMenu(ch2Am);
    EXPECT_TRUE(CSysParam::IsTopMenu(ch2Am));
    EXPECT_EQ(ch2Am->inits, 1);
    EXPECT_EQ(CSysParam::TopCh(), CH2);
    sys_.SetTopMenu(nullptr);  // CH1's sine group
    // The old group is released once when another takes its place.
    EXPECT_EQ(ch2Am->releases, 1);
    EXPECT_TRUE(CSysParam::IsTopMenu(sine));
    EXPECT_EQ(sine->inits, 1);
    EXPECT_EQ(CSysParam::TopCh(), CH1);
}

TEST_F(SysParamTest, BackgroundRedrawFlag) {
    EXPECT_FALSE(sys_.refreshBG());
    sys_.EnUpdateBackground();
    EXPECT_TRUE(sys_.refreshBG());
    // Reading the flag clears it, so one request leads to one background redraw; a second reader
    // would miss it.
    EXPECT_FALSE(sys_.refreshBG());
}

TEST_F(SysParamTest, DrawWaveOfTheGroupOnTop) {
    FakeGroup* base = G(1, SLOT_SQUARE);
    FakeGroup* mode = G(1, SLOT_SWEEP);
    sys_[1][SLOT_BASE] = base;
    sys_[1][SLOT_MODE] = mode;
    sys_[1][SLOT_TOP] = base;
    // DrawWave picks the group in the channel's top slot. The indicator is not drawn yet, because
    // this group has not been made the top menu.
    sys_.DrawWave(CH2, nullptr);
    EXPECT_EQ(base->draws, 1);
    EXPECT_EQ(base->indicators, 0);
    sys_.SetTopMenu(base);
    sys_.DrawWave(CH2, nullptr);
    EXPECT_EQ(base->draws, 2);
    EXPECT_EQ(base->indicators, 1);
    sys_[1][SLOT_TOP] = mode;
    sys_.DrawWave(CH2, nullptr);
    EXPECT_EQ(mode->draws, 1);
    // With the mode group in the top slot the base group is left alone, though it is still the top
    // menu set above.
    EXPECT_EQ(base->draws, 2);
    sys_.DrawWave(CH_COUNTER, nullptr);
    // The counter has no wave to draw, so the sum stays at 1 + 2 = 3.
    EXPECT_EQ(mode->draws + base->draws, 3);
}

// Paints what the main window paints while a menu filter is set.
class TitlePagePanel : public QWidget {
public:
    explicit TitlePagePanel(CSysParam& sys) : sys_(sys) { resize(800, 480); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The painter is a temporary that ends with this statement. A widget can have only one
        // active painter, so it must be gone before ShowTitlePage draws on the same widget.
        QPainter(this).fillRect(rect(), Qt::black);
        sys_.ShowTitlePage(this);
    }

private:
    CSysParam& sys_;
};

// Counts the pixels brighter than mid grey within the box. QRect's bottom and right are the last
// row and column inside it, hence the <= in both loops.
int LitPixels(const QImage& image, const QRect& box) {
    int lit = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) lit += qGray(image.pixel(x, y)) > 128;
    return lit;
}

TEST_F(SysParamTest, TitlePageDrawsThePlainPageBoxOfTheActiveMenu) {
    TitlePagePanel panel(sys_);
    // The black fill leaves no bright pixel, so whatever is counted later must come from
    // ShowTitlePage.
    EXPECT_EQ(LitPixels(panel.grab().toImage(), SoftKeyColumn::PageBox), 0);  // no active menu
    FakeGroup* menu = G(1, SLOT_SWEEP);
    CSysParam::SetActiveMenu(menu);
    EXPECT_GT(LitPixels(panel.grab().toImage(), SoftKeyColumn::PageBox), 0);  // "1/1"
    EXPECT_EQ(menu->pages, 0) << "the directory's page drawing, not the menu's own";
}

TEST_F(SysParamTest, TriggerConnectorRule) {
    // this channel's source and trigger out, the other's, then the results
    const struct { int s, t, s2, t2, connector, tAfter, s2After, t2After; } cases[] = {
        {1, 2, 0, 3, 1, 0, 0, 0},  // external source: connector is an input
        {1, 0, 1, 2, 1, 0, 1, 0},  {0, 2, 1, 3, 2, 2, 0, 0},  // own output wins
        {0, 3, 0, 0, 2, 3, 0, 0},  {0, 0, 1, 2, 1, 0, 1, 0},  // the other's external source
        {0, 0, 0, 2, 3, 0, 0, 2},  {0, 0, 0, 0, 0, 0, 0, 0},  {2, 0, 2, 0, 0, 0, 2, 0}};
    // The first match decides: own external source (1), own trigger out, the other channel's
    // external source, then the other's trigger out. With connector 1 both outputs are cleared. In
    // {0, 2, 1, 3} CH1's output wins: the connector is 2, and CH2 loses both its external source
    // and its output. Source 2 does not claim the connector and is kept, as the last row shows.
    for (const auto& k : cases) {
        HWinfo.Ch[0].Source = k.s;
        HWinfo.Ch[0].TrigOut = k.t;
        HWinfo.Ch[1].Source = k.s2;
        HWinfo.Ch[1].TrigOut = k.t2;
        EXPECT_EQ(CSysParam::VerdictTrogIO(CH1), CH1);
        SCOPED_TRACE(testing::Message() << k.s << k.t << k.s2 << k.t2);
        EXPECT_EQ(HWinfo.TrigConnector, k.connector);
        EXPECT_EQ(HWinfo.Ch[0].TrigOut, k.tAfter);
        EXPECT_EQ(HWinfo.Ch[1].Source, k.s2After);
        EXPECT_EQ(HWinfo.Ch[1].TrigOut, k.t2After);
    }
    // seen from CH2, its own output is connector 3
    HWinfo.Ch[1].Source = 0;
    HWinfo.Ch[1].TrigOut = 2;
    HWinfo.Ch[0].Source = 1;
    EXPECT_EQ(CSysParam::VerdictTrogIO(CH2), CH2);
    EXPECT_EQ(HWinfo.TrigConnector, 3);
    // CH1's external source has to give way, because the connector now carries CH2's output.
    EXPECT_EQ(HWinfo.Ch[0].Source, 0);
}

// --- file records ----------------------------------------------------------

class FileRecordTest : public SysParamTest {
protected:
    // Creates a one-byte file below the temporary root; the tests here depend on where it lies,
    // not on its content.
    void Put(const QString& boardPath) { root_.write(boardPath, "x"); }
    // The field must have room for 128 bytes. At most 127 are copied over the zeros, so the text
    // always ends in a zero byte.
    void SetField(char* field, const QByteArray& path) {
        std::memset(field, 0, 128);
        std::memcpy(field, path.constData(), std::min(127, int(path.size())));
    }
    QString Path(const QFileInfo& f) { return f.filePath(); }
    const QString absSine = StorePaths::DefaultArbFile;
};

TEST_F(FileRecordTest, ValidNamesLieReallyInsideAStore) {
    Put("/home/ArbWaveLib/Common/Sinc.bsv");
    Put("/home/ArbWaveLib/Maths/Exp.CSV");
    Put("/media/mmcblk0p3/UserStorted/mine.bsv");
    Put("/media/mmcblk0p3/UserStortedX/mine.bsv");
    Put("/media/mmcblk0p3/other.bsv");
    Put("/home/root/secret.bsv");
    Put("/tmp/home/ArbWaveLib/a.bsv");
    Put("/home/ArbWaveLib/Common/notes.txt");
    // A directory with the right ending, to show that the name alone is not enough and a regular
    // file is required.
    QDir().mkpath(root_.file("/home/ArbWaveLib/Common/dir.bsv"));
    ASSERT_TRUE(QFile::link(root_.file("/home/root/secret.bsv"), root_.file("/home/ArbWaveLib/Common/link.bsv")));
    const struct { const char* path; bool valid; } cases[] = {
        {"/home/ArbWaveLib/Common/Sinc.bsv", true},
        {"/home/ArbWaveLib/Maths/Exp.CSV", true},
        {"/media/mmcblk0p3/UserStorted/mine.bsv", true},
        {"/home/ArbWaveLib/./Common//Sinc.bsv", true},
        {"/home/ArbWaveLib/Maths/../Common/Sinc.bsv", true},
        {"/home/ArbWaveLib/../root/secret.bsv", false},
        {"/media/mmcblk0p3/UserStorted/../../../home/root/secret.bsv", false},
        {"/media/mmcblk0p3/UserStortedX/mine.bsv", false},
        {"/media/mmcblk0p3/other.bsv", false},
        {"/home/root/secret.bsv", false},
        {"/tmp/home/ArbWaveLib/a.bsv", false},
        {"/home/ArbWaveLib/Common/link.bsv", false},
        {"/home/ArbWaveLib/Common/notes.txt", false},
        {"/home/ArbWaveLib/Common/dir.bsv", false},
        {"/home/ArbWaveLib/Common/missing.bsv", false},
        {"home/ArbWaveLib/Common/Sinc.bsv", false},
        {"", false},
    };
    // The place a path leads to decides, not its spelling: Maths/../Common/Sinc.bsv stays in the
    // library and passes, while ../root/secret.bsv and the link leave it and fail. UserStortedX
    // fails because a store must match as a whole folder name. The ending may be in capitals, as
    // Exp.CSV shows.
    for (const auto& k : cases) {
        QFileInfo f(k.path);
        EXPECT_EQ(CSysParam::IsValidArbFileName(f), k.valid) << k.path;
    }
}

TEST_F(FileRecordTest, CarrierAndModulatingRecordsRoundTrip) {
    Put(absSine);
    Put("/home/ArbWaveLib/Common/Sinc.bsv");
    Put("/media/mmcblk0p3/UserStorted/mod.csv");
    sys_.GetArbFileInfo(CH2) = QFileInfo("/home/ArbWaveLib/Maths/../Common/Sinc.bsv");
    sys_.GetModArbFileInfo(CH2) = QFileInfo("/media/mmcblk0p3/UserStorted/mod.csv");
    // The second argument chooses the record: false for the carrier wave, true for the modulating
    // one.
    EXPECT_TRUE(sys_.SaveArbFileInfo(CH2, false));
    EXPECT_TRUE(sys_.SaveArbFileInfo(CH2, true));
    // The text is stored in its resolved form, without the Maths/.. detour given above.
    EXPECT_STREQ(HWinfo.Ch[1].ArbFile, "/home/ArbWaveLib/Common/Sinc.bsv");
    EXPECT_STREQ(HWinfo.Ch[1].ModArbFile, "/media/mmcblk0p3/UserStorted/mod.csv");
    // Both records are emptied so that the loads below can only succeed from the text in HWinfo.
    sys_.GetArbFileInfo(CH2) = QFileInfo();
    sys_.GetModArbFileInfo(CH2) = QFileInfo();
    EXPECT_TRUE(sys_.LoadArbFileInfo(CH2, false));
    EXPECT_TRUE(sys_.LoadArbFileInfo(CH2, true));
    EXPECT_EQ(Path(sys_.GetArbFileInfo(CH2)), "/home/ArbWaveLib/Common/Sinc.bsv");
    EXPECT_EQ(Path(sys_.GetModArbFileInfo(CH2)), "/media/mmcblk0p3/UserStorted/mod.csv");
}

TEST_F(FileRecordTest, MissingOrInvalidWaveFallsBackToAbsSine) {
    Put(absSine);
    Put("/home/root/outside.bsv");
    Put("/home/ArbWaveLib/Common/Sinc.txt");
    const char* fields[] = {"", "/home/ArbWaveLib/Common/gone.bsv", "/home/root/outside.bsv",
                            "/home/ArbWaveLib/../root/outside.bsv", "/home/ArbWaveLib/Common/Sinc.txt"};
    for (const char* field : fields) {
        SetField(HWinfo.Ch[0].ArbFile, field);
        // Cleared in each round, so a default left by the round before cannot pass for a new one.
        sys_.GetArbFileInfo(CH1) = QFileInfo();
        sys_.LoadArbFileInfo(CH1, false);
        EXPECT_EQ(Path(sys_.GetArbFileInfo(CH1)), absSine) << field;
    }
    // an outside record is never written into the settings
    SetField(HWinfo.Ch[0].ArbFile, "keep");
    sys_.GetArbFileInfo(CH1) = QFileInfo("/home/root/outside.bsv");
    EXPECT_FALSE(sys_.SaveArbFileInfo(CH1, false));
    EXPECT_STREQ(HWinfo.Ch[0].ArbFile, "keep");
}

TEST_F(FileRecordTest, TooLongPathIsNotCutToAnotherName) {
    const QString dir = "/home/ArbWaveLib/" + QString(100, 'd');
    const QString longName = dir + "/wave-with-a-long-name.bsv";  // 143 bytes
    Put(longName);
    Put(dir + "/wave-with-a.bsv");
    sys_.GetArbFileInfo(CH1) = QFileInfo(longName);
    // The file itself is acceptable, so the refused save below comes from its length: 143 bytes
    // against the 127 that fit in the field.
    ASSERT_TRUE(CSysParam::IsValidArbFileName(sys_.GetArbFileInfo(CH1)));
    SetField(HWinfo.Ch[0].ArbFile, "keep");
    EXPECT_FALSE(sys_.SaveArbFileInfo(CH1, false));
    EXPECT_STREQ(HWinfo.Ch[0].ArbFile, "keep");
}

// What a binding file holds at start-up, and the slot it gives.
TEST_F(FileRecordTest, UserKeyRecordsReadBackOnlyPathsInsideTheRoots) {
    for (const char* f : {"/home/ArbWaveLib/Common/Sinc.bsv", "/media/mmcblk0p3/UserStorted/setup.set",
                          "/home/root/Parm.dat", "/home/root/x\n.bsv", "/tmp/outside.bsv", "/tmp/home/root/x.bsv"})
        Put(f);
    Put(absSine);
    const QString longDir = "/home/ArbWaveLib/" + QString(240, 'd');
    // The folder part is 17 + 240 = 257 bytes and the file name adds 6, which makes 263.
    Put(longDir + "/w.bsv");  // 263 bytes
    ASSERT_TRUE(QFile::link(root_.file("/tmp/outside.bsv"), root_.file("/home/root/link.bsv")));
    const struct {
        const char* what;
        QByteArray text;  // null: no binding file
        QString slot;
    } cases[] = {
        {"missing", QByteArray(), absSine},
        {"in the library", "/home/ArbWaveLib/Common/Sinc.bsv", "/home/ArbWaveLib/Common/Sinc.bsv"},
        {"in the user store", "/media/mmcblk0p3/UserStorted/setup.set", "/media/mmcblk0p3/UserStorted/setup.set"},
        {"in the instrument's own files", "/home/root/Parm.dat", "/home/root/Parm.dat"},
        {"gone", "/home/ArbWaveLib/Common/gone.bsv", absSine},
        {"outside", "/tmp/outside.bsv", absSine},
        {"a root not at the start", "/tmp/home/root/x.bsv", absSine},
        {"a '..' part that stays inside", "/home/ArbWaveLib/../root/Parm.dat", absSine},
        {"a link out of a root", "/home/root/link.bsv", absSine},
        {"a trailing line end", "/home/ArbWaveLib/Common/Sinc.bsv\n", absSine},
        {"a line end inside", "/home/root/x\n.bsv", absSine},
        {"not UTF-8", "/home/ArbWaveLib/Common/\xff.bsv", absSine},
        {"over 255 bytes", (longDir + "/w.bsv").toUtf8(), absSine},
    };
    const QString dir = StorePaths::UserFileDir;
    // These records take other file types too, such as .set and .dat, and also accept files under
    // /home/root. Their text is judged more strictly than a wave name: a '..' part is refused even
    // when it ends inside a root, and a trailing line end is refused rather than trimmed.
    for (const auto& c : cases) {
        // A binding file is named by its slot number appended to the folder path. The old one is
        // removed first, so the case without a file really has none.
        QFile::remove(root_.file(dir + "0"));
        if (!c.text.isNull()) root_.write(dir + "0", c.text);
        sys_.GetUserFileInfo(0) = QFileInfo();
        // Bad text in a binding still counts as a successful load; the slot just gets the default
        // wave.
        EXPECT_TRUE(sys_.LoadUserFileInfo());
        EXPECT_EQ(Path(sys_.GetUserFileInfo(0)), c.slot) << c.what;
    }
}

// A slot with a file inside the roots is written once; every other slot
// leaves its binding file as it was.
TEST_F(FileRecordTest, UserKeyRecordsAreWrittenOnlyWhenTheirTextChanges) {
    for (const char* f : {"/home/ArbWaveLib/Common/Sinc.bsv", "/home/root/x\n.bsv", "/tmp/outside.bsv"}) Put(f);
    Put(absSine);
    const QString longDir = "/home/ArbWaveLib/" + QString(240, 'd');
    Put(longDir + "/w.bsv");
    const QString dir = StorePaths::UserFileDir;
    const struct {
        const char* what;
        QString slot;
        QByteArray before;  // null: no binding file
        QByteArray after;   // null: still none
    } cases[] = {
        {"missing binding of an existing file", absSine, QByteArray(), absSine.toUtf8()},
        {"changed", "/home/ArbWaveLib/Common/Sinc.bsv", absSine.toUtf8(), "/home/ArbWaveLib/Common/Sinc.bsv"},
        {"unchanged", absSine, absSine.toUtf8(), absSine.toUtf8()},
        {"the file vanished", "/home/ArbWaveLib/Common/gone.bsv", "old", "old"},
        {"outside", "/tmp/outside.bsv", "old", "old"},
        {"a line end in the name", "/home/root/x\n.bsv", "old", "old"},
        {"over 255 bytes", longDir + "/w.bsv", "old", "old"},
        {"the host path of a listing", root_.file("/home/ArbWaveLib/Common/Sinc.bsv"), QByteArray(),
         "/home/ArbWaveLib/Common/Sinc.bsv"},
    };
    for (const auto& c : cases) {
        // The other five slots stay empty and must write nothing, which is what lets the file
        // count at the end be exactly 1.
        for (int n = 0; n < 6; ++n) sys_.GetUserFileInfo(n) = QFileInfo();
        // Removes the whole folder, so a case without an earlier binding also checks that saving
        // creates it. Its parent /home/root exists thanks to the file put there above.
        QDir(root_.file(dir)).removeRecursively();
        if (!c.before.isNull()) root_.write(dir + "0", c.before);
        const QFileInfo old(root_.file(dir + "0"));
        // 1,000,000 ms is about 17 minutes after the epoch, so any rewrite would give a clearly
        // different time.
        const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'000'000);
        if (old.exists()) {
            QFile f(old.filePath());
            // Setting a file time needs an open file, and ReadWrite keeps the content, where
            // WriteOnly would empty the file.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        sys_.GetUserFileInfo(0) = QFileInfo(c.slot);
        // Saving succeeds even when the slot's file is refused: the old binding stays and the call
        // still returns true. A host path below the temporary root is written as its board path.
        EXPECT_TRUE(sys_.SaveUserFileInfo()) << c.what;
        if (c.after.isNull()) {
            EXPECT_FALSE(root_.exists(dir + "0")) << c.what;
            continue;
        }
        EXPECT_EQ(root_.read(dir + "0"), c.after) << c.what;
        // Covers the refused slots as well as the unchanged one: equal text must mean an untouched
        // file, not one rewritten with the same bytes.
        if (c.before == c.after) {
            EXPECT_EQ(QFileInfo(root_.file(dir + "0")).lastModified(), stamp) << c.what << ": not rewritten";
        }
        EXPECT_EQ(QDir(root_.file(dir)).entryList(QDir::Files).size(), 1) << c.what << ": no temporary left";
    }
}

TEST_F(FileRecordTest, UserKeyFolderThatCannotBeMade) {
    Put(absSine);
    // The slot holds an existing default wave, so the failure can only come from the folder.
    sys_.GetUserFileInfo(0) = QFileInfo(absSine);
    // "/home/root" is missing, so the one-level folder cannot be made
    EXPECT_FALSE(sys_.SaveUserFileInfo());
    EXPECT_FALSE(root_.exists(StorePaths::UserFileDir));
}

TEST_F(FileRecordTest, InitRestoresRecordsAndBuildsBothCharacters) {
    Put(absSine);
    Put("/home/ArbWaveLib/Common/Sinc.bsv");
    // An empty file is enough: its name matches the bandwidth tag expected after Init.
    root_.write("/dev/DDS100M", QByteArray());
    // Each channel gets only one of its two records; the other stays empty and must come back as
    // the default wave.
    SetField(HWinfo.Ch[0].ArbFile, "/home/ArbWaveLib/Common/Sinc.bsv");
    SetField(HWinfo.Ch[1].ModArbFile, "/home/ArbWaveLib/Common/Sinc.bsv");
    // The mode slot and the backup record are filled beforehand so that Init's clearing of them
    // can be seen.
    sys_[0][SLOT_MODE] = sys_[0][SLOT_SWEEP];
    sys_.GetModArbFileInfoBak(CH1) = QFileInfo(absSine);
    sys_.Init();
    EXPECT_EQ(sys_[0][SLOT_MODE], nullptr);
    EXPECT_EQ(Path(sys_.GetArbFileInfo(CH1)), "/home/ArbWaveLib/Common/Sinc.bsv");
    EXPECT_EQ(Path(sys_.GetArbFileInfo(CH2)), absSine);
    EXPECT_EQ(Path(sys_.GetModArbFileInfo(CH1)), absSine);
    EXPECT_EQ(Path(sys_.GetModArbFileInfo(CH2)), "/home/ArbWaveLib/Common/Sinc.bsv");
    EXPECT_TRUE(sys_.GetModArbFileInfoBak(CH1).filePath().isEmpty());
    // No binding files exist, so all six user slots get the default.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(Path(sys_.GetUserFileInfo(n)), absSine);
    ASSERT_NE(CSysParam::Character(CH1), nullptr);
    EXPECT_EQ(CSysParam::Character(CH1)->CH(), CH1);
    EXPECT_EQ(CSysParam::Character(CH2)->CH(), CH2);
    // Only the analog channels have a character of their own; the counter gets CH1's object.
    EXPECT_EQ(CSysParam::Character(CH_COUNTER), CSysParam::Character(CH1));
    EXPECT_STREQ(Bandwidth.Tag, "DDS100M");

    // an item's load is its channel's, CH1's for the panels
    CParamLabel ch2Item(CH2, nullptr, 0), panelItem(CH_SYSTEM, nullptr, 0);
    // The load goes into the channel's record, not into the item, so other items of CH2 would see
    // the same 50.
    ch2Item.SetLoad(50);
    EXPECT_EQ(HWinfo.Ch[1].Load, 50);
    EXPECT_DOUBLE_EQ(ch2Item.GetLoad(), 50);
    panelItem.SetLoad(75);
    EXPECT_EQ(HWinfo.Ch[0].Load, 75);
}

}  // namespace

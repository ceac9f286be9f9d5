// The state model's change road: which group checks, computes and executes
// after a key, and the outputs derived afterwards (LEDs, key letters).
#include "Param/menu/CGroupParam.h"
#include "Param/items/CParam.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "testsupport/SimBoard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Shared by every RoadGroup, so the order of its entries is the order of the steps across groups
// and channels. An entry reads "name.step", for example "ch1.3.wave". SetUp and OnTop empty it
// last, so a test sees only what its own calls cause.
std::vector<std::string> calls;

// A group that writes what the road asks of it into `calls`, and whose Execute
// changes nothing. Its key handler returns a fixed result.
class RoadGroup : public CGroupParam {
public:
    RoadGroup(CH_Num ch, std::string name) : CGroupParam(ch, nullptr, nullptr), name_(std::move(name)) {}
    RUN_INFO CheckRange() override { return Note("check"); }
    int CreatWave() override { return Note("wave"); }
    RUN_INFO Execute() override { return Note("exec"); }
    void UpdateItem() override { Note("items"); }
    RUN_INFO Onkey(KBD_KEY, int) override {
        // Bumps the first channel whatever channel the group belongs to. That is enough to make
        // the record differ from the snapshot. The key itself is not logged, so the expected lists
        // hold no entry for it.
        if (onKeyChanges) HWinfo.Ch[0].Frequency += 1;
        return onKeyResult;
    }
    RUN_INFO onKeyResult = RUN_OK;
    bool onKeyChanges = false;

private:
    // The RUN_OK it returns also converts to the int that CreatWave has to give, so one helper
    // serves all four steps.
    RUN_INFO Note(const char* what) {
        calls.push_back(name_ + "." + what);
        return RUN_OK;
    }
    std::string name_;
};

class ChangeRoad : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = HWinfo;
        // Starts each test from the same record, whatever an earlier test left in the global one.
        std::memset(&HWinfo, 0, sizeof HWinfo);
        for (int c = 0; c < 2; ++c)
            for (int s = SLOT_SINE; s < GROUP_SLOTS; ++s) {
                // The name joins channel and slot number. The tests' lists rely on those numbers:
                // SLOT_SINE is 3, so sine_ logs as "ch1.3", and SLOT_MOD_FIRST + MOD_AM is 15, so
                // am_ logs as "ch1.15".
                groups_.push_back(std::make_unique<RoadGroup>(CH_Num(c), (c ? "ch2." : "ch1.") + std::to_string(s)));
                // sys_ gets a bare pointer while groups_ keeps the ownership. A vector that grows
                // moves its unique_ptrs but not the groups, so the pointers in the slots stay
                // valid.
                sys_[c][s] = groups_.back().get();
            }
        sine_ = G(0, SLOT_SINE);
        am_ = G(0, SLOT_MOD_FIRST + MOD_AM);
        // The base and mode slots point at groups that also sit in their own slots, so no extra
        // group exists for them.
        sys_[0][SLOT_BASE] = sine_;
        sys_[0][SLOT_MODE] = am_;
        // Takes the snapshot after the record was cleared, so that a test starts with no change
        // pending.
        sys_.UpdatedHWinfo();
        calls.clear();
    }
    void TearDown() override {
        // The active menu, the top menu and ActiveParam outlive the fixture. They are reset here
        // because the groups they may point at are destroyed right after TearDown.
        CSysParam::SetActiveMenu(nullptr);
        sys_[0][SLOT_SINE] = nullptr;
        sys_.SetTopMenu(nullptr);  // no top menu left behind that dies with the fixture
        CParam::ActiveParam = nullptr;
        HWinfo = saved_;
    }
    // The cast is unchecked, so ask only for slots that SetUp has filled with a RoadGroup.
    RoadGroup* G(int ch, int slot) { return static_cast<RoadGroup*>(sys_[ch][slot]); }
    // Puts g on top and makes it the menu that takes the keys, with no log.
    void OnTop(RoadGroup* g) {
        sys_[g->CH()][SLOT_TOP] = g;
        sys_.SetTopMenu(g);
        CSysParam::SetActiveMenu(g);
        calls.clear();
    }

    SimBoard board_;
    HWinfoRecord saved_;
    CSysParam sys_;
    std::vector<std::unique_ptr<RoadGroup>> groups_;
    RoadGroup* sine_ = nullptr;
    RoadGroup* am_ = nullptr;
};

TEST_F(ChangeRoad, TheCheckWordAloneIsNoChange) {
    // Flipping all bits makes the word differ whatever it was, so a comparison that included it
    // would report a change.
    HWinfo.CheckWord ^= 0xFFFFFFFF;
    EXPECT_FALSE(sys_.CalcEccHWinfo());
    HWinfo.Ch[1].Frequency = 5;
    EXPECT_TRUE(sys_.IsUpdatedHWinfo());
    sys_.UpdatedHWinfo();
    EXPECT_FALSE(sys_.CalcEccHWinfo());
}

TEST_F(ChangeRoad, AKeyThatChangesNothingComputesTheWaveButWritesNoRegister) {
    OnTop(sine_);
    sys_.Onkey(KEY_1, 1);
    // Neither check nor exec appears, because the record still equals its snapshot.
    EXPECT_EQ(calls, (std::vector<std::string>{"ch1.3.items", "ch1.3.wave"}));
}

TEST_F(ChangeRoad, InAModeTheGroupOnTopChecksFirstAndTheModeGroupAlwaysExecutesFirst) {
    HWinfo.Ch[0].WorkMode = WORK_AM;
    // The new work mode goes into the snapshot, so the key's own bump is the only change the road
    // finds.
    sys_.UpdatedHWinfo();
    // Both groups check and execute, but only the one on top computes a wave.
    const std::vector<std::string> baseOnTop{"ch1.3.check", "ch1.15.check", "ch1.3.wave", "ch1.15.exec",
                                             "ch1.3.exec"};
    const std::vector<std::string> amOnTop{"ch1.15.check", "ch1.3.check", "ch1.15.wave", "ch1.15.exec",
                                           "ch1.3.exec"};
    // The second pass builds on the first: the frequency goes 0 to 1, then 1 to 2, and each bump
    // counts as new only because the road took a snapshot in between.
    for (RoadGroup* top : {sine_, am_}) {
        OnTop(top);
        top->onKeyChanges = true;
        sys_.Onkey(KEY_KNOB_UP, 1);
        EXPECT_EQ(calls, top == sine_ ? baseOnTop : amOnTop);
        EXPECT_FALSE(sys_.CalcEccHWinfo()) << "the road takes the new record as its snapshot";
    }
}

TEST_F(ChangeRoad, AKeyTheMenuDoesNotHandleStillUpdatesTheGroupsButKeepsTheChangePending) {
    OnTop(sine_);
    sine_->onKeyResult = RUN_NOT_HANDLED;
    sine_->onKeyChanges = true;
    EXPECT_EQ(sys_.Onkey(KEY_5, 1), RUN_NOT_HANDLED);
    // Compared with a handled key there is no check step, yet the changed record is still
    // executed.
    EXPECT_EQ(calls, (std::vector<std::string>{"ch1.3.items", "ch1.3.wave", "ch1.3.exec"}));
    EXPECT_TRUE(sys_.CalcEccHWinfo());
}

TEST_F(ChangeRoad, PuttingAGroupOnTopRunsItsWholeRoad) {
    sys_.UpdateTopMenu(sine_);
    // Check, wave and exec run twice here, while the items are updated once. The list pins that
    // repetition too.
    EXPECT_EQ(calls, (std::vector<std::string>{"ch1.3.items", "ch1.3.check", "ch1.3.wave", "ch1.3.exec",
                                               "ch1.3.check", "ch1.3.wave", "ch1.3.exec"}));
    EXPECT_TRUE(CSysParam::IsTopMenu(sine_));
    EXPECT_EQ(CSysParam::TopCh(), CH1);
    EXPECT_TRUE(sys_.refreshBG());
}

TEST_F(ChangeRoad, KeyLettersAnswerFromTheLitLeds) {
    CSysParam::SetCh(CH1, true);
    EXPECT_EQ(sys_.GetKeysStatus('O'), 1);
    EXPECT_EQ(sys_.GetKeysStatus('P'), 0);
    EXPECT_EQ(sys_.GetKeysStatus('G'), 1) << "sine";
    EXPECT_EQ(sys_.GetKeysStatus('A'), 0) << "never lit";
    EXPECT_EQ(sys_.GetKeysStatus('Z'), 0);
    CSysParam::SetCh(CH1, false);
    EXPECT_EQ(sys_.GetKeysStatus('O'), 0);
}

TEST_F(ChangeRoad, WaveLedsShowTheTopAnalogChannelsBaseWave) {
    HWinfo.Ch[0].BaseWave = WAVE_RAMP;
    HWinfo.Ch[1].BaseWave = WAVE_PULSE;
    CSysParam::SetTopCh(CH2);
    // A lit LED is a 0 bit, so the word is inverted before the mask keeps the four bits looked at.
    // Pulse on the second channel leaves 0x8000, ramp on the first 0x4000.
    EXPECT_EQ(~sys_.LedSatus() & 0xF000u, 0x8000u);
    CSysParam::SetTopCh(CH1);
    EXPECT_EQ(~sys_.LedSatus() & 0xF000u, 0x4000u);
}

TEST_F(ChangeRoad, TheFirstLedUpdateSetsTheRelaysAndTheDriverThenOnlyChangesAreSent) {
    board_.Open();
    CSysParam::SetCh(CH1, true);
    sys_.UpdateLED();
    SimFpga& sim = SimBoard::sim();
    // The bytes are active low as well: 0xFD has only bit 1 clear, 0xEF only bit 4, and 0xFF none.
    EXPECT_EQ(sim.Led(23), 0xFD);
    EXPECT_EQ(sim.Led(24), 0xEF);
    EXPECT_EQ(sim.Led(25), 0xFF);
    // Empties the log after the first update, so that anything in it later was sent by the second.
    sim.ClearLog();
    sys_.UpdateLED();
    EXPECT_TRUE(sim.Log().empty()) << "an unchanged word is not sent again";
}

TEST_F(ChangeRoad, ManualTriggerOnlyInASweepOrANonGatedBurstWithManualSource) {
    // Manual needs the output on, source 2, and a sweep or a burst that is not gated. Each row
    // expecting false breaks just one of these: gated, source 1, output off, or AM. The rows share
    // one record, so the loop sets all four values every time.
    const struct {
        int mode, burst, source;
        bool on, manual;
    } cases[] = {
        {WORK_SWEEP, 0, 2, true, true},       {WORK_BURST, BURST_NCYCLE, 2, true, true},
        {WORK_BURST, BURST_GATED, 2, true, false}, {WORK_BURST, BURST_INFINITE, 2, true, true},
        {WORK_SWEEP, 0, 1, true, false},      {WORK_SWEEP, 0, 2, false, false},
        {WORK_AM, 0, 2, true, false},
    };
    for (const auto& k : cases) {
        HWinfo.Ch[1].WorkMode = k.mode;
        HWinfo.Ch[1].BurstType = k.burst;
        HWinfo.Ch[1].Source = k.source;
        CSysParam::SetCh(CH2, k.on);
        EXPECT_EQ(CSysParam::IsManualCh(CH2), k.manual) << k.mode << "/" << k.burst << "/" << k.source;
    }
    EXPECT_FALSE(CSysParam::IsManualCh(CH_COUNTER));
}

}  // namespace

namespace {

// A mode that takes sine, square, ramp and arbitrary carriers.
class FourCarrierMode : public RoadGroup {
public:
    using RoadGroup::RoadGroup;
    void AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) override {
        // Static, because the caller goes on using the list after the call returns. Pulse and DC
        // are left out on purpose: the tests below need carriers that the mode does not list.
        static const BASE_WAVE_TYPE carriers[] = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB};
        list = carriers;
        count = 4;
        text = TXT_CARRIER_AM;
    }
};

class Selection : public ChangeRoad {
protected:
    void SetUp() override {
        ChangeRoad::SetUp();
        for (int c = 0; c < 2; ++c)
            for (int t = 0; t < MOD_TYPE_COUNT; ++t) {
                modes_.push_back(std::make_unique<FourCarrierMode>(CH_Num(c), "mod" + std::to_string(t)));
                // Takes over the slot from the plain RoadGroup, which lives on in groups_.
                sys_[c][SLOT_MOD_FIRST + t] = modes_.back().get();
            }
        // am_ and the mode slot still point at the replaced group, so both are cleared before the
        // menus are set up.
        am_ = nullptr;
        sys_[0][SLOT_MODE] = nullptr;
        // Neither SetUp fills SLOT_TOP itself, so the channel menus are initialised before that
        // slot is read below.
        sys_.InitChMenu(CH1);
        sys_.InitChMenu(CH2);
        sys_.UpdateTopMenu(sys_[0][SLOT_TOP]);
    }
    std::vector<std::unique_ptr<FourCarrierMode>> modes_;
};

TEST_F(Selection, TheModKeySwitchesOnThenOffAndBringsTheModeBackWhenTheBaseIsOnTop) {
    // The same key acts by what is on top: it switches the mode on, later only brings it back over
    // the carrier group, and switches it off once the mode is on top again.
    sys_.SetMod(CH1, OPT_TOGGLE);
    EXPECT_TRUE(CSysParam::IsMod(CH1));
    EXPECT_TRUE(CSysParam::IsTopMenu(sys_[0][SLOT_MOD_FIRST + MOD_AM]));
    sys_.SetSine(CH1);  // the carrier group comes on top, the mode stays
    EXPECT_TRUE(CSysParam::IsMod(CH1));
    EXPECT_TRUE(CSysParam::IsTopMenu(sys_[0][SLOT_SINE]));
    sys_.SetMod(CH1, OPT_TOGGLE);
    EXPECT_TRUE(CSysParam::IsTopMenu(sys_[0][SLOT_MOD_FIRST + MOD_AM])) << "back on top, still on";
    sys_.SetMod(CH1, OPT_TOGGLE);
    EXPECT_EQ(HWinfo.Ch[0].WorkMode, WORK_CONTINUOUS);
    EXPECT_TRUE(CSysParam::IsTopMenu(sys_[0][SLOT_SINE]));
}

TEST_F(Selection, ACarrierTheModeRefusesChangesNothing) {
    sys_.SetMod(CH1, OPT_ON);
    sys_.SetDC(CH1);
    EXPECT_EQ(HWinfo.Ch[0].BaseWave, WAVE_SINE);
    EXPECT_EQ(HWinfo.Ch[0].WorkMode, WORK_AM);
    EXPECT_TRUE(CSysParam::IsTopMenu(sys_[0][SLOT_MOD_FIRST + MOD_AM]));
    sys_.SetRamp(CH1);
    EXPECT_EQ(HWinfo.Ch[0].BaseWave, WAVE_RAMP);
    EXPECT_EQ(HWinfo.Ch[0].WorkMode, WORK_AM);
}

TEST_F(Selection, APulseCarrierForcesPwmUnlessSumIsStored) {
    for (int stored : {MOD_AM, MOD_SUM}) {
        // Leaves the mode of the previous pass first, so the pulse is chosen with no mode there to
        // refuse it.
        sys_.SetMod(CH1, OPT_OFF);
        sys_.SetPulse(CH1);
        // Stored directly in the record, so that switching on has to settle the conflict: AM
        // becomes PWM, SUM stays.
        HWinfo.Ch[0].ModType = stored;
        sys_.SetMod(CH1, OPT_ON);
        EXPECT_EQ(HWinfo.Ch[0].ModType, stored == MOD_SUM ? MOD_SUM : MOD_PWM);
        EXPECT_EQ(HWinfo.Ch[0].BaseWave, WAVE_PULSE);
    }
}

TEST_F(Selection, AChannelKeyFirstBringsTheChannelOnTopThenSwitchesItsOutput) {
    sys_.SetAnalogCH(CH2, OPT_TOGGLE);
    EXPECT_EQ(CSysParam::TopCh(), CH2);
    EXPECT_FALSE(CSysParam::ChState(CH2));
    sys_.SetAnalogCH(CH2, OPT_TOGGLE);
    EXPECT_TRUE(CSysParam::ChState(CH2));
    sys_.SetAnalogCH(CH2, OPT_TOGGLE);
    EXPECT_FALSE(CSysParam::ChState(CH2));
}

TEST_F(Selection, CopyModeZeroCopiesChannelOneAndTheSwapExchanges) {
    HWinfo.Ch[0].Frequency = 1000;
    HWinfo.Ch[1].Frequency = 2000;
    HWinfo.CopyMode = 0;
    sys_.SwapCh();
    EXPECT_EQ(HWinfo.Ch[0].Frequency, 1000);
    EXPECT_EQ(HWinfo.Ch[1].Frequency, 1000);
    // After the copy both channels hold 1000, and exchanging equal values would show nothing.
    HWinfo.Ch[1].Frequency = 3000;
    sys_.GetArbFileInfo(CH1).setFile("/home/ArbWaveLib/a.bsv");
    sys_.GetArbFileInfo(CH2).setFile("/home/ArbWaveLib/b.bsv");
    HWinfo.CopyMode = 2;
    sys_.SwapCh();
    EXPECT_EQ(HWinfo.Ch[0].Frequency, 3000);
    EXPECT_EQ(HWinfo.Ch[1].Frequency, 1000);
    EXPECT_EQ(sys_.GetArbFileInfo(CH1).filePath(), "/home/ArbWaveLib/b.bsv") << "files follow their settings";
    EXPECT_EQ(sys_.GetArbFileInfo(CH2).filePath(), "/home/ArbWaveLib/a.bsv");
}

TEST_F(Selection, AFactoryResetOverTheLanKeepsAddressMaskAndMacButNotTheGateway) {
    // Only value 2 keeps the LAN texts. They are written again in each pass because the reset
    // before it cleared at least the gateway.
    for (int comm : {2, 1}) {
        std::strcpy(HWinfo.LanIp, "192.168.1.9");
        std::strcpy(HWinfo.LanMask, "255.255.255.0");
        std::strcpy(HWinfo.LanGateway, "192.168.1.1");
        std::strcpy(HWinfo.LanMac, "00:11:22:33:44:55");
        HWinfo.Language = 2;
        sys_.ResetToFactory(comm);
        const bool lan = comm == 2;
        EXPECT_STREQ(HWinfo.LanIp, lan ? "192.168.1.9" : "") << comm;
        EXPECT_STREQ(HWinfo.LanMask, lan ? "255.255.255.0" : "");
        EXPECT_STREQ(HWinfo.LanMac, lan ? "00:11:22:33:44:55" : "");
        EXPECT_STREQ(HWinfo.LanGateway, "");
        EXPECT_EQ(HWinfo.Language, 2);
    }
}

}  // namespace

// The sine group on the simulated board: its soft keys by work mode, its
// range check through the rules, and what its Execute writes to the FPGA.
#include "functions/basic/CSine.h"

#include "Param/items/CParamAmp.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamOffset.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "functions/basic/BasicWaveRows.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"
#include "functions/tests/BasicGroupFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Access = SimFpga::Access;

// Drives one sine group against the channel record in three steps: a test edits rec(), optionally
// picks the edited item with Select, then calls the group and reads rec() back. Tests that set
// only one level lean on the levels the base fixture leaves, such as a LowLevel of -0.5.
class Sine : public BasicGroupTest<CSine> {
protected:
    // The base SetUp has to run first, because rec() and Make belong to it. Duty, symmetry and
    // edge times are zeroed so that a sine starts without values from other waves.
    void SetUp() override {
        BasicGroupTest::SetUp();
        rec().Duty = 0;
        rec().Symmetry = 0;
        rec().RiseTime = rec().FallTime = 0;
        sine_ = &Make(12, WAVE_SINE);
        // The state model reads the base values through the pulse group,
        // whose items are bound to the same fields; the sine stands in.
        SysParam[0][SLOT_SINE] = sine_;
    }
    // SysParam is global and outlives the test, so the slot is emptied before the base fixture
    // takes down what it points to.
    void TearDown() override {
        SysParam[0][SLOT_SINE] = nullptr;
        BasicGroupTest::TearDown();
    }
    CBasicWaveItems& items() { return sine_->Items(); }

    // Set in SetUp from the reference Make returns; this class does not delete it.
    CSine* sine_ = nullptr;
};

// UpdateItem rebuilds the key list from rec().WorkMode, so the mode is stored first. Keys are
// compared by address, which proves that the group shows its own items and not equal copies.
TEST_F(Sine, SoftKeysByWorkMode) {
    struct Case {
        WORK_MODE mode;
        std::vector<CParam*> keys;
    };
    CBasicWaveItems& i = items();
    const Case cases[] = {
        {WORK_SWEEP, {i.ampHigh, i.offsetLow, i.phase}},  // the sweep owns the frequency
        {WORK_PSK, {i.freqPeriod, i.ampHigh, i.offsetLow}},  // PSK owns the phase
        {WORK_CONTINUOUS, {i.freqPeriod, i.ampHigh, i.offsetLow, i.phase}},
        {WORK_AM, {i.freqPeriod, i.ampHigh, i.offsetLow, i.phase}},
    };
    for (const Case& c : cases) {
        rec().WorkMode = c.mode;
        sine_->UpdateItem();
        // Stops the test on a wrong count, since the loop below indexes both lists up to Size().
        ASSERT_EQ(sine_->Size(), int(c.keys.size())) << c.mode;
        for (int k = 0; k < sine_->Size(); ++k) {
            EXPECT_EQ((*sine_)[k], c.keys[k]) << c.mode << " key " << k;
            // Positions close up when an item is left out: phase sits on cell 3 in continuous mode
            // but on cell 2 under a sweep, where the frequency is gone.
            EXPECT_EQ((*sine_)[k]->CellID(), k) << c.mode;
            EXPECT_EQ((*sine_)[k]->RowID(), k) << c.mode << ": the value row is the key";
        }
    }
}

// Each soft key is a pair, with the first quantity as member 0 and its alternative as member 1.
// Writing through an item must show up in the record at once, with no update call in between.
TEST_F(Sine, ItemsAreBoundToTheChannelRecord) {
    CBasicWaveItems& i = items();
    EXPECT_EQ(i.freqPeriod->GetMember(0), i.freq);
    EXPECT_EQ(i.freqPeriod->GetMember(1), i.period);
    EXPECT_EQ(i.ampHigh->GetMember(0), i.amp);
    EXPECT_EQ(i.ampHigh->GetMember(1), i.high);
    EXPECT_EQ(i.offsetLow->GetMember(0), i.offset);
    EXPECT_EQ(i.offsetLow->GetMember(1), i.low);
    i.phase->SetValue(45.0);
    i.low->SetValue(-2.0);
    EXPECT_DOUBLE_EQ(rec().Phase, 45.0);
    EXPECT_DOUBLE_EQ(rec().LowLevel, -2.0);
    double lo, hi;
    i.freq->GetData()->Get(lo, hi);
    EXPECT_DOUBLE_EQ(hi, Bandwidth.MaxSineFre);
    i.period->GetData()->Get(lo, hi);
    // The shortest period is the reciprocal of the highest frequency, so the two ranges of one
    // pair describe the same limit.
    EXPECT_DOUBLE_EQ(lo, 1 / Bandwidth.MaxSineFre);
    EXPECT_EQ(sine_->StateItem(GI_FREQ), i.freqPeriod);
    // A sine has no duty cycle, and StateItem answers with null for that, so its callers have to
    // expect null.
    EXPECT_EQ(sine_->StateItem(GI_DUTY), nullptr);
}

// The wave type is an argument of RowRange, so the limits for ramp and pulse can be read here
// although the group under test is a sine.
TEST_F(Sine, RowsGiveTheStaticRangeOfAWave) {
    double lo, hi;
    RowRange(BasicRows::Freq, WAVE_RAMP, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 1e-6);
    EXPECT_DOUBLE_EQ(hi, Bandwidth.MaxRampFre);
    RowRange(BasicRows::Period, WAVE_PULSE, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 1 / Bandwidth.MaxPulseFre);
    EXPECT_DOUBLE_EQ(hi, 1e6);
    RowRange(BasicRows::Phase, WAVE_SINE, lo, hi);
    EXPECT_DOUBLE_EQ(lo, -360);
    EXPECT_DOUBLE_EQ(hi, 360);
}

// With High edited, Low is the fixed point and the other pair is derived: 2.0 - (-0.5) = 2.5 Vpp,
// and (2.0 + (-0.5)) / 2 = 0.75 V offset.
TEST_F(Sine, RaisingHighWithTheLevelsShownKeepsLowAndRecomputesAmplitudeAndOffset) {
    rec().LevelSel = 1;
    // The selection tells CheckRange which value the user edited, and so which one to keep; it has
    // to be set before the call.
    Select(items().ampHigh);
    rec().HighLevel = 2.0;
    EXPECT_EQ(sine_->CheckRange(), RUN_OK);
    EXPECT_DOUBLE_EQ(rec().LowLevel, -0.5);
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 2.5);
    EXPECT_DOUBLE_EQ(rec().Offset, 0.75);
}

// The levels must stay within 10 V either side of zero. An offset of 6 leaves 4 V above it, so the
// amplitude drops from 10 to 2 x 4 = 8 Vpp, and the levels become 6 + 4 = 10 and 6 - 4 = 2.
TEST_F(Sine, EditingTheOffsetKeepsItAndNarrowsTheAmplitude) {
    Select(items().offsetLow);
    rec().AmpVpp = 10;
    rec().Offset = 6;
    sine_->CheckRange();
    EXPECT_DOUBLE_EQ(rec().Offset, 6.0);
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 8.0);
    EXPECT_DOUBLE_EQ(rec().HighLevel, 10.0);
    EXPECT_DOUBLE_EQ(rec().LowLevel, 2.0);
}

// Here the amplitude wins over the offset: 30 is cut to 20 Vpp, which fills the whole span from
// -10 to 10, so the only offset left is 0. The caller still gets RUN_OK and can learn of the
// change only from the record.
TEST_F(Sine, AClampIsSilent) {
    rec().AmpVpp = 30;
    rec().Offset = 1;
    EXPECT_EQ(sine_->CheckRange(), RUN_OK) << "no message follows a clamp";
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 20.0);
    EXPECT_DOUBLE_EQ(rec().Offset, 0.0);
    EXPECT_DOUBLE_EQ(rec().HighLevel, 10.0);
    EXPECT_DOUBLE_EQ(rec().LowLevel, -10.0);
}

// The amplitude limit depends on frequency, so it has to be looked up after the frequency is
// clamped. 10 Vpp falls to 2 Vpp, the limit at the clamped frequency.
TEST_F(Sine, TheFrequencyIsClampedFirstAndTheAmplitudeFollowsIt) {
    rec().Frequency = 5e8;
    rec().AmpVpp = 10;
    sine_->CheckRange();
    EXPECT_DOUBLE_EQ(rec().Frequency, Bandwidth.MaxSineFre);
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 2.0) << "1 V peak above 120 MHz";
}

class SineExecute : public Sine {
protected:
    // The first write of the log to reg of FPGA 0 at or after index from.
    static int FirstWrite(const std::vector<Access>& log, unsigned reg, int from = 0) {
        // Returns an index and not the entry, so that a caller can start the next search from the
        // last hit and so test the order of writes.
        for (int i = from; i < int(log.size()); ++i)
            if (log[i].op == SimFpga::WriteOp && log[i].fpga == 0 && log[i].reg == reg) return i;
        // -1 stands for no such write; TheSameTableIsNotSentTwice expects exactly this result.
        return -1;
    }
    // Joins the logged bytes with the lowest byte first, by walking from the last one down. Bytes
    // 01 02 give 2, then 2 x 256 + 1 = 513. An empty entry gives 0, and up to eight bytes fit the
    // result.
    static uint64_t Bytes(const Access& a) {
        uint64_t v = 0;
        for (size_t i = a.bytes.size(); i-- > 0;) v = v << 8 | a.bytes[i];
        return v;
    }
};

TEST_F(SineExecute, WritesTableModeTypeFrequencyLevelsAndPhaseInOrder) {
    rec().Phase = 90;
    rec().AmpVpp = 1.0;
    rec().Offset = 1.0;
    // The table is built before Execute, which sends it. The log is cleared between the two so
    // that it holds only what Execute writes.
    sine_->CreatWave();
    board_.sim().ClearLog();
    EXPECT_EQ(sine_->Execute(), RUN_OK);
    const std::vector<Access> log = board_.sim().Log();

    // Each search starts at the hit before it, so the indices rise only if the registers are
    // written in this order. The assertions below also guard the log[...] lookups that follow.
    const int table = FirstWrite(log, FpgaReg::BaseWaveData);
    const int mode = FirstWrite(log, FpgaReg::WorkMode, table);
    const int type = FirstWrite(log, FpgaReg::BaseWaveType, mode);
    const int fre = FirstWrite(log, FpgaReg::Fre, type);
    const int att = FirstWrite(log, FpgaReg::Attenuator, fre);
    const int phase = FirstWrite(log, FpgaReg::Phase, att);
    ASSERT_GE(table, 0);
    ASSERT_GT(mode, table);
    ASSERT_GT(type, mode);
    ASSERT_GT(fre, type);
    ASSERT_GT(att, fre);
    ASSERT_GT(phase, att);

    EXPECT_EQ(Bytes(log[mode]), 9u) << "CH1 is off";
    EXPECT_EQ(Bytes(log[type]), 0u) << "the sine's code";
    EXPECT_EQ(log[fre].bytes.size(), 6u);
    // 1000 x 2^48 / 255e6 is 1103823438.08, and the word is rounded up. The six bytes checked
    // above hold the 48 bits of this word.
    EXPECT_EQ(Bytes(log[fre]), 1103823439u) << "ceil(1 kHz x 2^48 / 255 MHz)";
    EXPECT_EQ(log[phase].bytes.size(), 4u);
    // A quarter of the 32-bit full scale 4294967295 is 1073741823.75, rounded down.
    EXPECT_EQ(Bytes(log[phase]), 1073741823u) << "90 degrees";

    // The base table went to both banks; the levels to the attenuator and DACs.
    const short* base = CWaveGreate::GetWaveMem(CH1) + WM_BASE;
    for (int bank : {0, 1}) {
        const std::vector<uint16_t> got = board_.sim().Block(0, FpgaReg::BaseWaveData, bank);
        // std::equal below takes its length from got alone, so the size must be right before base,
        // a bare pointer, is read that far.
        ASSERT_EQ(got.size(), size_t(WAVE_POINTS)) << bank;
        // The table holds signed samples while the board reports unsigned words, so the cast
        // compares bit patterns: a sample of -1 matches 65535.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), base, [](uint16_t a, short b) { return a == uint16_t(b); }))
            << bank;
    }
    // These four values belong together: they are what 1 Vpp at 1 V offset gives, so changing
    // either setting above changes what to expect here.
    EXPECT_EQ(board_.sim().Peek(0, FpgaReg::Attenuator), 24u);
    EXPECT_EQ(board_.sim().Peek(0, FpgaReg::VolAdjFine), 65535u);
    EXPECT_EQ(board_.sim().Ad5627(0, SimFpga::OffsetDac, 1), 1881);
    EXPECT_EQ(board_.sim().Ad5627(0, SimFpga::OffsetDac, 0), 1890);
}

TEST_F(SineExecute, TheWorkModeFollowsTheOutputAndTheMode) {
    struct Case {
        bool on;
        WORK_MODE mode;
        uint64_t written;
    };
    // With the output off, 9 is written whatever the work mode; only with the output on does the
    // mode decide, 0 for continuous and 4 for AM.
    const Case cases[] = {{false, WORK_CONTINUOUS, 9}, {true, WORK_CONTINUOUS, 0}, {true, WORK_AM, 4},
                          {false, WORK_AM, 9}};
    for (const Case& c : cases) {
        // Bit 0 is CH1's output. The assignment replaces the whole field, so any other channel's
        // bit is cleared too.
        HWinfo.ChOnBits = c.on ? 1 : 0;
        rec().WorkMode = c.mode;
        board_.sim().ClearLog();
        sine_->Execute();
        const std::vector<Access> log = board_.sim().Log();
        const int mode = FirstWrite(log, FpgaReg::WorkMode);
        ASSERT_GE(mode, 0);
        EXPECT_EQ(Bytes(log[mode]), c.written) << c.on << " " << c.mode;
    }
}

// Nothing rebuilds or changes the table between the two calls, so the second Execute must leave
// the table register alone. Clearing the log after the first call keeps its transfer out of the
// search.
TEST_F(SineExecute, TheSameTableIsNotSentTwice) {
    sine_->CreatWave();
    sine_->Execute();
    board_.sim().ClearLog();
    sine_->Execute();
    EXPECT_EQ(FirstWrite(board_.sim().Log(), FpgaReg::BaseWaveData), -1);
}

}  // namespace

namespace {

// The item set as the groups without a frequency or a phase take it (noise:
// the levels alone) places only what it has.
TEST_F(Sine, APartialItemSetLaysOutWhatItHas) {
    // With LEVELS alone, the frequency and phase pointers stay null, and code that works on an
    // item set must allow for that.
    CBasicWaveItems levels(CH1, WAVE_NOISE, CBasicWaveItems::LEVELS);
    EXPECT_EQ(levels.freqPeriod, nullptr);
    EXPECT_EQ(levels.phase, nullptr);
    EXPECT_EQ(levels.StateItem(GI_FREQ), nullptr);
    const std::vector<SoftKeyCell> cells = levels.Layout();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].item, levels.ampHigh);
    EXPECT_EQ(cells[1].item, levels.offsetLow);
    EXPECT_EQ(cells[1].row, 1);

    double f = 1000;
    const std::unique_ptr<CParamDouble> F = CBasicWaveItems::FrequencyItem(CH1, f);
    rec().AmpVpp = 25;
    // levels.phase is null here, so this is the case of no selection: the check returns false and
    // leaves 25 Vpp in the record although it is over the limit. With ampHigh as the edited item
    // the same record is cut to 20.
    EXPECT_FALSE(levels.CheckEditedPair(F.get(), levels.phase)) << "no pair edited: no rule";
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 25.0);
    EXPECT_TRUE(levels.CheckEditedPair(F.get(), levels.ampHigh));
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 20.0);
}

// Extras follow the basic keys, each on the next key and row.
TEST_F(Sine, ExtraItemsFollowTheBasicKeys) {
    double symmetry = 50;
    CParamDouble extra(CH1, CLan::MStr(MSTR_INDEX(87)), symmetry, UINT_RATIO, 5, 0, 100, 0.01);
    for (WORK_MODE mode : {WORK_SWEEP, WORK_CONTINUOUS}) {
        rec().WorkMode = mode;
        const std::vector<SoftKeyCell> cells = items().Layout({&extra});
        // The expected size is the basic keys plus one: three under a sweep, which drops the
        // frequency, and four in continuous mode. The extra's row is then 3 or 4.
        const size_t n = mode == WORK_SWEEP ? 4 : 5;
        ASSERT_EQ(cells.size(), n) << mode;
        EXPECT_EQ(cells.back().item, &extra) << mode;
        EXPECT_EQ(cells.back().row, int(n) - 1) << mode;
    }
}

}  // namespace

namespace {

// The road of a knob step: the group hands it to the pair on show, then its
// range check moves what follows the edited level.
TEST_F(Sine, AKnobStepOnHighMovesAmplitudeAndOffsetButNotLow) {
    rec().LevelSel = 1;
    Select(items().ampHigh);
    items().high->GetData()->SetActive(true);
    sine_->Onkey(KEY_KNOB_UP, 1);
    // The size of the step is left open: High only has to rise above 0.5. Amplitude and offset are
    // therefore worked out from the record's levels and not compared with fixed numbers.
    EXPECT_GT(rec().HighLevel, 0.5);
    EXPECT_DOUBLE_EQ(rec().LowLevel, -0.5);
    EXPECT_DOUBLE_EQ(rec().AmpVpp, rec().HighLevel - rec().LowLevel);
    EXPECT_DOUBLE_EQ(rec().Offset, (rec().HighLevel + rec().LowLevel) / 2);
}

}  // namespace

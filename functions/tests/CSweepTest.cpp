// The sweep group on the simulated board: its soft keys by source, what its
// Execute writes (ranges, tables, trigger, sweep registers, levels), the
// carrier rule and the preview with the sync arrow.
#include "functions/sweep/CSweep.h"

#include "Param/data/CData.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/cal/CChCharacter.h"
#include "functions/ModeCarriers.h"
#include "functions/tests/ModeFixture.h"
#include "platform/seams/FpgaReg.h"

#include <cmath>

namespace {

// Holds a sweep group and the selection index it works on. Most tests fill rec(), call Run and
// compare registers; those that call Execute or SyncArrowTip directly do so to leave out the range
// check.
class Sweep : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        // The group gets the address of sel_ and changes the selection through it, as UpdateItem
        // does when the list gets shorter.
        sweep_ = std::make_unique<CSweep>(CH1, CLan::MStr(MSTR_INDEX(21)), &sel_);
        Mode(sweep_.get(), SLOT_SWEEP, WORK_SWEEP);
    }
    // The key road's share before a change reaches the FPGA: the range
    // check, the tables, then Execute.
    RUN_INFO Run() {
        // The range check goes first so that the tables and registers come from clamped values.
        // The log is cleared last before Execute, so tests that count writes see only those of
        // Execute.
        sweep_->CheckRange();
        sweep_->CreatWave();
        sim().ClearLog();
        return sweep_->Execute();
    }
    // Works on the list as it stands now. If the item is not among the keys, sel_ keeps its old
    // value without any sign of failure.
    void Select(CParam* item) {
        for (int i = 0; i < sweep_->Size(); ++i)
            if ((*sweep_)[i] == item) sel_ = i;
    }

    // Declared before sweep_ on purpose of lifetime: members are destroyed in reverse order, so
    // the group goes before the index it points to.
    int sel_ = 0;
    std::unique_ptr<CSweep> sweep_;
};

TEST_F(Sweep, SoftKeysFollowTheSource) {
    CSweep& g = *sweep_;
    struct Case {
        int source;
        std::vector<CParam*> keys;
        std::vector<int> rows;
    };
    // Source 0 is the only case with seven keys. Its last key shares row 5 with the key before it,
    // because the rows end at 5 while the key index goes on to 6.
    const Case cases[] = {
        {0, {g.type, g.source, g.time, g.start, g.stop, g.sync, g.trigOut}, {0, 1, 2, 3, 4, 5, 5}},
        {1, {g.type, g.source, g.time, g.start, g.stop, g.edge}, {0, 1, 2, 3, 4, 5}},
        {2, {g.type, g.source, g.time, g.start, g.stop, g.trigOut}, {0, 1, 2, 3, 4, 5}},
        {7, {g.type, g.source, g.time, g.start, g.stop, g.trigOut}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        rec().Source = c.source;
        g.UpdateItem();
        ASSERT_EQ(g.Size(), int(c.keys.size())) << c.source;
        for (int k = 0; k < g.Size(); ++k) {
            EXPECT_EQ(g[k], c.keys[k]) << c.source << " key " << k;
            EXPECT_EQ(g[k]->RowID(), c.rows[k]) << c.source << " key " << k;
        }
    }
}

TEST_F(Sweep, ASelectionPastTheNewListReturnsToTheFirstItem) {
    rec().Source = 0;
    sweep_->UpdateItem();
    // Index 6 exists only in the seven-key list of source 0. Source 1 has six keys, so the index
    // would point past the end and falls back to 0, while 5 is still valid for source 2.
    sel_ = 6;  // Trig Out, first on page 2
    rec().Source = 1;
    sweep_->UpdateItem();
    EXPECT_EQ(sel_, 0);
    sel_ = 5;
    rec().Source = 2;
    sweep_->UpdateItem();
    EXPECT_EQ(sel_, 5) << "inside the list it stays";
}

TEST_F(Sweep, TheFactorySweepReachesTheFpga) {
    EXPECT_EQ(Run(), RUN_OK);
    EXPECT_EQ(Reg(FpgaReg::WorkMode), 1u);
    EXPECT_EQ(Reg(FpgaReg::SweepMode), 0u) << "linear";
    // Both this word and the next stand for 1 kHz, 1103823438.08 before rounding. The sweep rate
    // is rounded down and the carrier frequency up, which is why they differ by one.
    EXPECT_EQ(Reg(FpgaReg::ModFre), 1103823438u) << "1 / 0.001 s";
    EXPECT_EQ(Reg(FpgaReg::Fre), 1103823439u) << "1 kHz";
    EXPECT_EQ(Reg(FpgaReg::SweepStopFre), 1103823438082u) << "1 MHz";
    // The marker lies 9000 Hz into a span of 999000 Hz, so 990/999 of the sweep is still to run;
    // that share of 4294967295, rounded down, is the register value.
    EXPECT_EQ(Reg(FpgaReg::SweepSyncFre), 4256273895u) << "1 - 9000 / 999000 of the sweep";
    for (int bank : {0, 1}) {
        const std::vector<uint16_t> table = sim().Block(0, FpgaReg::ModWaveData, bank);
        ASSERT_EQ(table.size(), size_t(SOURCE_POINTS)) << bank;
        EXPECT_EQ(table[0], 0) << bank;
        // The linear table follows 16383 x k / 2048, rounded down: 7.99 gives 7 at point 1, 8191.5
        // gives 8191 at point 1024, and point 2047 gives 16375.
        EXPECT_EQ(table[1], 7) << bank;
        EXPECT_EQ(table[1024], 8191) << bank;
        EXPECT_EQ(table[2047], 16375) << bank;
        EXPECT_EQ(sim().Block(0, FpgaReg::BaseWaveData, bank).size(), size_t(WAVE_POINTS)) << bank;
    }
}

// The levels go out for the highest frequency of the sweep, after the
// carrier's range check at that frequency: 20 Vpp is more than the stage
// gives at 50 MHz, where the carrier's check halves it.
TEST_F(Sweep, TheLevelsAreThoseOfTheTopOfTheSweep) {
    rec().AmpVpp = 20;
    rec().SweepStopFre = 5e7;
    Run();
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 10.0);
    // Both registers are read now because the direct SetAmpOffset calls below overwrite them.
    // Those calls serve as the reference: 10 Vpp must give the same settings, and 20 Vpp must give
    // another fine value.
    const uint64_t att = Reg(FpgaReg::Attenuator), fine = Reg(FpgaReg::VolAdjFine);
    CSetParam::SetAmpOffset(CH1, 5e7, 10.0, rec().Offset);
    EXPECT_EQ(Reg(FpgaReg::Attenuator), att);
    EXPECT_EQ(Reg(FpgaReg::VolAdjFine), fine);
    CSetParam::SetAmpOffset(CH1, 5e7, 20.0, rec().Offset);
    EXPECT_NE(Reg(FpgaReg::VolAdjFine), fine) << "the fixture tells the two apart";
}

TEST_F(Sweep, TheSyncPointIsTheShareOfTheSweepStillToRun) {
    struct Case {
        int type;
        double start, stop, sync;
        double phase;
        uint64_t reg;
    };
    // CalcSyncPhase gives the share already run and the register the rest. Logarithmic: 1000 is
    // halfway from 100 to 10000, so half of 4294967295, rounded down. Linear: 900/9900 is 1/11,
    // which leaves 10/11. With start equal to stop there is no span to divide by; the phase is 0
    // and the register full scale.
    const Case cases[] = {
        {1, 100, 1e4, 1000, 0.5, 2147483647u},
        {0, 100, 1e4, 1000, 900.0 / 9900, 3904515722u},
        {0, 5000, 5000, 5000, 0, 4294967295u},
        {1, 5000, 5000, 5000, 0, 4294967295u},
    };
    for (const Case& c : cases) {
        rec().SweepType = c.type;
        rec().Frequency = c.start;
        rec().SweepStopFre = c.stop;
        rec().SweepMarkerFre = c.sync;
        Run();
        EXPECT_NEAR(sweep_->CalcSyncPhase(), c.phase, 1e-12) << c.type << " " << c.start;
        EXPECT_EQ(Reg(FpgaReg::SweepSyncFre), c.reg) << c.type << " " << c.start;
        EXPECT_EQ(Reg(FpgaReg::SweepMode), uint64_t(c.type));
    }
}

TEST_F(Sweep, TheTriggerTypeFollowsSourceAndEdge) {
    for (const TriggerCase& c : kTriggerTypes) {
        rec().Source = c.source;
        rec().TrigEdge = c.edge;
        Run();
        // Compares the whole list of writes, so a second write of the trigger type within one
        // Execute would fail, even with the right value.
        EXPECT_EQ(Writes(FpgaReg::TrigType), std::vector<uint64_t>{c.type}) << c.source << " " << c.edge;
    }
}

TEST_F(Sweep, TheCarrierShowsItsFrequencyAndALostFrequencyBecomes1kHz) {
    rec().TimeSel = 1;
    rec().Frequency = 0;
    // Calls Execute without the range check, so the switch back to frequency and the 1 kHz default
    // must both come from Execute itself.
    sweep_->Execute();
    EXPECT_EQ(rec().TimeSel, 0);
    EXPECT_DOUBLE_EQ(rec().Frequency, 1000.0);
    EXPECT_EQ(Reg(FpgaReg::Fre), 1103823439u);
}

// Start lies above stop, so the limits have to be swapped to give an ordered range. The marker at
// 2e5 is pulled to 1e5, which is the start; nothing has run there, so the register is at full
// scale.
TEST_F(Sweep, AFallingSweepRangesSyncFromStopToStart) {
    rec().Frequency = 1e5;
    rec().SweepStopFre = 1e3;
    rec().SweepMarkerFre = 2e5;
    Run();
    double lo, hi;
    sweep_->sync->GetData()->Get(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 1e3);
    EXPECT_DOUBLE_EQ(hi, 1e5);
    EXPECT_DOUBLE_EQ(rec().SweepMarkerFre, 1e5) << "clamped before register 193";
    EXPECT_EQ(Reg(FpgaReg::SweepSyncFre), 4294967295u) << "the sync point at the start";
    const std::vector<uint16_t> table = sim().Block(0, FpgaReg::ModWaveData, 0);
    ASSERT_EQ(table.size(), size_t(SOURCE_POINTS));
    // The table maps the lower end of the span to 0 and the upper end to 16383, so a falling sweep
    // starts at the top.
    EXPECT_EQ(table[0], 16383);
    EXPECT_GT(table[1], table[2047]);
}

// Execute narrows start and stop to the carrier's span and clamps them
// before the tuning words are written, whatever the range check before it.
TEST_F(Sweep, FrequenciesOutsideTheCarriersSpanAreClampedBeforeTheirRegisters) {
    rec().BaseWave = WAVE_RAMP;
    rec().Frequency = 1.5e8;
    rec().SweepStopFre = 1.6e8;
    rec().SweepMarkerFre = 1e-7;
    sweep_->CreatWave();
    // CheckRange is left out here. Start and stop both land on the ramp's upper limit, which
    // shrinks the marker's range to that one point, so the marker goes there too and not to the
    // lower limit near its own value.
    sweep_->Execute();
    double lo, hi;
    CChCharacter::GetBWFreScope(WAVE_RAMP, lo, hi);
    EXPECT_DOUBLE_EQ(rec().Frequency, hi);
    EXPECT_DOUBLE_EQ(rec().SweepStopFre, hi);
    EXPECT_DOUBLE_EQ(rec().SweepMarkerFre, hi);
    // The same rounding up as for any carrier word; 281474976710656 is 2^48.
    const uint64_t word = uint64_t(std::ceil(hi * 281474976710656.0 / 255e6));
    EXPECT_EQ(Reg(FpgaReg::Fre), word);
    EXPECT_EQ(Reg(FpgaReg::SweepStopFre), word);
    EXPECT_EQ(Reg(FpgaReg::SweepSyncFre), 4294967295u);
}

TEST_F(Sweep, OnlySineSquareRampAndArbAreSwept) {
    const BASE_WAVE_TYPE* list = nullptr;
    int count = 0;
    LAN_INDEX text = LAN_INDEX_FIRST;
    sweep_->AllowWaveform(list, count, text);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(text, LAN_INDEX(150));
    EXPECT_EQ(std::vector<BASE_WAVE_TYPE>(list, list + count),
              (std::vector<BASE_WAVE_TYPE>{WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB}));
    for (BASE_WAVE_TYPE refused : {WAVE_PULSE, WAVE_NOISE, WAVE_HARMONIC, WAVE_DC}) {
        rec().BaseWave = refused;
        // Puts another group in the base slot first, so that finding sine_ there afterwards proves
        // that Execute replaced it.
        SysParam[0][SLOT_BASE] = others_.front().get();
        // A refused wave is reported, yet the call still switches to a sine and changes the
        // record; the caller gets a working carrier along with the message.
        EXPECT_EQ(sweep_->Execute(), RUN_WAVE_LIMITED) << refused;
        EXPECT_EQ(rec().BaseWave, WAVE_SINE) << refused;
        EXPECT_EQ(SysParam[0][SLOT_BASE], sine_.get()) << refused;
        EXPECT_EQ(Reg(FpgaReg::BaseWaveType), 0u) << refused;
    }
    for (BASE_WAVE_TYPE taken : {WAVE_SQUARE, WAVE_RAMP, WAVE_ARB}) {
        rec().BaseWave = taken;
        EXPECT_EQ(sweep_->Execute(), RUN_OK) << taken;
        EXPECT_EQ(rec().BaseWave, taken);
    }
}

TEST_F(Sweep, ThePreviewDotsTheSweepAndMarksTheSyncPoint) {
    rec().SweepType = 1;
    rec().Frequency = 100;
    rec().SweepStopFre = 1e4;
    rec().SweepMarkerFre = 1000;
    Run();
    const short* p = CWaveGreate::GetWaveMem(CH1) + WM_SOURCE_PREVIEW;
    const QVector<QPoint> dots = sweep_->PreviewDots();
    ASSERT_EQ(dots.size(), 128);
    // Dot i shows preview point 2i + 1, so 128 dots run from point 1 to point 255. Screen y grows
    // downwards, hence the subtraction from 422.
    EXPECT_EQ(dots[0], QPoint(48 + 1, 422 - p[1]));
    EXPECT_EQ(dots[127], QPoint(48 + 255, 422 - p[255]));
    QPoint tip;
    EXPECT_FALSE(sweep_->SyncArrowTip(tip)) << "only while Sync Freq is selected";
    Select(sweep_->sync);
    ASSERT_TRUE(sweep_->SyncArrowTip(tip));
    // The marker is halfway on the logarithmic scale, and 127.5 is cut to point 127. The tip sits
    // one pixel above the curve.
    EXPECT_EQ(tip, QPoint(48 + 127, 422 - p[127] - 1)) << "k = 0.5 x 255";
}

TEST_F(Sweep, ASyncPointOutsideThePreviewDrawsNoArrow) {
    Select(sweep_->sync);
    QPoint tip;
    // No range check runs here, so the raw marker reaches SyncArrowTip. -1e300 gives a position
    // far outside an int, and NaN fails every ordered comparison, so the position must be judged
    // before it becomes an index.
    for (double sync : {2e6, -1e6, -1e300, std::nan("")}) {
        rec().SweepMarkerFre = sync;  // not yet brought into the span
        EXPECT_FALSE(sweep_->SyncArrowTip(tip)) << sync;
    }
    rec().SweepMarkerFre = 1e6;
    EXPECT_TRUE(sweep_->SyncArrowTip(tip)) << "k = 255 is the last point";
}

}  // namespace

// The frequency counter on the simulated board: one second's counts turned
// into values and texts, the prescaler carried between ticks, the gate
// limits, the input set-up it writes, and when it reads nothing.
#include "functions/counter/CCounter.h"

#include "functions/tests/PanelFixture.h"
#include "platform/seams/FpgaReg.h"

#include <unistd.h>

#include <string>

namespace {

// Feeds the counter raw register counts and checks what it shows and writes. TimerDone is one
// measurement: it reads the registers, turns the counts into values and texts, and leaves them for
// Snapshot; a timer repeats it while the counter is on, and Execute writes the input set-up. The
// raw counts lie just below the quantities they stand for: 999 means 1000 cycles, and 254999998
// means 255,000,000 gate ticks, which is one second. SetUp clears the access log last, so logged
// reads and writes belong to the test.
class Counter : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        counter_ = std::make_unique<CCounter>(CH_COUNTER, Text(3, "Counter"), nullptr);
        HWinfo.ChOnBits |= 1 << CH_COUNTER;
        counter_->Show();
        Counts(999, 254999998, 127500000);
        sim().ClearLog();
    }
    void TearDown() override {
        // The global top menu is let go before the panel, so it cannot keep pointing at a
        // destroyed counter.
        SysParam.SetTopMenu(nullptr);
        counter_.reset();
        PanelTest::TearDown();
    }
    // A one-value script goes on answering later reads: the prescaler test ticks twice on the same
    // counts.
    static void Counts(uint64_t single, uint64_t gate, uint64_t high) {
        sim().Script(0, FpgaReg::CnterTimeSingle, {single});
        sim().Script(0, FpgaReg::CnterTimeGate, {gate});
        sim().Script(0, FpgaReg::CnterTimeHigh, {high});
    }
    std::string T(CCounter::Result r) const { return counter_->Snapshot().text[r].toStdString(); }
    double V(CCounter::Result r) const { return counter_->Snapshot().value[r]; }
    void ExpectInvalid(const char* what) {
        for (int r = 0; r < CCounter::RESULTS; ++r) EXPECT_EQ(T(CCounter::Result(r)), "--------") << what << " " << r;
    }

    std::unique_ptr<CCounter> counter_;
};

TEST_F(Counter, OneKilohertzAtHalfDuty) {
    counter_->TimerDone();
    EXPECT_EQ(T(CCounter::FREQUENCY), "1.000,000,000 kHz");
    EXPECT_EQ(T(CCounter::DUTY), "50.000 %");
    EXPECT_EQ(T(CCounter::PERIOD), "1.000,00 ms");
    EXPECT_EQ(T(CCounter::PWIDTH), "500.000 \xCE\xBCs");
    EXPECT_EQ(T(CCounter::NWIDTH), "500.000 \xCE\xBCs");
    EXPECT_DOUBLE_EQ(V(CCounter::FREQUENCY), 1000);
    // 127,500,000 high ticks out of 255,000,000 are 50 %, which splits the 1 ms period into two
    // widths of 0.5 ms.
    EXPECT_DOUBLE_EQ(V(CCounter::DUTY), 50);
    EXPECT_DOUBLE_EQ(V(CCounter::PERIOD), 0.001);
    EXPECT_DOUBLE_EQ(V(CCounter::PWIDTH), 0.0005);
    EXPECT_DOUBLE_EQ(V(CCounter::NWIDTH), 0.0005);
    const std::vector<unsigned> want = {517, 521, 525, 530};
    EXPECT_EQ(Reads(), want);
}

TEST_F(Counter, ThePrescalerOfTheLastTickMultipliesTheCount) {
    sim().Script(0, FpgaReg::CnterDivider, {1});
    counter_->TimerDone();
    // The counts just read were gathered under the old prescaler, so the flag read in this tick is
    // stored and written out but not yet applied. The next tick multiplies by 8, and 1000 becomes
    // 8000.
    EXPECT_DOUBLE_EQ(V(CCounter::FREQUENCY), 1000) << "the flag applies from the next measurement";
    EXPECT_EQ(Writes(), (std::vector<std::pair<unsigned, uint64_t>>{{FpgaReg::CounterDivider, 1}}));
    EXPECT_TRUE(counter_->Prescaled());
    counter_->TimerDone();
    EXPECT_DOUBLE_EQ(V(CCounter::FREQUENCY), 8000);
    EXPECT_EQ(T(CCounter::FREQUENCY), "8.000,000,000 kHz");
}

TEST_F(Counter, GatesPastTheLimitAndMissingCyclesAreNotValid) {
    struct Case {
        const char* what;
        uint64_t single, gate;
        bool valid;
    };
    // The counter adds 2 to the gate and 1 to the cycles in 32 bits: 0xCFFFFFFD + 2 is the last
    // valid gate, 0xFFFFFFFE + 2 wraps to 0, and so does 0xFFFFFFFF + 1 for the cycles. A wrapped
    // gate is small and would pass an upper limit alone, so wrapping has to be caught as well.
    const Case cases[] = {
        {"gate exactly 0xCFFFFFFF", 999, 0xCFFFFFFD, true},
        {"one more", 999, 0xCFFFFFFE, false},
        {"a gate that wraps to 0", 999, 0xFFFFFFFE, false},
        {"a gate that wraps to 1", 999, 0xFFFFFFFF, false},
        {"no cycles", 0xFFFFFFFF, 254999998, false},
    };
    for (const Case& c : cases) {
        Counts(c.single, c.gate, 1000);
        counter_->TimerDone();
        if (c.valid)
            EXPECT_NE(T(CCounter::FREQUENCY), "--------") << c.what;
        else
            ExpectInvalid(c.what);
    }
}

TEST_F(Counter, WithoutTheFpgaEverythingIsDashes) {
    ::close(CSetParam::fd);
    // The number of a closed descriptor can be handed out again for another file, so it is
    // replaced by -1.
    CSetParam::fd = -1;
    counter_->TimerDone();
    ExpectInvalid("no /dev/fpga");
}

TEST_F(Counter, ExecuteWritesTheInputSetUp) {
    counter_->Execute();
    std::vector<std::pair<unsigned, uint64_t>> got;
    for (const auto& w : Writes())
        if (w.first == FpgaReg::CounterAcHfr || w.first == FpgaReg::DacMode || w.first == 99) got.push_back(w);
    // Each word to register 99 is framed by 198 going to 1 and back to 0. A level of 0 V gives the
    // middle code, 0 / 2.5 x 2047 + 2047 = 2047, the 0x7FF checked below.
    const std::vector<std::pair<unsigned, uint64_t>> want = {
        {156, 0}, {198, 1}, {99, 0x187FF0}, {198, 0}, {198, 1}, {99, 0x19FFF0}, {198, 0}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(sim().Ad5627(0, SimFpga::CounterDac, 0), 0x7FF);
}

TEST_F(Counter, CalibrationOffsetsApplyOnlyUnderTheMarker) {
    HWinfo.CounterCoupling = 1;
    HWinfo.CounterHfLimit = 1;
    HWinfo.CounterLevel = 0.5;
    HWinfo.CounterLevelOffset[3] = 1;
    HWinfo.CounterLevelOffset[0] = -2;
    // With coupling and HF limit both 1 the offset comes from entry 3, so 0.5 V becomes 1.5 V and
    // code 3275; without the marker 0.5 V gives 2456. Entry 0 holds -2 so that a wrong index would
    // show.
    const int withOffset = int(1.5 / 2.5 * 2047 + 2047), without = int(0.5 / 2.5 * 2047 + 2047);
    for (uint32_t marker : {kCounterOffsetMarker, 0xA5A5A5A4u}) {
        HWinfo.CounterOffsetMarker = marker;
        counter_->Execute();
        EXPECT_EQ(sim().Ad5627(0, SimFpga::CounterDac, 0), marker == kCounterOffsetMarker ? withOffset : without)
            << std::hex << marker;
    }
    EXPECT_EQ(Writes().front(), (std::pair<unsigned, uint64_t>{156, 0x11}));
}

TEST_F(Counter, TheTimerRunsWhileTheCounterIsOnAndStopsAfterItIsOff) {
    counter_->Execute();
    ASSERT_TRUE(counter_->TimerRunning());
    sim().ClearLog();
    clock_.clock().Advance(1000 * 1000);
    EXPECT_EQ(Reads().size(), 4u) << "one tick";
    HWinfo.ChOnBits &= ~(1 << CH_COUNTER);
    // Another second passes before the check, so a timer that stops itself on its next tick meets
    // the rule too.
    counter_->Hide();
    clock_.clock().Advance(1000 * 1000);
    EXPECT_FALSE(counter_->TimerRunning());
}

TEST_F(Counter, NothingIsReadWhileTheDigitalPanelIsOnTop) {
    counter_->TimerDone();
    HWinfo.ChOnBits |= 1 << CH_DIGITAL;
    HWinfo.TopCh = CH_DIGITAL;
    counter_->InitShow();
    EXPECT_TRUE(counter_->isHide());
    // These counts would read as 2000 Hz, so the 1000 that remains shows that they were not used.
    Counts(1999, 254999998, 127500000);
    sim().ClearLog();
    counter_->TimerDone();
    EXPECT_TRUE(Reads().empty());
    EXPECT_DOUBLE_EQ(V(CCounter::FREQUENCY), 1000) << "the last values stay";
}

TEST_F(Counter, SoftKeysInOrder) {
    ASSERT_EQ(counter_->Size(), 4);
    const char* names[] = {"Coupling", "TrgLevel", "TRG\nSensitivity", "HF Limit"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ((*counter_)[i]->GetName(), names[i]);
        EXPECT_EQ((*counter_)[i]->RowID(), i);
    }
}

}  // namespace

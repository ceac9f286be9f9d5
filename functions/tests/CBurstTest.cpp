// The three burst groups on the simulated board: soft keys by source, the
// N-cycle period and cycle limits, what each Execute writes, the carrier
// lists, the Type choice that moves between them, and their previews.
#include "functions/sweep/CBurstGated.h"
#include "Param/menu/MenuRegistry.h"
#include "functions/sweep/CBurstInfinite.h"
#include "functions/sweep/CBurstNCyc.h"
#include "functions/sweep/CBurstType.h"

#include "Param/data/CData.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamNum.h"
#include "Param/items/CParamStr.h"
#include "functions/tests/ModeFixture.h"
#include "platform/seams/FpgaReg.h"

#include <algorithm>

namespace {

// Keeps all three burst groups alive in their slots at once, each with its own selection index,
// because picking a type moves the channel from one to another. Tests start in the N-cycle group.
class Burst : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        const _MenuTEXT* text = CLan::MStr(MSTR_INDEX(22));
        ncyc_ = std::make_unique<CBurstNCyc>(CH1, text, &sel_[0]);
        gated_ = std::make_unique<CBurstGated>(CH1, text, &sel_[1]);
        infinite_ = std::make_unique<CBurstInfinite>(CH1, text, &sel_[2]);
        SysParam[0][SLOT_BURST_NCYC] = ncyc_.get();
        SysParam[0][SLOT_BURST_GATED] = gated_.get();
        SysParam[0][SLOT_BURST_INFINITE] = infinite_.get();
        Mode(ncyc_.get(), SLOT_BURST_NCYC, WORK_BURST);
        // The opener is a static shared by all choice items. It is saved here so that TearDown can
        // undo a test's replacement.
        previousList_ = CParamStr::PopListOpener;
    }
    void TearDown() override {
        CParamStr::PopListOpener = previousList_;
        MenuRegistry::SetTopCh(CH1);
        ModeTest::TearDown();
    }
    // The key road's share: range check, tables, Execute on a clear log.
    RUN_INFO Run(CGroupParam& g) {
        g.CheckRange();
        g.CreatWave();
        // Cleared after the tables are made, so the writes a test counts are those of Execute
        // alone.
        sim().ClearLog();
        return g.Execute();
    }
    // An item missing from the current soft keys leaves the index as it was, so the layout must
    // already show the item.
    static void Select(CGroupParam& g, int* sel, CParam* item) {
        for (int i = 0; i < g.Size(); ++i)
            if (g[i] == item) *sel = i;
    }

    int sel_[3] = {};
    std::unique_ptr<CBurstNCyc> ncyc_;
    std::unique_ptr<CBurstGated> gated_;
    std::unique_ptr<CBurstInfinite> infinite_;
    CParamStr::PopListOpenerFn previousList_ = nullptr;
};

TEST_F(Burst, SoftKeysFollowTheSource) {
    CBurstNCyc& n = *ncyc_;
    CBurstInfinite& f = *infinite_;
    CBurstGated& g = *gated_;
    struct Case {
        CGroupParam* group;
        int source;
        std::vector<CParam*> keys;
    };
    // Source 9 is no valid position and gets the manual layout. For an external source the N-cycle
    // group swaps Trig Out for the edge, while the infinite group shows both. The infinite group's
    // external case comes first, so the edge key has to disappear again in the next one.
    const Case cases[] = {
        {&n, 0, {n.type, n.source, n.trigOut, n.period, n.phase, n.cycles}},
        {&n, 1, {n.type, n.source, n.edge, n.phase, n.cycles}},
        {&n, 2, {n.type, n.source, n.trigOut, n.phase, n.cycles}},
        {&n, 9, {n.type, n.source, n.trigOut, n.phase, n.cycles}},
        {&f, 1, {f.type, f.source, f.trigOut, f.edge, f.phase}},
        {&f, 0, {f.type, f.source, f.trigOut, f.phase}},
        {&f, 2, {f.type, f.source, f.trigOut, f.phase}},
        {&g, 2, {g.type, g.edge, g.phase}},
    };
    for (const Case& c : cases) {
        rec().Source = c.source;
        c.group->UpdateItem();
        ASSERT_EQ(c.group->Size(), int(c.keys.size())) << c.source;
        for (int k = 0; k < c.group->Size(); ++k) {
            EXPECT_EQ((*c.group)[k], c.keys[k]) << c.source << " key " << k;
            // Rows must run without gaps, also when an optional key such as the period is left
            // out.
            EXPECT_EQ((*c.group)[k]->RowID(), k) << c.source << " key " << k;
        }
    }
}

// An internal N-cycle burst keeps its period and cycle count in step with
// the carrier frequency: the edited count lengthens the period, anything
// else shortens the count.
TEST_F(Burst, PeriodAndCyclesHoldEachOtherAtTheCarrierFrequency) {
    struct Case {
        const char* what;
        double carrier;
        bool cyclesSelected;
        double period;
        int cycles;
        double periodAfter;
        int cyclesAfter;
    };
    // The period must hold the cycles plus one microsecond: 5 / 1000 Hz + 1e-6 = 0.005001 s. The
    // other way round, (0.0105 - 1e-6) x 1000 = 10.499, cut to 10 whole cycles. At 10 Hz, 50000
    // cycles would need 5000 s, so the period stops at its 500 s maximum and the count being
    // edited stays.
    const Case cases[] = {
        {"five cycles raise the period", 1000, true, 0.001, 5, 0.005001, 5},
        {"the period cuts the cycles", 1000, false, 0.0105, 50, 0.0105, 10},
        {"a carrier of 0 Hz leaves both", 0, false, 0.001, 50, 0.001, 50},
        {"nor with the cycles selected", 0, true, 0.001, 50, 0.001, 50},
        {"a longest period of 500 s", 10, true, 0.001, 50000, 500, 50000},
    };
    for (const Case& c : cases) {
        rec().Frequency = c.carrier;
        rec().SweepTime = c.period;
        rec().BurstCycles = c.cycles;
        // Index 0 is the Type key, so the cycle count does not pass for the edited value unless
        // the case asks for it.
        sel_[0] = 0;
        if (c.cyclesSelected) Select(*ncyc_, &sel_[0], ncyc_->cycles);
        // Called without the range check, so the adjustment has to come from Execute itself.
        ncyc_->Execute();
        EXPECT_NEAR(rec().SweepTime, c.periodAfter, 1e-12) << c.what;
        EXPECT_EQ(rec().BurstCycles, c.cyclesAfter) << c.what;
    }
    // At 10 Hz a period of 500 s holds 4999 cycles and a microsecond's rest;
    // with another item selected the next Execute cuts the count.
    sel_[0] = 0;
    // Works on the record the last case left: (500 - 1e-6) x 10 = 4999.99999, cut to 4999.
    ncyc_->Execute();
    EXPECT_EQ(rec().BurstCycles, 4999);
}

TEST_F(Burst, AnExternalOrManualSourceTakesAnyCount) {
    for (int source : {1, 2}) {
        rec().Source = source;
        rec().SweepTime = 0.001;
        rec().BurstCycles = 50000;
        // The same period and count under an internal source would be brought into step; here the
        // trigger sets the pace, so both must come through unchanged.
        Run(*ncyc_);
        EXPECT_EQ(rec().BurstCycles, 50000) << source;
        EXPECT_DOUBLE_EQ(rec().SweepTime, 0.001) << source;
        EXPECT_EQ(Reg(FpgaReg::BurstCycles), 50000u) << source;
    }
}

TEST_F(Burst, EnteringFromTheFactorySettingsGivesOneCycleInAPeriodOf1001Microseconds) {
    EXPECT_EQ(Run(*ncyc_), RUN_OK);
    // The count cannot drop below one, so the period gives way: one cycle at 1 kHz is 0.001 s,
    // plus the microsecond of rest.
    EXPECT_DOUBLE_EQ(rec().SweepTime, 0.001001);
    EXPECT_EQ(rec().BurstCycles, 1);
    EXPECT_EQ(Reg(FpgaReg::WorkMode), 8u);
    // The burst's repetition goes to the modulation frequency register as a rate, about 999.001
    // Hz, not as a time.
    EXPECT_EQ(Reg(FpgaReg::ModFre), 1102720717u) << "1 / 0.001001 s";
    EXPECT_EQ(Reg(FpgaReg::BurstCycles), 1u);
    EXPECT_EQ(Reg(FpgaReg::BurstMode), 0u);
    EXPECT_EQ(Reg(FpgaReg::TrigType), 0u);
}

TEST_F(Burst, TheBurstRestartsOnEveryExecuteUnlessTriggeredByHand) {
    struct Case {
        CGroupParam* group;
        int source;
        std::vector<uint64_t> starts;
    };
    // The exact list matters: 0 before 1 makes the restart, and a manual source must write nothing
    // at all, since the burst then waits for the key.
    const std::vector<uint64_t> restart = {0, 1}, none;
    const Case cases[] = {{ncyc_.get(), 0, restart},    {ncyc_.get(), 1, restart},    {ncyc_.get(), 2, none},
                          {infinite_.get(), 0, restart}, {infinite_.get(), 1, restart}, {infinite_.get(), 2, none}};
    for (const Case& c : cases) {
        rec().Source = c.source;
        Run(*c.group);
        EXPECT_EQ(Writes(FpgaReg::BurstStart), c.starts) << c.source;
    }
}

TEST_F(Burst, TheTriggerKeyTriggersAManualBurstOnAChannelThatIsOn) {
    rec().Source = 2;
    SysParam.SetTopMenu(ncyc_.get());
    for (bool on : {true, false}) {
        // Bit 0 is CH1. The second round clears it and expects no write to the trigger register,
        // not even half a pulse.
        HWinfo.ChOnBits = on ? 1 : 0;
        sim().ClearLog();
        SysParam.Trigger();
        std::vector<Access> pulses;
        for (const Access& a : sim().Log())
            if (a.reg == FpgaReg::ManualTrig) pulses.push_back(a);
        if (!on) {
            EXPECT_TRUE(pulses.empty());
            continue;
        }
        // One key press is two writes to the first FPGA, 0 and then 3, exactly 20 ms apart.
        ASSERT_EQ(pulses.size(), 2u);
        EXPECT_EQ(pulses[0].fpga, 0);
        EXPECT_EQ(pulses[0].bytes, std::vector<uint8_t>{0});
        EXPECT_EQ(pulses[1].bytes, std::vector<uint8_t>{3});
        EXPECT_EQ(pulses[1].timeUs - pulses[0].timeUs, 20000);
    }
}

TEST_F(Burst, TheGatedBurstTakesItsGateFromTheTriggerInput) {
    Mode(gated_.get(), SLOT_BURST_GATED, WORK_BURST);
    // Both values are wrong for a gate on purpose: an internal source and a rising trigger output.
    // The run has to replace the source in the record and write 0 for the output, whatever the
    // other burst types left behind.
    rec().Source = 0;
    rec().TrigOut = 1;
    for (int edge : {0, 1}) {
        rec().TrigEdge = edge;
        EXPECT_EQ(Run(*gated_), RUN_OK);
        EXPECT_EQ(rec().Source, 1) << "external, as sweep and modulation then see it";
        // The gate's polarity travels in the burst mode itself: Rise, position 0, gives 3 and Fall
        // gives 2.
        EXPECT_EQ(Reg(FpgaReg::BurstMode), edge == 0 ? 3u : 2u);
        EXPECT_EQ(Reg(FpgaReg::ModWaveType), 6u) << "the external input";
        EXPECT_EQ(Reg(FpgaReg::ExtTrigOut), 0u) << "no trigger output";
        EXPECT_EQ(Reg(FpgaReg::WorkMode), 8u);
    }
}

TEST_F(Burst, TheInfiniteBurstWritesItsTriggerTypeAsTheNCycleBurstDoes) {
    Mode(infinite_.get(), SLOT_BURST_INFINITE, WORK_BURST);
    for (const TriggerCase& c : kTriggerTypes) {
        rec().Source = c.source;
        rec().TrigEdge = c.edge;
        // Both groups run on the same record, so a difference between them comes from their own
        // code. The trigger type must be written once and agree; the burst mode, 1 against 0,
        // tells them apart.
        for (CGroupParam* g : std::initializer_list<CGroupParam*>{infinite_.get(), ncyc_.get()}) {
            Run(*g);
            EXPECT_EQ(Writes(FpgaReg::TrigType), std::vector<uint64_t>{c.type}) << c.source << " " << c.edge;
            EXPECT_EQ(Reg(FpgaReg::BurstMode), g == infinite_.get() ? 1u : 0u);
        }
    }
}

TEST_F(Burst, EachTypeTakesItsOwnCarriers) {
    struct Case {
        CGroupParam* group;
        int slot;
        LAN_INDEX text;
        std::vector<BASE_WAVE_TYPE> taken;
    };
    const Case cases[] = {
        {ncyc_.get(), SLOT_BURST_NCYC, LAN_INDEX(151),
         {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB, WAVE_PULSE, WAVE_NOISE}},
        {gated_.get(), SLOT_BURST_GATED, LAN_INDEX(152),
         {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB, WAVE_PULSE, WAVE_NOISE}},
        {infinite_.get(), SLOT_BURST_INFINITE, LAN_INDEX(153),
         {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB, WAVE_PULSE}},
    };
    for (const Case& c : cases) {
        Mode(c.group, c.slot, WORK_BURST);
        const BASE_WAVE_TYPE* list = nullptr;
        int count = 0;
        // Starts from a value that no case expects, so the text index has to come from the call.
        LAN_INDEX text = LAN_INDEX_FIRST;
        c.group->AllowWaveform(list, count, text);
        // Order counts as well as content. Noise is missing from the infinite burst's list alone.
        EXPECT_EQ(std::vector<BASE_WAVE_TYPE>(list, list + count), c.taken) << c.slot;
        EXPECT_EQ(text, c.text) << c.slot;
        for (int w = WAVE_SINE; w <= WAVE_DC; ++w) {
            if (w == WAVE_UNUSED) continue;
            const bool taken = std::find(c.taken.begin(), c.taken.end(), w) != c.taken.end();
            rec().BaseWave = w;
            // The base group is put back for each wave, so that a switch made by the previous
            // refusal does not carry over.
            SysParam[0][SLOT_BASE] = others_.front().get();
            // The gated type finds a refusal in its range check, the others
            // in their Execute.
            const RUN_INFO r = c.slot == SLOT_BURST_GATED ? c.group->CheckRange() : c.group->Execute();
            EXPECT_EQ(r, taken ? RUN_OK : RUN_WAVE_LIMITED) << c.slot << " wave " << w;
            // A refusal does more than report: it also turns the carrier to sine, so the channel
            // is left with a wave the mode can use.
            EXPECT_EQ(rec().BaseWave, taken ? w : WAVE_SINE) << c.slot << " wave " << w;
        }
    }
}

TEST_F(Burst, PickingATypeMovesTheChannelToItsGroupAtOnce) {
    // Static because the opener is a plain function pointer, and a lambda that captured a local
    // could not be converted to one.
    static int pick;
    CParamStr::PopListOpener = [](QWidget*, int, int, QVector<CMyStr*>&) { return pick; };
    // Starts outside burst mode, so the first pick must also switch the channel to it.
    rec().WorkMode = WORK_CONTINUOUS;
    const std::pair<int, CGroupParam*> cases[] = {{2, infinite_.get()}, {1, gated_.get()}, {0, ncyc_.get()}};
    for (const auto& c : cases) {
        pick = c.first;
        // The key belongs to whichever burst group is on top, with the N-cycle group standing in
        // when there is no top menu. The cast holds because each pick leaves a burst group on top.
        CBurst* from = static_cast<CBurst*>(CSysParam::GetTopMenu() ? CSysParam::GetTopMenu() : ncyc_.get());
        EXPECT_EQ(from->type->Onkey(KEY_F1, 1), RUN_OK);
        EXPECT_EQ(rec().BurstType, c.first);
        EXPECT_EQ(SysParam[0][SLOT_MODE], c.second) << c.first;
        EXPECT_EQ(CSysParam::GetTopMenu(), c.second) << c.first;
        EXPECT_EQ(rec().WorkMode, WORK_BURST);
    }
    EXPECT_EQ(ncyc_->type->Onkey(KEY_F2, 1), RUN_NOT_HANDLED);
    // The opener still answers 0 here, so OK picks the N-cycle type again.
    EXPECT_EQ(ncyc_->type->Onkey(KEY_OK, 1), RUN_OK) << "OK opens the list too";
}

TEST_F(Burst, AForeignBurstTypeNeverReachesPastTheLastBurstSlot) {
    // Valid types are 0 to 2. The first code past the end, a larger one, a negative one and a huge
    // one must all fall back to the N-cycle group instead of being added to a slot number.
    for (int code : {3, 7, -1, 1 << 30}) {
        rec().BurstType = code;
        SysParam.SetBurstMenu(CH1);
        EXPECT_EQ(SysParam[0][SLOT_MODE], ncyc_.get()) << code;
        EXPECT_EQ(SysParam[0][SLOT_TOP], ncyc_.get()) << code;
    }
}

TEST_F(Burst, ADottedLineDrawsEveryOtherPointAndItsEnd) {
    const int x = 100;
    // The arguments are end, x, start. From 4 to 10 the points begin one past the start, 5, 7, 9,
    // and the end 10 is added although the step of two misses it; the start itself is left out.
    // The same holds in the other direction, and a line of no length is its single point.
    EXPECT_EQ(CBurst::DotVLine(10, x, 4), (QVector<QPoint>{{x, 5}, {x, 7}, {x, 9}, {x, 10}}));
    EXPECT_EQ(CBurst::DotVLine(4, x, 10), (QVector<QPoint>{{x, 9}, {x, 7}, {x, 5}, {x, 4}}));
    EXPECT_EQ(CBurst::DotVLine(361, x, 361), (QVector<QPoint>{{x, 361}}));
}

class BurstPreview : public Burst {
protected:
    void SetUp() override {
        Burst::SetUp();
        short* base = CWaveGreate::GetWaveMem(CH1) + WM_BASE_PREVIEW;
        // A known sawtooth of 0 to 99 lets the expected heights be computed: pixel 0 reads sample
        // 8 and lies at 414, pixel 63 reads sample 512 mod 256 = 0 and lies on the base line.
        for (int j = 0; j < PREVIEW_POINTS; ++j) base[j] = short(j % 100);
    }
    // Pixel i's trace y: sample ((i + 1) x 8) mod 256 under the base line 422.
    static int Y(int i) { return 422 - ((i + 1) * 8) % 256 % 100; }
    // Strokes are given in preview pixels; 48 is the left edge of CH1's preview on the screen.
    static PreviewStroke Line(int x, int from, int to) { return {{48 + x, from}, {48 + x, to}}; }
    static PreviewStroke Dot(int x, int y) { return Line(x, y, y); }
    static constexpr int kIdle = 361;
};

TEST_F(BurstPreview, NCycleShowsTwoBurstsAndHoldsTheirLastLevel) {
    const QVector<PreviewStroke> s = CBurstNCyc::BurstPreview(CH1);
    // Each half has 64 pixels of trace and then a held level dotted at the odd pixels, 65 to 127
    // and 193 to 255, which makes 32 dots.
    ASSERT_EQ(s.size(), 64 + 32 + 64 + 32);
    EXPECT_EQ(s[0], Line(0, Y(0), Y(0)));
    EXPECT_EQ(s[1], Line(1, Y(0), Y(1)));
    EXPECT_EQ(s[63], Line(63, Y(62), Y(63)));
    EXPECT_EQ(s[64], Dot(65, Y(63)));
    EXPECT_EQ(s[95], Dot(127, Y(63)));
    // The second burst is joined to the held level, from 422 up to sample 1032 mod 256 = 8 at 414,
    // and does not start with a loose point.
    EXPECT_EQ(s[96], Line(128, Y(63), Y(128)));
    EXPECT_EQ(s[191], Dot(255, Y(191)));
}

TEST_F(BurstPreview, GatedShowsTheTraceWhileTheGateIsOpen) {
    const QVector<PreviewStroke> s = CBurstGated::BurstPreview(CH1);
    // One stroke for each pixel: idle up to 63, the trace from 64 to 191, and idle again from 192,
    // where a vertical stroke leads back from the trace.
    ASSERT_EQ(s.size(), 256);
    EXPECT_EQ(s[0], Dot(0, kIdle));
    EXPECT_EQ(s[63], Dot(63, kIdle));
    // Samples 520 % 256 = 8 and 528 % 256 = 16 both lie below the idle level.
    EXPECT_EQ(s[64], Line(64, kIdle, Y(64)));
    EXPECT_EQ(s[65], Line(65, Y(64), Y(65)));
    EXPECT_EQ(s[191], Line(191, Y(190), Y(191)));
    EXPECT_EQ(s[192], Line(192, Y(191), kIdle));
    EXPECT_EQ(s[193], Dot(193, kIdle));
    EXPECT_EQ(s[255], Dot(255, kIdle));

    // A trace that crosses the idle level between pixels 64 and 65 starts
    // with its own point.
    short* base = CWaveGreate::GetWaveMem(CH1) + WM_BASE_PREVIEW;
    // Sample 8 becomes 66 and lies at 356, above the idle level on the screen; sample 16 becomes
    // 56 and lies at 366, below it. With the idle level between the two, no joining stroke is
    // drawn.
    base[8] = 422 - kIdle + 5;
    base[16] = 422 - kIdle - 5;
    EXPECT_EQ(CBurstGated::BurstPreview(CH1)[64], Dot(64, kIdle - 5));
}

TEST_F(BurstPreview, TheGateRisesToTheTopOrFallsToTheBaseLine) {
    const QVector<QPoint> rise = CBurstGated::GatePath(CH1, 0), fall = CBurstGated::GatePath(CH2, 1);
    // The corners lie 64, 192 and 256 pixels from the left edge, so the gate opens and closes
    // where the gated trace starts and ends. CH2 has the same shape from x = 380.
    EXPECT_EQ(rise, (QVector<QPoint>{{48, 361}, {112, 361}, {112, 300}, {240, 300}, {240, 361}, {304, 361}}));
    EXPECT_EQ(fall, (QVector<QPoint>{{380, 361}, {444, 361}, {444, 422}, {572, 422}, {572, 361}, {636, 361}}));
}

TEST_F(BurstPreview, InfinitePausesBetweenTwoDottedLines) {
    const QVector<PreviewStroke> s = CBurstInfinite::BurstPreview(CH1);
    EXPECT_EQ(s[0], Line(0, Y(0), Y(0)));
    EXPECT_EQ(s[95], Line(95, Y(94), Y(95)));
    // Pixel 96: from the trace down to the idle level, dotted.
    int at = 96;
    // The expectation uses DotVLine itself, whose points are checked in a test of their own. Pixel
    // 96 reads sample 8, so this line runs between 414 and 361.
    const QVector<QPoint> down = CBurst::DotVLine(kIdle, 48 + 96, Y(96));
    for (const QPoint& p : down) EXPECT_EQ(s[at++], Dot(96, p.y()));
    // The pause is dotted at the odd pixels 97 to 159; the dotted lines at 96 and 160 close it on
    // both sides.
    for (int x = 97; x < 160; x += 2) EXPECT_EQ(s[at++], Dot(x, kIdle)) << x;
    const QVector<QPoint> up = CBurst::DotVLine(Y(160), 48 + 160, kIdle);
    for (const QPoint& p : up) EXPECT_EQ(s[at++], Dot(160, p.y()));
    EXPECT_EQ(s[at], Line(161, Y(160), Y(161)));
    EXPECT_EQ(s.last(), Line(255, Y(254), Y(255)));
    // After the second dotted line, one stroke each for pixels 161 to 255 makes 95. The total is
    // counted from the running index because the length of the dotted lines depends on the
    // samples.
    EXPECT_EQ(s.size(), at + 95);
}

}  // namespace

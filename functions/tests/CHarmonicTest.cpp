// The harmonic group on the simulated board: the order and amplitude windows
// by frequency, the SN items following their harmonic, the output scaled to
// the sum, and the chart.
#include "functions/basic/CHarmonic.h"

#include "Param/data/CDataDouble.h"
#include "Param/menu/CDirectory.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamOffset.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamNum.h"
#include "core/record/WaveMemLayout.h"
#include "core/synth/HarmonicMask.h"
#include "functions/tests/BasicGroupFixture.h"

#include <cstddef>

namespace {

class Harmonic : public BasicGroupTest<CHarmonic> {
protected:
    CHarmonic& Group() { return Make(18, WAVE_HARMONIC); }
    // The address is returned as a plain pointer so that EXPECT_EQ compares which field an item
    // edits, not the number stored there. The cast is unchecked, so the item must hold a
    // CDataDouble.
    static const void* Bound(CParamDouble* item) {
        return static_cast<CDataDouble*>(item->GetData())->GetDouble();
    }
    static const char* At(int byte) { return reinterpret_cast<const char*>(&rec()) + byte; }
    // Frequency and Period are separate fields of the record, so both are set to keep Period = 1 /
    // f. The write bypasses the items: no limit applies until CheckRange runs, and f must not be
    // zero.
    void SetFre(double f) {
        rec().Frequency = f;
        rec().Period = 1 / f;
    }
};

TEST_F(Harmonic, KeysOnTwoPages) {
    CHarmonic& g = Group();
    CBasicWaveItems& i = g.Items();
    // The last three items reuse rows 3 to 5, which puts them on the second page in place of
    // phase, type and order.
    ExpectKeys({i.freqPeriod, i.ampHigh, i.offsetLow, i.phase, g.type, g.order, g.sn, g.snAmp, g.snPhase},
               {0, 1, 2, 3, 4, 5, 3, 4, 5}, "harmonic");
    EXPECT_EQ(g.type->Size(), 4);
    EXPECT_EQ((*g.type)[3], g.userMask);
    double lo, hi;
    Range(i.freq, lo, hi);
    EXPECT_DOUBLE_EQ(hi, Bandwidth.MaxHarmonicFre);
}

TEST_F(Harmonic, OrderIsLimitedToWhatFitsInTwiceTheMaximum) {
    CHarmonic& g = Group();
    struct Case {
        double f;
        int order;
    };
    // The highest order is 2 * MaxHarmonicFre / f, capped at 16: a quarter of the maximum gives 8
    // and the maximum itself gives 2, while 1000 Hz would allow more than 16.
    for (const Case& c : {Case{Bandwidth.MaxHarmonicFre / 4, 8}, Case{1000, 16}, Case{Bandwidth.MaxHarmonicFre, 2}}) {
        SetFre(c.f);
        rec().HarmOrder = 16;
        g.CheckRange();
        EXPECT_EQ(rec().HarmOrder, c.order) << c.f;
    }
}

TEST_F(Harmonic, SnItemsEditTheHarmonicTheyName) {
    CHarmonic& g = Group();
    struct Case {
        int sn;
        int ampByte, phaseByte;
    };
    // A foreign SN never reaches past harmonic 16 (nor before 2).
    for (const Case& c : {Case{9, 536, 656}, Case{2, 480, 600}, Case{40, 592, 712}, Case{-7, 480, 600}}) {
        rec().HarmEditOrder = c.sn;
        g.CheckRange();
        // Harmonic n sits at index n - 2 of its array of doubles. SN 9 gives 480 + 7 * 8 = 536 for
        // the amplitude and 600 + 56 = 656 for the phase; SN 40 is held to 16, so 480 + 14 * 8 =
        // 592.
        EXPECT_EQ(Bound(g.snAmp), At(c.ampByte)) << c.sn;
        EXPECT_EQ(Bound(g.snPhase), At(c.phaseByte)) << c.sn;
    }
    rec().HarmEditOrder = 9;
    g.CheckRange();
    g.snAmp->SetValue(0.25);
    EXPECT_DOUBLE_EQ(rec().HarmAmp[7], 0.25);
}

TEST_F(Harmonic, AForeignOrderCannotShiftOrIndexPastSixteen) {
    CHarmonic& g = Group();
    rec().HarmOrder = 40;
    rec().HarmType = 2;
    rec().HarmEditOrder = 40;
    g.CheckRange();
    EXPECT_EQ(rec().HarmOrder, 16);
    // Fifteen set bits, one for each harmonic from 2 to 16.
    EXPECT_EQ(GetHarmonicOnOffMask(CH1), 0x7FFF);
    g.CreatWave();
    EXPECT_EQ(g.GetChart().bars.size(), 16 * 5) << "15 harmonics and the fundamental, 5 columns each";
}

TEST_F(Harmonic, AHarmonicWhereThePeakIsLowerGetsTwiceThatPeak) {
    CHarmonic& g = Group();
    const CChCharacter* c = CSysParam::Character(CH1);
    const double f = Bandwidth.MaxHarmonicFre / 4;
    SetFre(f);
    rec().HarmOrder = 8;
    rec().HarmEditOrder = 8;
    rec().HarmAmp[6] = 20;
    // Index 14 is harmonic 16, outside the order of 8 set above, so CheckRange must leave it
    // alone.
    rec().HarmAmp[14] = 19;
    g.CheckRange();
    const double peak = c->GetMaxAmpAtFreq(8 * f);
    // Without this precondition the stored 20 would already fit, and the clamp checked below would
    // prove nothing.
    ASSERT_LT(2 * peak, 20.0) << "the peak is lower up there";
    double lo, hi;
    Range(g.snAmp, lo, hi);
    EXPECT_DOUBLE_EQ(hi, 2 * peak);
    EXPECT_DOUBLE_EQ(rec().HarmAmp[6], 2 * peak);
    EXPECT_DOUBLE_EQ(rec().HarmAmp[14], 19) << "beyond the order: kept";
}

TEST_F(Harmonic, ExecuteStoresTheWaveAndLeavesThePhaseToTheTable) {
    CHarmonic& g = Group();
    rec().Phase = 90;
    rec().HarmOrder = 4;
    rec().HarmType = 2;
    g.CheckRange();
    g.CreatWave();
    const double k = CWaveGreate::GetHarmonicSpan(CH1);
    // The expected levels are taken before Execute, from the span k that CreatWave has just worked
    // out.
    const std::vector<uint64_t> scaled = LevelsOf(1000, GetHarmonicMaxVpp(CH1) * k, 0);
    // A different wave is stored first, so that WAVE_HARMONIC below can only come from Execute.
    rec().BaseWave = WAVE_SINE;
    g.Execute();
    EXPECT_EQ(*CSysParam::BaseWave(CH1), WAVE_HARMONIC);
    // The table already contains the 90 degrees, so sending them to the register too would shift
    // the wave twice.
    EXPECT_EQ(Reg(FpgaReg::Phase), 0u);
    EXPECT_EQ(Reg(FpgaReg::Fre), 1103823439u);
    EXPECT_TRUE(BanksHold(CWaveGreate::GetWaveMem(CH1) + WM_BASE));
    EXPECT_EQ(Levels(), scaled);
    EXPECT_GT(k, 0);
}

TEST_F(Harmonic, ChartBarsForTheEnabledHarmonics) {
    CHarmonic& g = Group();
    rec().HarmOrder = 6;
    rec().HarmType = 0;  // 3 and 5
    rec().AmpVpp = 2;
    rec().HarmAmp[1] = 1;  // harmonic 3
    rec().HarmAmp[3] = 2;  // harmonic 5
    const CHarmonic::Chart c = g.GetChart();
    EXPECT_EQ(c.axisRight, QLine(213, 412, 336, 412));
    EXPECT_EQ(c.axisUp, QLine(213, 412, 213, 290));
    ASSERT_EQ(c.labels.size(), 15);
    EXPECT_EQ(c.labels[14], QPoint(213 + 2 + 98, 423));
    // Harmonic 3 at slot 2: half the height; 5 at slot 4 and the fundamental full.
    EXPECT_EQ(CHarmonic::Bar(213, 411, 2, 7, 122, 1, 2).front(), QLine(229, 411, 229, 411 - 51));
    EXPECT_EQ(c.bars.size(), 3 * 5);
    // Harmonic n uses slot n - 1, each slot 7 px wide: harmonic 3 starts at 213 + 2 + 2 * 7 = 229.
    // The fundamental is added last, and its fifth column is at 213 + 2 + 4 = 219.
    EXPECT_EQ(c.bars.front(), QLine(229, 411, 229, 360));
    EXPECT_EQ(c.bars.back(), QLine(219, 411, 219, 411 - 103));
}

}  // namespace

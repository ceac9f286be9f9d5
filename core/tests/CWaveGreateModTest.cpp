/*
 * Checks the tables that the modulation and sweep modes write into a channel's wave memory: the
 * 2048-point source table and the 256-point previews of source and output. The fixture fills the
 * global channel records with known values, hangs its own groups into the SysParam slots and puts
 * both back afterwards. A test changes a few record fields, starts a build through RunMode,
 * RunSweep or a direct call, then reads the areas as copies. Fields have to be set before the
 * build, since the tables show the values found at that call.
 */
#include "core/synth/CWaveGreate.h"

#include "Param/menu/CGroupParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfo.h"
#include "core/tests/WaveMemFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Returns a vector by value, so a table kept from one build can still be compared after the next
// build has overwritten the wave memory.
std::vector<short> Source(CH_Num ch) { return Area(ch, WM_SOURCE, SOURCE_POINTS); }
std::vector<short> SourcePreview(CH_Num ch) { return Area(ch, WM_SOURCE_PREVIEW, PREVIEW_POINTS); }
std::vector<short> OutPreview(CH_Num ch) { return Area(ch, WM_OUT_PREVIEW, PREVIEW_POINTS); }

class ModWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The globals are saved before the memset, otherwise TearDown would put back zeros instead
        // of the state that was there before the test.
        savedInfo_ = HWinfo;
        std::memset(&HWinfo, 0, sizeof HWinfo);
        for (int c = 0; c < 2; ++c) std::memcpy(savedSlots_[c], SysParam[c].group, sizeof savedSlots_[c]);
        CWaveGreate::Init();
        for (CH_Num ch : {CH1, CH2}) {
            HWinfoParam& r = ChRecord(ch);
            // Many expected numbers rest on these values: 1000 is both the carrier and the start
            // of the sweep, and 1000 / 100 gives ten carrier periods in one modulation period.
            r.Frequency = 1000;
            r.AmpVpp = 5;
            r.Duty = 50;
            r.ModFre = 100;
            r.AmDepth = 100;
            r.FmDev = 500;
            r.PmDev = 90;
            r.FskHopFre = 2000;
            r.BpskPhase = 180;
            r.QpskPhase2 = 90;
            r.QpskPhase3 = 270;
            r.OskTime = 1e-3;
            r.PwmDutyDev = 20;
            r.SweepStopFre = 10000;
        }
    }
    // The slots still point at sweep_, mod_ and base_, which die with the fixture. Restoring them
    // keeps dangling pointers out of SysParam.
    void TearDown() override {
        HWinfo = savedInfo_;
        for (int c = 0; c < 2; ++c) std::memcpy(SysParam[c].group, savedSlots_[c], sizeof savedSlots_[c]);
    }
    // The group on top of ch: the sweep, the group of the current mode, or a base-wave group.
    void Top(CH_Num ch, int slot, CGroupParam* g) {
        // The sweep slot is filled whichever group goes on top, so a comparison of the top with
        // the sweep group meets a valid pointer of this fixture.
        SysParam[ch][SLOT_SWEEP] = &sweep_[ch];
        SysParam[ch][slot] = g;
        SysParam[ch][SLOT_TOP] = g;
    }
    void RunMode(CH_Num ch, WORK_MODE mode) {
        CSysParam::SetWorkMode(ch, mode);
        // Every slot from the first modulation slot upwards gets the same group, so RunMode needs
        // no table that maps a mode to its own slot.
        for (int s = SLOT_MOD_FIRST; s < GROUP_SLOTS; ++s) SysParam[ch][s] = &mod_[ch];
        Top(ch, SLOT_MOD_FIRST, &mod_[ch]);
        CWaveGreate::GreateWave(&mod_[ch]);
    }
    void RunSweep(CH_Num ch, int type) {
        CSysParam::SetWorkMode(ch, WORK_SWEEP);
        // The type has to be in the record before GreateWave runs. The tests use 0 for the linear
        // and 1 for the logarithmic sweep, and 2 for a type that builds no table.
        ChRecord(ch).SweepType = type;
        Top(ch, SLOT_SWEEP, &sweep_[ch]);
        CWaveGreate::GreateWave(&sweep_[ch]);
    }

    HWinfoRecord savedInfo_;
    CGroupParam* savedSlots_[2][GROUP_SLOTS];
    Group sweep_[2] = {Group(CH1), Group(CH2)};
    Group mod_[2] = {Group(CH1), Group(CH2)};
    Group base_[2] = {Group(CH1), Group(CH2)};
};

TEST_F(ModWaveTest, SourceShapes) {
    CWaveGreate::GreateModSrc(CH1, MODWAVE_SINE);
    std::vector<short> s = Source(CH1);
    EXPECT_EQ(s[0], 0);
    // Point 256 of 2048 is 45 degrees: 8191 * 0.70711 = 5791.9, cut to 5791. Points 512 and 1536
    // are the crest and the trough.
    EXPECT_EQ(s[256], 5791);
    EXPECT_EQ(s[512], 8191);
    EXPECT_EQ(s[1536], -8191);

    CWaveGreate::GreateModSrc(CH1, MODWAVE_SQUARE);
    s = Source(CH1);
    EXPECT_EQ(std::count(s.begin(), s.begin() + 1024, 8191), 1024);
    EXPECT_EQ(std::count(s.begin() + 1024, s.end(), -8191), 1024);

    CWaveGreate::GreateModSrc(CH1, MODWAVE_RAMP_UP);
    s = Source(CH1);
    EXPECT_EQ(s.front(), -8191);
    // The ramp stops one step short of its end value, because the period's end belongs to the next
    // period: 16382 * 2047 / 2048 = 16374, and -8191 + 16374 = 8183.
    EXPECT_EQ(s.back(), 8183);
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    CWaveGreate::GreateModSrc(CH1, MODWAVE_RAMP_DOWN);
    s = Source(CH1);
    EXPECT_EQ(s.front(), 8191);
    EXPECT_EQ(s.back(), -8183);

    CWaveGreate::GreateModSrc(CH1, MODWAVE_NOISE);
    s = Source(CH1);
    // Reseeding and drawing one number moves the rand() sequence, so an equal second table shows
    // that the noise doesn't depend on where the caller left the generator.
    std::srand(77);
    (void)std::rand();
    CWaveGreate::GreateModSrc(CH1, MODWAVE_NOISE);
    EXPECT_EQ(Source(CH1), s);
    EXPECT_GE(*std::min_element(s.begin(), s.end()), -8191);
    EXPECT_LE(*std::max_element(s.begin(), s.end()), 8190);

    short* mem = CWaveGreate::GetWaveMem(CH2);
    // The values climb from -3000 to 3141 without repeating, so a shifted or rescaled copy would
    // not compare equal.
    for (int i = 0; i < SOURCE_POINTS; ++i) mem[WM_MOD_ARB + i] = short(3 * i - 3000);
    CWaveGreate::GreateModSrc(CH2, MODWAVE_ARB);
    EXPECT_EQ(Source(CH2), Area(CH2, WM_MOD_ARB, SOURCE_POINTS));

    // These three type values share one result: 256 zeros and then 1792 times -1, together the
    // full 2048 points.
    for (int type : {6, 7, -1}) {
        CWaveGreate::GreateModSrc(CH2, MOD_WAVE_TYPE(type));
        s = Source(CH2);
        EXPECT_EQ(std::count(s.begin(), s.begin() + 256, 0), 256) << type;
        EXPECT_EQ(std::count(s.begin() + 256, s.end(), -1), 1792) << type;
    }
}

TEST_F(ModWaveTest, LinearSweepTableAndClampedPreviews) {
    RunSweep(CH1, 0);
    std::vector<short> t = Source(CH1);
    EXPECT_EQ(t[0], 0);
    // One step short of full scale again: 16383 * 2047 / 2048 = 16375.0. The falling table below
    // ends at the remainder, 7.9995, cut to 7.
    EXPECT_EQ(t[2047], 16375);
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));

    ChRecord(CH1).SweepStopFre = 100;  // below the start
    RunSweep(CH1, 0);
    t = Source(CH1);
    EXPECT_EQ(t[0], 16383);
    EXPECT_EQ(t[2047], 7);
    EXPECT_TRUE(std::is_sorted(t.rbegin(), t.rend()));

    // previews stop at 40 times the start
    ChRecord(CH1).SweepStopFre = 40000;
    RunSweep(CH1, 0);
    const std::vector<short> o40 = OutPreview(CH1), s40 = SourcePreview(CH1);
    // The start is 1000, so the preview limit is 40000. A stop of 100000 must draw the same
    // pictures as a stop exactly at the limit.
    ChRecord(CH1).SweepStopFre = 100000;
    RunSweep(CH1, 0);
    EXPECT_EQ(OutPreview(CH1), o40);
    EXPECT_EQ(SourcePreview(CH1), s40);
}

TEST_F(ModWaveTest, LogSweepTable) {
    ChRecord(CH2).SweepStopFre = 1e6;
    RunSweep(CH2, 1);
    std::vector<short> t = Source(CH2);
    EXPECT_EQ(t[0], 0);
    // Halfway through a sweep from 1e3 to 1e6 the frequency is 1e3 * sqrt(1000) = 31623. The table
    // holds its linear position, (31623 - 1000) / 999000 * 16383 = 502.
    EXPECT_NEAR(t[1024], 502, 1);
    EXPECT_NEAR(t[2047], 16327, 1);
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));

    // the table takes the real stop, the previews at most 40 times the start
    ChRecord(CH2).SweepStopFre = 40000;
    RunSweep(CH2, 1);
    const std::vector<short> o40 = OutPreview(CH2), s40 = SourcePreview(CH2), t40 = Source(CH2);
    ChRecord(CH2).SweepStopFre = 100000;
    RunSweep(CH2, 1);
    EXPECT_EQ(OutPreview(CH2), o40);
    EXPECT_EQ(SourcePreview(CH2), s40);
    EXPECT_NE(Source(CH2), t40);

    ChRecord(CH2).SweepStopFre = 10;  // falling from 16383
    RunSweep(CH2, 1);
    t = Source(CH2);
    EXPECT_EQ(t[0], 16383);
    EXPECT_TRUE(std::is_sorted(t.rbegin(), t.rend()));

    // start equal to stop: flat, not NaN
    ChRecord(CH2).SweepStopFre = 1000;
    RunSweep(CH2, 1);
    t = Source(CH2);
    EXPECT_EQ(std::count(t.begin(), t.end(), 0), SOURCE_POINTS);

    // another sweep type leaves the table alone
    ChRecord(CH2).SweepStopFre = 1e6;
    // A rising table is built first. The flat zeros of the previous step would look the same if
    // the next call cleared the table.
    RunSweep(CH2, 1);
    t = Source(CH2);
    RunSweep(CH2, 2);
    EXPECT_EQ(Source(CH2), t);
}

struct ModeCase {
    WORK_MODE mode;
    bool srcTable;  // writes the source table
};
// Both mode loops run over this list. The height test uses just the mode, while the source table
// test also needs srcTable to pick its expectation.
const ModeCase kModes[] = {
    {WORK_AM, true},    {WORK_FM, true},     {WORK_PM, true},    {WORK_FSK, true},
    {WORK_ASK, true},   {WORK_PWM, true},    {WORK_PSK, true},   {WORK_BPSK, true},
    {WORK_QPSK, false}, {WORK_OSK, false},   {WORK_QAM, false},  {WORK_SUM, true},
};

TEST_F(ModWaveTest, EveryPreviewFitsThePictureHeight) {
    for (int bits : {0, 4, 12}) {  // neither panel, the counter only, both
        HWinfo.ChOnBits = 3 | bits;
        // The picture shrinks from 122 to 90 only when both panel bits are set, ChOnBits = 15.
        // With the counter bit alone it keeps the full height.
        const short H = bits == 12 ? 90 : 122;
        for (const ModeCase& c : kModes) {
            for (int wave = 0; wave <= 6; ++wave) {
                for (double ratio : {0.01, 0.3, 2.0, 10.0, 100.0}) {
                    *CSysParam::ModWave(CH1) = MOD_WAVE_TYPE(wave);
                    // ratio is carrier over modulation frequency, so the list runs from ModFre
                    // 100000 at 0.01, much faster than the carrier, down to 10 at 100.
                    ChRecord(CH1).ModFre = 1000 / ratio;
                    RunMode(CH1, c.mode);
                    for (short v : OutPreview(CH1)) ASSERT_TRUE(v >= 0 && v <= H) << c.mode << " " << wave << " " << ratio << " O " << v;
                    for (short v : SourcePreview(CH1))
                        ASSERT_TRUE(v >= 0 && v <= H) << c.mode << " " << wave << " " << ratio << " S " << v;
                }
            }
        }
        for (int type : {0, 1}) {
            // The stops lie on both sides of the start of 1000, close to it and far away, and 1e6
            // is also beyond the limit of 40 times the start.
            for (double stop : {10.0, 900.0, 1100.0, 1e6}) {
                ChRecord(CH1).SweepStopFre = stop;
                RunSweep(CH1, type);
                for (short v : OutPreview(CH1)) ASSERT_TRUE(v >= 0 && v <= H) << type << " " << stop;
                for (short v : SourcePreview(CH1)) ASSERT_TRUE(v >= 0 && v <= H) << type << " " << stop;
            }
        }
    }
}

TEST_F(ModWaveTest, ModesWriteTheSourceTableOrLeaveIt) {
    for (const ModeCase& c : kModes) {
        short* src = CWaveGreate::GetWaveMem(CH2) + WM_SOURCE;
        // 1234 marks each point. A mode that leaves the table alone must keep all 2048 marks,
        // while the others must replace at least the checked end points.
        for (int i = 0; i < SOURCE_POINTS; ++i) src[i] = 1234;
        *CSysParam::ModWave(CH2) = MODWAVE_RAMP_UP;
        RunMode(CH2, c.mode);
        const std::vector<short> t = Source(CH2);
        if (!c.srcTable) {
            EXPECT_EQ(std::count(t.begin(), t.end(), 1234), SOURCE_POINTS) << c.mode;
        } else if (c.mode == WORK_FSK || c.mode == WORK_ASK || c.mode == WORK_PSK || c.mode == WORK_BPSK) {
            // The chosen wave is the rising ramp, yet these four modes write a square: high at the
            // first point and low at the last.
            EXPECT_EQ(t[0], 8191) << c.mode;  // keyed by the square
            EXPECT_EQ(t[2047], -8191) << c.mode;
        } else {
            EXPECT_EQ(t[0], -8191) << c.mode;
            EXPECT_EQ(t[2047], 8183) << c.mode;
        }
    }
    // OSK and QAM play a sine, PWM a square of the channel's duty
    RunMode(CH2, WORK_OSK);
    EXPECT_EQ(Area(CH2, WM_BASE, WAVE_POINTS), std::vector<short>(sintable, sintable + WAVE_POINTS));
    RunMode(CH2, WORK_PWM);
    EXPECT_EQ(Area(CH2, WM_BASE, WAVE_POINTS)[100], 13652);
    EXPECT_EQ(Area(CH2, WM_BASE, WAVE_POINTS)[9000], -13652);
}

TEST_F(ModWaveTest, AmDepthScalesTheSourcePreview) {
    *CSysParam::ModWave(CH1) = MODWAVE_SINE;
    RunMode(CH1, WORK_AM);
    std::vector<short> s = SourcePreview(CH1);
    // At depth 100 the source preview uses the upper half of the picture: its trough sits on the
    // middle line, 122 / 2 = 61, which stands for an output amplitude of zero.
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), 61);
    EXPECT_NEAR(*std::max_element(s.begin(), s.end()), 122, 1);
    ChRecord(CH1).AmDepth = 0;
    RunMode(CH1, WORK_AM);
    s = SourcePreview(CH1);
    EXPECT_EQ(std::count(s.begin(), s.end(), 122), PREVIEW_POINTS);  // flat at the top
}

// Rising crossings of the middle line over the cyclic preview.
int Periods(const std::vector<short>& o, short mid) {
    // The index wraps, so a crossing between point 255 and point 0 is counted too. A carrier that
    // starts on the middle line has one there, and without the wrap the count would be 3 instead
    // of 4.
    int n = 0;
    for (int i = 0; i < PREVIEW_POINTS; ++i) n += o[i] < mid && o[(i + 1) % PREVIEW_POINTS] >= mid;
    return n;
}

TEST_F(ModWaveTest, AmShowsFourCarrierPeriodsOrOneModulationPeriod) {
    *CSysParam::ModWave(CH1) = MODWAVE_SINE;
    ChRecord(CH1).AmDepth = 0;  // a flat envelope: the carrier alone
    ChRecord(CH1).ModFre = 500;  // q = 2
    RunMode(CH1, WORK_AM);
    EXPECT_EQ(Periods(OutPreview(CH1), 61), 4);
    ChRecord(CH1).ModFre = 250;  // q = 4: one modulation period of four carrier periods
    RunMode(CH1, WORK_AM);
    EXPECT_EQ(Periods(OutPreview(CH1), 61), 4);
    // q = 10 at full depth: the envelope is the whole source period, its
    // trough (the source minimum at point 192) pinning the output to the middle
    ChRecord(CH1).AmDepth = 100;
    ChRecord(CH1).ModFre = 100;
    RunMode(CH1, WORK_AM);
    const std::vector<short> o = OutPreview(CH1);
    EXPECT_EQ(o[192], 61);
    // With ten carrier periods in 256 points, point 64 lies at 2.5 periods, a zero crossing.
    // Points 62 and 63 are added for that reason: near the envelope's crest they are about 29 and
    // 15 away from the middle.
    EXPECT_GT(std::abs(o[62] - 61) + std::abs(o[63] - 61) + std::abs(o[64] - 61), 30);
}

TEST_F(ModWaveTest, OskSourceClampsLongTimesBeforeConverting) {
    // 1e5 s * 1e4 Hz is 1e9 periods, and times 256 points that is far above the range of an int.
    // The clamped edge is 128 points long, so the trapezoid becomes a triangle: 122 * 64 / 128 =
    // 61 at point 64.
    ChRecord(CH1).OskTime = 1e5;  // the defaults: 1e5 s at 1e4 Hz
    ChRecord(CH1).ModFre = 1e4;
    CWaveGreate::GreateModSrcOSK(CH1);
    std::vector<short> s = SourcePreview(CH1);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[64], 61);
    EXPECT_EQ(s[128], 122);
    EXPECT_EQ(s[192], 61);
    EXPECT_EQ(s[255], 1);
    // a short time: a steep trapezoid
    ChRecord(CH1).OskTime = 1e-9;
    CWaveGreate::GreateModSrcOSK(CH1);
    s = SourcePreview(CH1);
    // The edges are centred on the quarter points 64 and 192. The shortest one takes a single
    // step, so the top runs from point 65 to 191.
    EXPECT_EQ(s[64], 0);
    EXPECT_EQ(s[65], 122);
    EXPECT_EQ(s[191], 122);
    EXPECT_EQ(s[192], 0);
}

TEST_F(ModWaveTest, FmWithAFlatSourceShowsTheCarrier) {
    short* mem = CWaveGreate::GetWaveMem(CH1);
    // Equal values give a source whose maximum minus minimum is 0, the case where scaling by the
    // span would divide by zero.
    for (int i = 0; i < SOURCE_POINTS; ++i) mem[WM_MOD_ARB + i] = 100;
    *CSysParam::ModWave(CH1) = MODWAVE_ARB;
    RunMode(CH1, WORK_FM);
    const std::vector<short> o = OutPreview(CH1);
    const auto [lo, hi] = std::minmax_element(o.begin(), o.end());
    EXPECT_GT(*hi - *lo, 100);  // a whole carrier wave, not one stuck value
    EXPECT_LE(*hi, 122);
    EXPECT_GE(*lo, 0);
}

TEST_F(ModWaveTest, KeyedModesFollowThePolarity) {
    // FSK with the hop at the carrier keys nothing visible
    ChRecord(CH1).FskHopFre = 1000;
    RunMode(CH1, WORK_FSK);
    const std::vector<short> same = OutPreview(CH1);
    ChRecord(CH1).FskHopFre = 2000;
    RunMode(CH1, WORK_FSK);
    const std::vector<short> positive = OutPreview(CH1);
    // FSK follows AskPolarity as well. Only this field differs from the run before, so any change
    // in the picture comes from the polarity.
    ChRecord(CH1).AskPolarity = 1;
    RunMode(CH1, WORK_FSK);
    const std::vector<short> negative = OutPreview(CH1);
    // the first half of the source is the square's top: positive polarity
    // keys the hop in the second half, negative in the first
    EXPECT_EQ(std::vector<short>(positive.begin(), positive.begin() + 129),
              std::vector<short>(same.begin(), same.begin() + 129));
    EXPECT_NE(std::vector<short>(negative.begin(), negative.begin() + 128),
              std::vector<short>(same.begin(), same.begin() + 128));
    EXPECT_NE(positive, same);
}

TEST_F(ModWaveTest, EntryRoutesByTheGroupOnTop) {
    // base-wave group on top: only the base preview, scaled to the picture
    short* src = CWaveGreate::GetWaveMem(CH1) + WM_SOURCE;
    for (int i = 0; i < SOURCE_POINTS; ++i) src[i] = 7;
    // The work mode is AM on purpose: with a base-wave group on top, the top group decides and not
    // the mode, so the marks of 7 must survive.
    CSysParam::SetWorkMode(CH1, WORK_AM);
    Top(CH1, SLOT_SINE, &base_[CH1]);
    CWaveGreate::GreateWave(&base_[CH1]);
    EXPECT_EQ(Source(CH1), std::vector<short>(SOURCE_POINTS, 7));
    const std::vector<short> b = Area(CH1, WM_BASE_PREVIEW, PREVIEW_POINTS);
    EXPECT_NEAR(*std::min_element(b.begin(), b.end()), 0, 1);
    EXPECT_NEAR(*std::max_element(b.begin(), b.end()), 122, 1);
    // the mode group on top builds its source
    RunMode(CH1, WORK_AM);
    EXPECT_EQ(Source(CH1)[256], 5791);
    // channels other than the analog ones change nothing
    Group counter(CH_COUNTER);
    CWaveGreate::GreateWave(&counter);
    CWaveGreate::GreateWave(nullptr);
}

}  // namespace

/*
 * Tests the limits, range codes and calibration curves that CChCharacter computes for an output
 * channel. Building an object probes the device nodes and fills the global Bandwidth, which the
 * static frequency lookup then reads. Load and amplitude limits come from the channel record in
 * the global HWinfo at call time, so tests change the record between calls on one object. Range
 * and calibration tables belong to the object: points go in through a pointer to a curve, are
 * sorted, and come out as a table of 16-bit factors.
 */
#include "core/cal/CChCharacter.h"

#include "core/record/ChRecord.h"
#include "testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Gives the tests a known channel state: load 1000, where the load gain is 1, and amplitude limits
// present but switched off. Expected voltages therefore hold undivided unless a test changes the
// record itself.
class ChCharacterTest : public ::testing::Test {
protected:
    // HWinfo is a global that the tests write to through ChRecord, so it is copied first and put
    // back in TearDown; otherwise a load of 50 would leak into the next test.
    void SetUp() override {
        saved_ = HWinfo;
        for (HWinfoParam& r : HWinfo.Ch) {
            r.Load = 1000;
            r.AmpLimitOn = 0;
            r.AmpLimitHigh = 5.0;
            r.AmpLimitLow = -5.0;
        }
    }
    void TearDown() override { HWinfo = saved_; }

    TempRoot root_;
    HWinfoRecord saved_;
};

// One set of device nodes and the model expected from it. An empty node list stands for no node at
// all. Frequencies are in Hz, edge times in seconds.
struct ModelCase {
    std::vector<const char*> nodes;
    const char* path;
    const char* tag;
    double sine, square, pulse, ramp, harmonic, arb, minEdge;
};

TEST_F(ChCharacterTest, ModelFromFirstExistingNode) {
    // The last rows fix the probing order when two nodes exist: DDS200M wins over DDS160M,
    // usbtmc80 over DDS200M, and DDS80M over usbtmc80. Both spellings of a model share one tag,
    // but DevPath keeps the node that was found. With no node the path is /dev/DDS, with the same
    // limits as the 160M model.
    const ModelCase cases[] = {
        {{"/dev/DDS80M"}, "/dev/DDS80M", "DDS80M", 80e6, 30e6, 30e6, 2e6, 40e6, 20e6, 7e-9},
        {{"/dev/usbtmc80"}, "/dev/usbtmc80", "DDS80M", 80e6, 30e6, 30e6, 2e6, 40e6, 20e6, 7e-9},
        {{"/dev/DDS100M"}, "/dev/DDS100M", "DDS100M", 100e6, 35e6, 35e6, 3e6, 50e6, 25e6, 7e-9},
        {{"/dev/usbtmc120"}, "/dev/usbtmc120", "DDS120M", 120e6, 40e6, 40e6, 3e6, 60e6, 30e6, 6e-9},
        {{"/dev/DDS200M"}, "/dev/DDS200M", "DDS200M", 200e6, 60e6, 60e6, 5e6, 100e6, 50e6, 4.2e-9},
        {{"/dev/usbtmc160"}, "/dev/usbtmc160", "DDS160M", 160e6, 50e6, 50e6, 4e6, 80e6, 40e6, 4.2e-9},
        {{}, "/dev/DDS", "DDS", 160e6, 50e6, 50e6, 4e6, 80e6, 40e6, 4.2e-9},
        {{"/dev/DDS160M", "/dev/DDS200M"}, "/dev/DDS200M", "DDS200M", 200e6, 60e6, 60e6, 5e6, 100e6, 50e6, 4.2e-9},
        {{"/dev/DDS200M", "/dev/usbtmc80"}, "/dev/usbtmc80", "DDS80M", 80e6, 30e6, 30e6, 2e6, 40e6, 20e6, 7e-9},
        {{"/dev/DDS80M", "/dev/usbtmc80"}, "/dev/DDS80M", "DDS80M", 80e6, 30e6, 30e6, 2e6, 40e6, 20e6, 7e-9},
    };
    for (const ModelCase& c : cases) {
        // A fresh root for each case, so that nodes of the previous case cannot win the probe.
        TempRoot root;
        for (const char* n : c.nodes) root.write(n, QByteArray());
        // The nodes must exist before this line: Bandwidth is checked right after construction,
        // with no other call in between.
        CChCharacter character(CH1);
        const _HardwareBandwidth& b = Bandwidth;
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(b.DevPath, c.path);
        EXPECT_STREQ(b.Tag, c.tag);
        EXPECT_DOUBLE_EQ(b.MaxSineFre, c.sine);
        EXPECT_DOUBLE_EQ(b.MaxSquareFre, c.square);
        EXPECT_DOUBLE_EQ(b.MaxPulseFre, c.pulse);
        EXPECT_DOUBLE_EQ(b.MaxRampFre, c.ramp);
        EXPECT_DOUBLE_EQ(b.MaxHarmonicFre, c.harmonic);
        EXPECT_DOUBLE_EQ(b.MaxArbFre, c.arb);
        EXPECT_DOUBLE_EQ(b.MinEdgeTime, c.minEdge);
        EXPECT_DOUBLE_EQ(b.MaxEdgeTime, 10.0);
    }
}

TEST_F(ChCharacterTest, FrequencyScopeByWave) {
    root_.write("/dev/DDS120M", QByteArray());
    CChCharacter character(CH1);
    // The maxima are those of the 120M model. Types 5 and 8 have no range of their own: their
    // maximum equals the minimum of 1e-6.
    const struct { int type; double max; } cases[] = {
        {0, 120e6}, {1, 40e6}, {3, 3e6}, {4, 40e6}, {6, 30e6}, {7, 60e6}, {5, 1e-6}, {8, 1e-6}};
    for (const auto& c : cases) {
        double min = -1, max = -1;
        CChCharacter::GetBWFreScope(c.type, min, max);
        EXPECT_DOUBLE_EQ(min, 1e-6) << c.type;
        EXPECT_DOUBLE_EQ(max, c.max) << c.type;
    }
    // Type 2 leaves both outputs as they were, which the impossible start value -1 makes visible.
    // A caller has to initialise them.
    double min = -1, max = -1;
    CChCharacter::GetBWFreScope(2, min, max);
    EXPECT_EQ(min, -1);
    EXPECT_EQ(max, -1);
}

TEST_F(ChCharacterTest, LoadGain) {
    // Below 1000 the gain is that of a divider with 50 ohm in series, R / (R + 50): 50 gives 50 /
    // 100 = 0.5 and 999 gives 999 / 1049. From 1000 up the load counts as open and the gain jumps
    // to exactly 1.
    const struct { double R, gain; } cases[] = {
        {50, 0.5}, {999, 999.0 / 1049}, {1000, 1.0}, {5000, 1.0}, {1, 1.0 / 51},
        // no load below 1 ohm exists: it must not divide by zero or go negative
        {0, 1.0 / 51}, {-50, 1.0 / 51}, {-1e9, 1.0 / 51}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(CChCharacter::GetLoadGain(c.R), c.gain) << c.R;

    CChCharacter ch2(CH2);
    // The load is set after the object was built, so the gain has to be read from the record on
    // demand and not kept from construction. CH1 stays at 1000 and shows that the channels are
    // independent.
    ChRecord(CH2).Load = 50;
    EXPECT_DOUBLE_EQ(ch2.GetLoadGain(), 0.5);
    EXPECT_DOUBLE_EQ(CChCharacter::GetLoadRate(CH2), 0.5);
    EXPECT_DOUBLE_EQ(CChCharacter::GetLoadRate(CH1), 1.0);
}

TEST_F(ChCharacterTest, SetLoadStaysInTheRecordRange) {
    CChCharacter c(CH1);
    // The record holds whole ohms from 1 to 1000: fractions are cut, not rounded (75.9 gives 75),
    // and values outside are clamped to the nearer end.
    const struct { double in; int stored; } cases[] = {
        {75.9, 75}, {50, 50}, {1000, 1000}, {1e12, 1000}, {0, 1}, {-3, 1}};
    for (const auto& k : cases) {
        c.SetLoad(k.in);
        EXPECT_EQ(ChRecord(CH1).Load, k.stored) << k.in;
        EXPECT_DOUBLE_EQ(c.GetLoad(), k.stored);
    }
    // NaN compares false with both ends of the range, so a plain pair of comparisons would let it
    // through to the integer conversion. It has to end up as the minimum.
    c.SetLoad(std::nan(""));
    EXPECT_EQ(ChRecord(CH1).Load, 1);
}

TEST_F(ChCharacterTest, MaxAmplitudeAgainstFrequency) {
    CChCharacter c(CH1);
    // Results are peak volts, half of the peak-to-peak value. The upper frequency of a row still
    // belongs to it: 2 MHz gives the same 10 V as 1 MHz. The limits of +5 and -5 in the record
    // have no effect while AmpLimitOn is 0.
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(1e6), 10.0);
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(2e6), 10.0);
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(50e6), 5.0);
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(100e6), 2.5);
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(150e6), 1.0);
    // The load gain scales the table value: 10 V x 0.5 = 5 V.
    ChRecord(CH1).Load = 50;
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(1e6), 5.0);
    ChRecord(CH1).Load = 1000;
    ChRecord(CH1).AmpLimitOn = 1;
    ChRecord(CH1).AmpLimitHigh = 1.0;
    ChRecord(CH1).AmpLimitLow = -1.0;
    // With the limits on, the smaller of table and limit applies. The limit amplitude is half the
    // distance between high and low, here (1 - -1) / 2 = 1.
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(1e6), 1.0);
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(150e6), 1.0);
    // An asymmetric window gives amplitude (3 + 1) / 2 = 2 and centre (3 - 1) / 2 = 1. At 100 MHz
    // the table would allow 2.5, so the limit of 2 decides.
    ChRecord(CH1).AmpLimitHigh = 3.0;
    EXPECT_DOUBLE_EQ(c.GetLimitAmp(), 2.0);
    EXPECT_DOUBLE_EQ(c.GetLimitOffset(), 1.0);
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(100e6), 2.0);
}

// A model-limits file may lower the first row and MAX_VPP; the tables follow.
TEST_F(ChCharacterTest, TablesFollowNewLimits) {
    CChCharacter c(CH1);
    // The first row now ends at 1 MHz with 16 / 2 = 8 V. A frequency of 1.5 MHz, which the first
    // row covered before, therefore falls into the next row and gets its 10 V.
    c.InitAmpFreTab(1e6, 16.0);
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(0.5e6), 8.0);
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(1.5e6), 10.0);  // row 1 is fixed
    c.InitAmpSWMap(16.0);
    // Only the last three offset bounds are half of the new 16 Vpp. As 9 V then exceeds the
    // largest bound of 8 V, the lookup ends at code 0.
    const double offsets[] = {0.08, 0.2, 2.0, 8.0, 8.0, 8.0};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(c.GetAmpATTMap(i)->offset, offsets[i]) << i;
    EXPECT_EQ(c.GetDCMapSW(1e3, 9.0), 0);
    // A channel built afterwards starts from the built-in limits again.
    CChCharacter other(CH2);
    EXPECT_DOUBLE_EQ(other.GetMaxAmpAtFreq(0.5e6), 10.0);
    EXPECT_DOUBLE_EQ(c.GetMaxAmpAtFreq(0.5e6), 8.0);  // each object keeps its copy
}

TEST_F(ChCharacterTest, AttenuatorRangeForAmplitudeAndOffset) {
    CChCharacter c(CH1);
    // The smallest range whose bound is not exceeded is chosen: 0.008 still gives 27, 0.009 gives
    // 26. The amplitude is first divided by the load gain, so at 50 ohm 0.005 counts as 0.01 and
    // needs 26. Amplitudes above the last bound and a load of 0 both give code 0.
    const struct { int load; double amp; int code; } ac[] = {
        {1000, 0.005, 27}, {1000, 0.008, 27}, {1000, 0.009, 26}, {1000, 0.04, 26},
        {1000, 0.1, 25},   {1000, 0.2, 25},   {1000, 0.5, 24},   {1000, 1.0, 24},
        {1000, 3.0, 16},   {1000, 20.0, 0},   {1000, 30.0, 0},   {50, 0.1, 25},
        {50, 0.004, 27},   {50, 0.005, 26},   {50, 2.0, 16},     {0, 0.001, 0}};
    for (const auto& k : ac) {
        ChRecord(CH1).Load = k.load;
        EXPECT_EQ(c.GetACMapSW(1e3, k.amp), k.code) << k.load << " ohm, " << k.amp << " Vpp";
    }
    // The same search by offset, against its own bounds. At 50 ohm 1.5 V counts as 3 V and moves
    // from code 25 to 24. A load that is not positive gives code 0 even for offset 0.
    const struct { int load; double offset; int code; } dc[] = {
        {1000, 0.0, 27}, {1000, 0.05, 27}, {1000, 0.1, 26}, {1000, 1.5, 25},
        {1000, 5.0, 24}, {1000, 10.0, 24}, {1000, 11.0, 0}, {50, 1.5, 24}, {-5, 0.0, 0}};
    for (const auto& k : dc) {
        ChRecord(CH1).Load = k.load;
        EXPECT_EQ(c.GetDCMapSW(1e3, k.offset), k.code) << k.load << " ohm, " << k.offset << " V";
    }
}

TEST_F(ChCharacterTest, RangeLookupsAndGains) {
    CChCharacter c(CH1);
    // Rows are in table order, smallest range first. The AC gain is the product of the divider
    // stages, 1/5 x 1/25 x 1/5 = 0.0016 for code 27. Down to code 24 the DC gain is six times the
    // amplitude bound (6 x 0.2 = 1.2 for code 25), after that it stays at 6.
    const struct { unsigned char code; double bound, ac, dc; } cases[] = {
        {27, 0.008, 1.0 / 5 / 25 / 5, 0.048}, {26, 0.04, 1.0 / 25 / 5, 0.24},
        {25, 0.2, 1.0 / 5 / 5, 1.2},           {24, 1.0, 1.0 / 5, 6.0},
        {16, 5.0, 1.0, 6.0},                  {0, 25.0, 1.0, 6.0}};
    for (int i = 0; i < 6; ++i) {
        const auto& k = cases[i];
        ASSERT_NE(c.GetAmpATTMap(i), nullptr);
        EXPECT_EQ(c.GetAmpATTMap(i)->code, k.code);
        // Compares pointers, not contents: lookup by code and by index must reach the same entry,
        // so that calibration stored through one is seen through the other.
        EXPECT_EQ(c.GetATTtoAmpMap(k.code), c.GetAmpATTMap(i));
        EXPECT_DOUBLE_EQ(c.GetMapAmp(k.code), k.bound);
        EXPECT_DOUBLE_EQ(CChCharacter::GetACGain(k.code), k.ac) << int(k.code);
        EXPECT_DOUBLE_EQ(CChCharacter::GetDCGain(k.code), k.dc) << int(k.code);
    }
    // An index outside 0 to 5 or an unknown code gives null, which callers have to check for.
    // GetMapAmp has no null to return and falls back to MAX_VPP times the load gain.
    EXPECT_EQ(c.GetAmpATTMap(-1), nullptr);
    EXPECT_EQ(c.GetAmpATTMap(6), nullptr);
    EXPECT_EQ(c.GetATTtoAmpMap(99), nullptr);
    ChRecord(CH1).Load = 50;
    EXPECT_DOUBLE_EQ(c.GetMapAmp(99), MAX_VPP * 0.5);
    // The bound at the load: 0.2 x 0.5 = 0.1.
    EXPECT_DOUBLE_EQ(c.GetMapAmp(25), 0.1);
}

TEST_F(ChCharacterTest, DcCalibration) {
    CChCharacter c(CH1);
    EXPECT_DOUBLE_EQ(c.GetDcCalValue(25, 2.0), 2.0);
    c.SetDCCalValue(25, 1.1, 0.01);
    // The correction is a x value + 2 x b: 1.1 x 2 + 2 x 0.01 = 2.22.
    EXPECT_DOUBLE_EQ(c.GetDcCalValue(25, 2.0), 1.1 * 2.0 + 2 * 0.01);
    for (double a : {1.2, 0.8, 0.0, -1.0}) {
        // A valid correction is stored first, so the check can tell a reset to a = 1, b = 0 from a
        // refused call that keeps the old values. Gains of exactly 0.8 and 1.2 are already
        // outside.
        c.SetDCCalValue(25, 1.1, 0.01);
        c.SetDCCalValue(25, a, 0.01);  // the bounds are open: back to no correction
        EXPECT_DOUBLE_EQ(c.GetDcCalValue(25, 2.0), 2.0) << a;
    }
    // An unknown code stores nothing, and its lookup returns the value unchanged.
    c.SetDCCalValue(99, 1.1, 0.5);
    EXPECT_DOUBLE_EQ(c.GetDcCalValue(99, 3.0), 3.0);
    // A gain of 2 would be refused by SetDCCalValue, but the call for all ranges takes it: 2 x 1 +
    // 2 x 1 = 4.
    c.SetAllDCCalValue(2.0, 1.0);  // unchecked
    EXPECT_DOUBLE_EQ(c.GetDcCalValue(0, 1.0), 4.0);
}

TEST_F(ChCharacterTest, AcPointsAddReplaceAndRefuse) {
    QVector<ACFrePiont> list;
    CChCharacter::SetAddACCalValue(&list, 1.0000e6, 0.9);
    // Frequencies are compared after rounding to four significant digits. 1.00005e6 becomes
    // 1.000e6, the same as the first point, and so replaces its factor; 1.001e6 stays distinct and
    // is appended.
    CChCharacter::SetAddACCalValue(&list, 1.00005e6, 0.8);
    ASSERT_EQ(list.size(), 1);
    EXPECT_DOUBLE_EQ(list[0].factor, 0.8);
    CChCharacter::SetAddACCalValue(&list, 1.001e6, 0.7);
    ASSERT_EQ(list.size(), 2);
    CChCharacter::SetAddACCalValue(&list, 1.23456789e6, 0.7);
    ASSERT_EQ(list.size(), 3);
    EXPECT_DOUBLE_EQ(list[2].freq, 1.235e6);  // four significant digits
    // A frequency or factor that is zero or negative leaves the list as it is, and a null list is
    // ignored. Callers may thus pass on the result of a curve lookup that failed.
    for (double f : {0.0, -1e6}) CChCharacter::SetAddACCalValue(&list, f, 0.5);
    for (double k : {0.0, -0.5}) CChCharacter::SetAddACCalValue(&list, 5e6, k);
    EXPECT_EQ(list.size(), 3);
    CChCharacter::SetAddACCalValue(nullptr, 1e6, 0.5);
}

TEST_F(ChCharacterTest, CurvesByAmplitudeAndSort) {
    CChCharacter c(CH1);
    EXPECT_EQ(c.GetATTtoAmpForMap(99, 0.5), nullptr);
    // The lookup creates the curve when the range has none for this amplitude, and returns null
    // only when the code is unknown. Curves and points are added here in descending order, so the
    // later sort has work to do.
    QVector<ACFrePiont>* a = c.GetATTtoAmpForMap(24, 0.4);
    CChCharacter::SetAddACCalValue(a, 2e6, 0.7);
    CChCharacter::SetAddACCalValue(a, 1e6, 0.6);
    CChCharacter::SetAddACCalValue(c.GetATTtoAmpForMap(24, 0.2), 1e6, 0.8);
    // Fetches the 0.4 curve again rather than using the earlier pointer, as another curve has been
    // added to the range since. Finding both points shows that the lookup reuses an existing
    // curve.
    EXPECT_EQ(c.GetATTtoAmpForMap(24, 0.4)->size(), 2);
    c.SortACCalValue(24);
    const AmpSWMap* r = c.GetATTtoAmpMap(24);
    ASSERT_EQ(r->ac.size(), 2);
    EXPECT_DOUBLE_EQ(r->ac[0].amp, 0.2);
    EXPECT_DOUBLE_EQ(r->ac[1].amp, 0.4);
    EXPECT_DOUBLE_EQ(r->ac[1].points[0].freq, 1e6);
    EXPECT_DOUBLE_EQ(r->ac[1].points[1].freq, 2e6);
    c.ClearAcCalValue();
    EXPECT_TRUE(c.GetATTtoAmpMap(24)->ac.isEmpty());
}

// Entry i of the result belongs to frequency i x step. The buffer starts at 1, a value that no
// test expects, so an entry left unwritten shows up.
std::vector<unsigned short> Interpolate(const QVector<ACFrePiont>& p, int count, double step) {
    std::vector<unsigned short> out(count, 1);
    CChCharacter::LinearInterpolation(p, out.data(), count, step);
    return out;
}

TEST_F(ChCharacterTest, LinearInterpolationAtAndBetweenPoints) {
    // Without points the table is full scale, which means no correction. A single point makes it
    // flat, and there the product is cut: 0.5 x 65535 = 32767.5 gives 32767. With several points
    // it is rounded, so the same factor gives 32768 below.
    EXPECT_EQ(Interpolate({}, 3, 1.0), std::vector<unsigned short>(3, 0xFFFF));
    EXPECT_EQ(Interpolate({{1e6, 0.5}}, 3, 1e6), std::vector<unsigned short>(3, 32767));
    // Outside the measured span the nearest end point holds. Between points the factor is
    // interpolated: at 1.5 MHz it is 0.75, and 0.75 x 65535 = 49151.25 gives 49151.
    const QVector<ACFrePiont> p{{1e6, 0.5}, {2e6, 1.0}, {3e6, 0.25}};
    // x = 0, 0.5e6 (below), 1e6 (at), 1.5e6 (between), 2e6, 2.5e6, 3e6, 3.5e6 (above)
    const std::vector<unsigned short> want{32768, 32768, 32768, 49151, 65535, 40959, 16384, 16384};
    EXPECT_EQ(Interpolate(p, 8, 0.5e6), want);
}

// A factor above 1 or below 0 must clamp to the code range, never wrap.
TEST_F(ChCharacterTest, InterpolationClampsInsteadOfWrapping) {
    // 1.5 x 65535 is 98302, which would wrap to 32766 in 16 bits. The one-point and the
    // several-point path are checked separately.
    EXPECT_EQ(Interpolate({{1e6, 1.5}}, 2, 1e6), std::vector<unsigned short>(2, 0xFFFF));
    EXPECT_EQ(Interpolate({{1e6, 1.5}, {2e6, 2.0}}, 3, 1e6), std::vector<unsigned short>(3, 0xFFFF));
    EXPECT_EQ(Interpolate({{1e6, -0.5}, {2e6, -1.0}}, 3, 1e6), std::vector<unsigned short>(3, 0));
}

// Same idea as Interpolate, but through the object, which picks and blends curves from range code,
// amplitude and load.
std::vector<unsigned short> Fine(CChCharacter& c, unsigned char code, double amp, int count, double step) {
    std::vector<unsigned short> out(count, 1);
    c.GetAcFineforATT(code, amp, out.data(), count, step);
    return out;
}

// Calibration points (frequency, factor) of the curve of one range code at one amplitude.
void Measure(CChCharacter& c, unsigned char code, double amp, const std::vector<std::pair<double, double>>& points) {
    // The amplitude of a curve is in peak volts, while GetAcFineforATT takes Vpp. Points are left
    // in the order given, so callers sort the range afterwards.
    QVector<ACFrePiont>* curve = c.GetATTtoAmpForMap(code, amp);
    for (const auto& p : points) CChCharacter::SetAddACCalValue(curve, p.first, p.second);
}

TEST_F(ChCharacterTest, FineCurveWithoutCalibrationIsFlat) {
    CChCharacter c(CH1);
    // Unknown code, range without curves, and range 27, which relies on another range's curve:
    // each ends in full scale instead of an unwritten buffer.
    EXPECT_EQ(Fine(c, 99, 0.5, 4, 1e6), std::vector<unsigned short>(4, 0xFFFF));
    EXPECT_EQ(Fine(c, 24, 0.5, 4, 1e6), std::vector<unsigned short>(4, 0xFFFF));
    EXPECT_EQ(Fine(c, 27, 0.005, 4, 1e6), std::vector<unsigned short>(4, 0xFFFF));  // borrows, but has none
    CChCharacter::SetAddACCalValue(c.GetATTtoAmpForMap(24, 0.5), 1e6, 0.5);
    EXPECT_EQ(Fine(c, 24, 0.5, 4, 1e6), std::vector<unsigned short>(4, 32767));
}

TEST_F(ChCharacterTest, FineCurveBlendsBetweenAmplitudes) {
    CChCharacter c(CH1);
    Measure(c, 24, 0.2, {{1e6, 0.8}, {2e6, 0.9}});
    Measure(c, 24, 0.4, {{1e6, 0.6}, {2e6, 0.7}});
    c.SortACCalValue(24);
    // 0.6 Vpp is 0.3 V peak, half way between the curves of 0.2 and 0.4.
    const std::vector<unsigned short> mid = Fine(c, 24, 0.6, 5, 0.5e6);
    // Means of the two curves: 0.7 at 1 MHz and 0.8 at 2 MHz. At 1.5 MHz they stand at 0.85 and
    // 0.65, mean 0.75. Entries below 1 MHz hold the first value.
    const double want[] = {0.7, 0.7, 0.7, 0.75, 0.8};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(mid[i], want[i] * 65535, 2) << i;
    // at and beyond a measured amplitude the curve is that amplitude's
    const std::vector<unsigned short> atLow = Fine(c, 24, 0.4, 3, 1e6);
    EXPECT_NEAR(atLow[1], 0.8 * 65535, 1);
    const std::vector<unsigned short> top = Fine(c, 24, 1.0, 3, 1e6);
    EXPECT_NEAR(top[2], 0.7 * 65535, 1);
    // at 50 ohm the same output needs twice the amplitude at the DAC
    ChRecord(CH1).Load = 50;
    EXPECT_NEAR(Fine(c, 24, 0.3, 5, 0.5e6)[3], 0.75 * 65535, 2);
}

TEST_F(ChCharacterTest, FineCurveJoinsDisjointSpans) {
    CChCharacter c(CH1);
    Measure(c, 24, 0.2, {{3e6, 0.4}, {4e6, 0.5}});  // the upper span
    Measure(c, 24, 0.4, {{1e6, 0.8}, {2e6, 0.6}});  // the lower span
    c.SortACCalValue(24);
    // 0.1 Vpp lies below both curves, yet the table takes points from both, because neither covers
    // the whole span alone. The points are joined in order of frequency although the curve of the
    // lower amplitude holds the higher frequencies.
    const std::vector<unsigned short> out = Fine(c, 24, 0.1, 5, 1e6);
    const double want[] = {0.8, 0.8, 0.6, 0.4, 0.5};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[i], want[i] * 65535, 1) << i;
}

TEST_F(ChCharacterTest, FineCurveOfABorrowingRangeIsScaled) {
    CChCharacter c(CH1);
    // Range 27 takes the shape from the curve of range 25 and scales it to its own measured
    // factor: 0.6 x (0.3 / 0.6) = 0.3.
    CChCharacter::SetAddACCalValue(c.GetATTtoAmpForMap(27, 0.004), 1e6, 0.3);
    CChCharacter::SetAddACCalValue(c.GetATTtoAmpForMap(25, 0.1), 1e6, 0.6);
    const std::vector<unsigned short> out = Fine(c, 27, 0.004, 3, 1e6);
    for (unsigned short v : out) EXPECT_NEAR(v, 0.3 * 65535, 1);
}

}  // namespace

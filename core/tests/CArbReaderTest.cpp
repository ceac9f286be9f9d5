/*
 * Checks the wave reader from the head lines to the uploaded samples. The head tests parse images
 * in memory; the board tests write an image, load it, and compare the returned count, the
 * 16384-point and 2048-point tables and the samples the simulated FPGA received. The wave's range
 * is stretched to +-13652 in the carrier table and the DDR, and to +-8191 in the modulation table.
 * A refused image gives 0 and must leave the tables, the DDR and the Vrms ratio untouched.
 */
#include "core/synth/CArbReader.h"
#include "Param/menu/GlobalResample.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/WaveMemLayout.h"
#include "core/tests/ArbFixture.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"

#include <QBuffer>
#include <QFile>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// QBuffer needs a byte array it may modify, so the constant image is copied; the copy is declared
// first and so outlives the buffer.
bool Head(const QByteArray& bytes, ArbParam& p) {
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return CArbReader::LoadArbHead(b, p);
}

// DDR accesses of the log: the upload enable or a DDR block.
int DdrAccesses(const std::vector<SimFpga::Access>& log) {
    int n = 0;
    for (const SimFpga::Access& a : log)
        if (a.reg == FpgaReg::ArbUploadEnable || a.reg == FpgaReg::DdrData) ++n;
    return n;
}

}  // namespace

// Up to nine lines may stand between the [HEAD] line and the [DATA] line: the row with ten is
// refused, the row with nine is accepted. Unknown lines are skipped but count toward that limit.
TEST(ArbHead, KeysValuesAndCounts) {
    struct Case {
        std::vector<std::string> head;
        bool ok;
        // A sample rate overrides a given frequency: 1000000 / 1000 points = 1000, not 5. A period
        // gives its inverse, 1 / 0.002 = 500, unless a frequency is there too, which then wins.
        double vpp, frequency;
        // 8 points are too few and 9 are enough. 20000 is 312.5 blocks of 64 and is cut to 312 *
        // 64 = 19968, while 1000 stays as it is. 67108864 is the largest count accepted.
        int count;
    } cases[] = {
        {{"MVPP: 500", Data(9)}, true, 5, 0, 9},
        {{"  VPP:2.5 ", Data(1000)}, true, 2.5, 0, 1000},
        {{"FREQUENCY: 5", "SAMPLE RATE: 1000000", Data(1000)}, true, 0, 1000, 1000},
        {{"PERIOD:0.002", Data(100)}, true, 0, 500, 100},
        {{"PERIOD:0.002", "FREQUENCY:7", Data(100)}, true, 0, 7, 100},
        {{Data(8)}, false, 0, 0, 0},
        {{Data(20000)}, true, 0, 0, 19968},
        {{Data(16384)}, true, 0, 0, 16384},
        {{"MAX:32767", "MIN:-32768", Data(67108864)}, true, 0, 0, 67108864},
        {{"MAX:32767", "MIN:-32768", Data(67108865)}, false, 0, 0, 0},
        {{"some comment", "VPP:1", Data(9)}, true, 1, 0, 9},
        {{"VPP: nan", Data(9)}, false, 0, 0, 0},
        {{"OFFSET: inf", Data(9)}, false, 0, 0, 0},
        {{"PERIOD: 0", Data(9)}, false, 0, 0, 0},
        {{"[DATA]: 10.5"}, false, 0, 0, 0},
        {{"[DATA]: ten"}, false, 0, 0, 0},
        {{"VPP:1", "OFFSET:0"}, false, 0, 0, 0},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", Data(9)}, false, 0, 0, 0},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", Data(9)}, true, 0, 0, 9},
        {{Data(2000000)}, false, 0, 0, 0},
        {{"MAX:32767", Data(2000000)}, false, 0, 0, 0},
        {{"MAX:32767.5", "MIN:-32768", Data(2000000)}, false, 0, 0, 0},
        {{"MAX:40000", "MIN:-32768", Data(2000000)}, false, 0, 0, 0},
        {{"MAX:32767", "MIN:-32768", Data(2000000)}, true, 0, 0, 2000000},
    };
    for (const Case& c : cases) {
        ArbParam p;
        std::string name;
        for (const std::string& l : c.head) name += l + " | ";
        // The images carry no samples, so a head is judged by its lines alone; whether the data is
        // complete is found out later.
        ASSERT_EQ(Head(Bsv(c.head, {}), p), c.ok) << name;
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(p.Vpp, c.vpp) << name;
        EXPECT_DOUBLE_EQ(p.frequency, c.frequency) << name;
        EXPECT_EQ(p.count, c.count) << name;
        // Above 1048576 points the wave takes more than one frame, so its range must come from the
        // MAX and MIN lines. Both are then required, as whole numbers that fit a 16-bit sample.
        EXPECT_EQ(p.fileScale, c.count > 1048576) << name;
    }
    ArbParam p;
    EXPECT_FALSE(Head("no head\r\n[DATA]:9\r\n", p));
    // The mark may stand anywhere in the first line, here after an x.
    EXPECT_TRUE(Head("x[HEAD]:y\r\nZIP:1\r\n[DATA]:9\r\n", p));
    EXPECT_TRUE(p.packed);
    // Without a MAX line the maximum stays at 524288, a value no 16-bit sample can reach.
    EXPECT_DOUBLE_EQ(p.maximum, 524288.0);
}

// 1000 is not a multiple of 64, but 8 * 1000 = 8000 = 125 * 64 is, so the wave is sent eight times
// to end on a block boundary.
TEST_F(ArbTest, ThousandPointsScaledInterpolatedAndSentEightTimes) {
    ArbParam p;
    const std::vector<short> wave = Ramp(1000, -100, 300);
    ASSERT_EQ(Load(Bsv({"VPP:2", Data(1000)}, wave), t16k_.data(), t2k_.data(), p), 1000);
    EXPECT_EQ(t16k_.front(), -13652);
    EXPECT_EQ(t16k_.back(), 13652);
    // Stretching 1000 rising points to 16384 must not make the table step back anywhere.
    for (size_t i = 1; i < t16k_.size(); ++i) ASSERT_LE(t16k_[i - 1], t16k_[i]) << i;
    const std::vector<short> ddr = Ddr();
    ASSERT_EQ(ddr.size(), 8000u);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(ddr[size_t(r) * 1000], -13652);
        EXPECT_EQ(ddr[size_t(r) * 1000 + 999], 13652);
    }
    EXPECT_EQ(*std::max_element(t2k_.begin(), t2k_.end()), 8191);
    EXPECT_EQ(*std::min_element(t2k_.begin(), t2k_.end()), -8191);
    EXPECT_DOUBLE_EQ(p.Vpp, 2);
    EXPECT_NE(CUnit::ArbVrmsRate[1], 0.5) << "the upload measured the wave";
    EXPECT_EQ(board_.sim().Peek(1, FpgaReg::WaveOutEn), 0u);
    EXPECT_EQ(board_.sim().Peek(1, FpgaReg::ArbUploadEnable), 0u);

    // Starts the simulated FPGA afresh so that Ddr() returns the second upload alone.
    board_.sim().Reset();
    ASSERT_EQ(Load(Bsv({Data(1024)}, Ramp(1024, 0, 2000)), t16k_.data(), nullptr, p), 1024);
    EXPECT_EQ(Ddr().size(), 1024u) << "a whole number of 64-point blocks goes once";
}

TEST_F(ArbTest, PackedRepeatZeroGivesTwoHundredFiftySixSamples) {
    ArbParam p;
    // A repeat byte of 0 stands for 256, so two such records make the declared 512 samples: entry
    // 255 is the last of the first record, 256 the first of the second.
    const QByteArray bytes = Packed({"ZIP: 1", Data(512)}, {{100, 0}, {-100, 0}});
    ASSERT_EQ(Load(bytes, t16k_.data(), nullptr, p), 512);
    const std::vector<short> ddr = Ddr();
    ASSERT_EQ(ddr.size(), 512u);
    EXPECT_EQ(ddr[255], 13652);
    EXPECT_EQ(ddr[256], -13652);
    EXPECT_EQ(t16k_.front(), 13652);
    EXPECT_EQ(t16k_.back(), -13652);
}

TEST_F(ArbTest, TwoMillionPointsInTwoFramesWithOneRange) {
    std::vector<short> wave(2000000);
    // The first frame swings over the whole range and the second holds 16384. A range measured per
    // frame would stretch that to 13652; the file's range keeps it at half scale, 6826.
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = short(i < 1048576 ? (i % 2 ? 32767 : -32768) : 16384);
    wave.back() = -16384;
    ArbParam p;
    EXPECT_EQ(Load(Bsv({Data(2000000)}, wave), t16k_.data(), nullptr, p), 0) << "needs MAX and MIN";
    EXPECT_EQ(DdrAccesses(board_.sim().Log()), 0);

    ASSERT_EQ(Load(Bsv({"MAX:32767", "MIN:-32768", Data(2000000)}, wave), t16k_.data(), nullptr, p), 2000000);
    std::vector<long> blocks;
    for (const SimFpga::Access& a : board_.sim().Log())
        if (a.reg == FpgaReg::DdrData) blocks.push_back(a.count);
    // One full frame, then the rest: 2000000 - 1048576 = 951424.
    EXPECT_EQ(blocks, (std::vector<long>{1048576, 951424}));
    const std::vector<short> ddr = Ddr();
    ASSERT_EQ(ddr.size(), 2000000u);
    EXPECT_EQ(ddr[0], -13652);
    EXPECT_EQ(ddr[1], 13652);
    EXPECT_EQ(ddr[1500000], 6826) << "the second frame keeps the file's range";
    EXPECT_EQ(t16k_[16383], ddr.back()) << "the last entry is the last sample";
    EXPECT_EQ(t16k_[16383], -6826);
}

// The packed records read last both complete the first frame and hold the
// rest of the wave: the rest is loaded too.
TEST_F(ArbTest, PackedRecordsThatEndAFrameMayHoldTheRestOfTheWave) {
    // 4095 * 256 = 1048320 samples, then 5 * 64 = 320. The frame of 1048576 ends after the fourth
    // short record, which leaves 64 samples of the fifth for the next frame.
    std::vector<ArbRecord> records(4095, ArbRecord{1000, 0});
    for (int i = 0; i < 5; ++i) records.push_back({-2000, 64});
    ArbParam p;
    ASSERT_EQ(Load(Packed({"ZIP:1", "MAX:16000", "MIN:-16000", Data(1048640)}, records), t16k_.data(), nullptr, p),
              1048640);
    const std::vector<short> ddr = Ddr();
    ASSERT_EQ(ddr.size(), 1048640u);
    EXPECT_EQ(ddr.back(), ddr[1048320]) << "the last 320 samples are the last records'";
    EXPECT_NE(ddr.back(), ddr[0]);
}

TEST_F(ArbTest, ModulatingOnlyLoadTouchesNoDdr) {
    QByteArray bytes = Bsv({Data(3000)}, Ramp(3000, -5, 5000));
    // Marks the carrier table, so that a modulation load writing to it would be noticed.
    std::fill(SysParam[CH2].WaveMem + WM_ARB, SysParam[CH2].WaveMem + WM_ARB + 16384, short(3));
    EXPECT_EQ(CArbReader::SetArbToPFGA(bytes, CH2, false, false), 3000);
    EXPECT_EQ(DdrAccesses(board_.sim().Log()), 0);
    const short* mod = SysParam[CH2].WaveMem + WM_MOD_ARB;
    EXPECT_GE(*std::min_element(mod, mod + 2048), -8191);
    // The lowest entry may miss full scale by up to ten counts, while the highest must reach it
    // exactly.
    EXPECT_LT(*std::min_element(mod, mod + 2048), -8180);
    EXPECT_EQ(*std::max_element(mod, mod + 2048), 8191) << "held at full scale";
    EXPECT_EQ(SysParam[CH2].WaveMem[WM_ARB], 3) << "the carrier table is left alone";
    // A channel number outside the two channels is refused like a bad file, with 0.
    EXPECT_EQ(CArbReader::SetArbToPFGA(bytes, CH_Num(7), true, false), 0);
}

TEST_F(ArbTest, CarrierFromMemoryFillsTheArbitraryTableAndTheDdr) {
    QByteArray bytes = Bsv({Data(4096)}, Ramp(4096, -4095, 4095));
    EXPECT_EQ(CArbReader::SetArbToPFGA(bytes, CH2, true, false), 4096);
    EXPECT_EQ(SysParam[CH2].WaveMem[WM_ARB], -13652);
    EXPECT_EQ(SysParam[CH2].WaveMem[WM_ARB + 16383], 13652);
    EXPECT_EQ(Ddr().size(), 4096u);
}

// 100 plain points need 200 bytes, so one byte less fails. Packed records are added up by their
// repeats: 256 + 44 covers 300 points but not 301.
TEST_F(ArbTest, CheckArbWantsTheWholeData) {
    const struct {
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {Bsv({Data(100)}, Ramp(100, 0, 99)), true},
        {Bsv({Data(100)}, Ramp(100, 0, 99)).chopped(1), false},
        {Packed({"ZIP:1", Data(300)}, {{1, 0}, {2, 44}}), true},
        {Packed({"ZIP:1", Data(301)}, {{1, 0}, {2, 44}}), false},
        {"[HEAD]:\r\n", false},
    };
    for (const auto& c : cases) {
        board_.root.write("/media/mmcblk0p3/UserStorted/c.bsv", c.bytes);
        EXPECT_EQ(CArbReader::CheckArb(QFileInfo("/media/mmcblk0p3/UserStorted/c.bsv")), c.ok) << c.bytes.size();
        EXPECT_EQ(CArbReader::CheckArb(QFileInfo(board_.root.file("/media/mmcblk0p3/UserStorted/c.bsv"))), c.ok)
            << "a listed host path too";
    }
    EXPECT_FALSE(CArbReader::CheckArb(QFileInfo("/media/mmcblk0p3/UserStorted/missing.bsv")));
}

// A refused file changes nothing: tables, DDR, ratio.
TEST_F(ArbTest, BadFilesAreRefusedWholeAndTouchNothing) {
    std::vector<short> wave = Ramp(1000, -500, 500);
    // The range lines are present so that the count, one above the largest accepted, is what gets
    // this head refused.
    QByteArray hugeCount = Bsv({"MAX:1", "MIN:-1", Data(67108865)}, wave);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated unpacked", Bsv({Data(1000)}, wave).chopped(2)},
        {"truncated packed", Packed({"ZIP:1", Data(1000)}, {{1, 0}, {2, 0}, {3, 0}, {4, 231}})},
        {"partial last record", Packed({"ZIP:1", Data(1000)}, {{1, 0}, {2, 0}, {3, 0}, {4, 232}}).chopped(1)},
        {"too many points", hugeCount},
        {"VPP nan", Bsv({"VPP: nan", Data(1000)}, wave)},
        {"PERIOD 0", Bsv({"PERIOD: 0", Data(1000)}, wave)},
        {"DATA not whole", Bsv({"[DATA]: 1e3"}, wave)},
        {"no HEAD", QByteArray("VPP:1\r\n[DATA]:1000\r\n") + Bsv({}, wave).mid(14)},
        {"no DATA", Bsv({"VPP:1"}, wave)},
    };
    // In the packed rows 3 * 256 + 231 = 999 is one sample short, while 232 would complete the
    // 1000 but loses its repeat byte. The row without a head drops the 14 bytes of the [HEAD] line
    // that Bsv puts first.
    for (const auto& c : cases) {
        board_.sim().ClearLog();
        std::fill(t16k_.begin(), t16k_.end(), short(7));
        std::fill(t2k_.begin(), t2k_.end(), short(7));
        ArbParam p;
        EXPECT_EQ(Load(c.bytes, t16k_.data(), t2k_.data(), p), 0) << c.name;
        EXPECT_EQ(DdrAccesses(board_.sim().Log()), 0) << c.name;
        EXPECT_EQ(std::count(t16k_.begin(), t16k_.end(), 7), 16384) << c.name;
        EXPECT_EQ(std::count(t2k_.begin(), t2k_.end(), 7), 2048) << c.name;
        // Still the value SetUp stored; it is not renewed between rows because no refused file may
        // change it.
        EXPECT_DOUBLE_EQ(CUnit::ArbVrmsRate[1], 0.5) << c.name;
    }
}

TEST_F(ArbTest, ResamplersStayInsideTheirSources) {
    std::vector<short> src = Ramp(9, 0, 8), dst(16384);
    // The last of the 16384 output points must land on the ninth source point and not read beyond
    // it.
    GlobalMethod::SampleLine<short>(dst.data(), 16384, src.data(), 9);
    EXPECT_EQ(dst.front(), 0);
    EXPECT_EQ(dst.back(), 8);
    std::vector<short> frame(1048576, 5), out(2048, 0);
    int cursor = 0;
    GlobalMethod::SampleMultiple<short>(out.data(), cursor, 2048, frame.data(), 0, 1048576, 2000000, 1048576);
    // 1048576 of 2000000 source points cover 1073.7 of the 2048 output points, so entries 0 to
    // 1073 are filled and the cursor waits at 1074 for the next frame.
    EXPECT_EQ(cursor, 1074) << "stops at the first point of the next frame";
}

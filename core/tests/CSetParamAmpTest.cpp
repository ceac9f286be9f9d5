// The amplitude path on the simulated FPGA pair: attenuator code, output
// path, inversion, multiplier, DAC full scale, offset DAC codes and the
// fine-amplitude table, with the muted range change on the virtual clock.
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using Access = SimFpga::Access;

// Fixture for the amplitude path: calls go to the static CSetParam, and the tests read back what
// reached the simulated chips. CSetParam and HWinfo keep their state between tests, so both are
// reset on the way in and on the way out.
class AmpPath : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = HWinfo;
        for (HWinfoParam& r : HWinfo.Ch) {
            r.Load = 1000;
            r.Invert = 0;
            r.WorkMode = WORK_CONTINUOUS;
        }
        HWinfo.ChOnBits = 1;  // CH1 on, CH2 off
        SysParam.Init();
        // 0xFF is none of the codes expected here, so the first amplitude call of a test counts as
        // a range change whatever ran before.
        CSetParam::ATT[0] = CSetParam::ATT[1] = 0xFF;
        CSetParam::isDcCal = CSetParam::isAcCal = false;
        board_.Open();
    }
    void TearDown() override {
        CSetParam::ATT[0] = CSetParam::ATT[1] = 0xFF;
        CSetParam::isDcCal = CSetParam::isAcCal = false;
        HWinfo = saved_;
    }
    static SimFpga& sim() { return SimBoard::sim(); }
    static uint64_t Reg(CH_Num ch, unsigned reg) { return sim().Peek(ch, reg); }
    // Coarse and fine offset sit on opposite halves of the dual DAC in the two channels: coarse is
    // output 1 for CH1 and output 0 for CH2.
    static int Coarse(CH_Num ch) { return sim().Ad5627(ch, SimFpga::OffsetDac, ch == CH1 ? 1 : 0); }
    static int Fine(CH_Num ch) { return sim().Ad5627(ch, SimFpga::OffsetDac, ch == CH1 ? 0 : 1); }
    static std::vector<uint16_t> FineTable(CH_Num ch) { return sim().Block(ch, FpgaReg::FineAmpData, 0); }
    static CChCharacter& Ch(CH_Num ch) { return *CSysParam::Character(ch); }

    // Declared before the board, so it is built first and destroyed last: the board lives entirely
    // on virtual time and the waits take no real time.
    Clock::ScopedVirtual clock_;
    SimBoard board_;
    HWinfoRecord saved_;
};

TEST_F(AmpPath, AmplitudeAndOffsetAtHighImpedance) {
    struct Case {
        double amp, offset;
        int code, path, inversion, multiplier, coarse, fine;
    };
    // The multiplier is amplitude / range bound x 65535, cut: 0.1 / 0.2 gives 32767 and 20 / 25
    // gives 52428. Amplitude 0 still writes 1. The coarse offset moves one step per mV against the
    // sign of the offset: 1 V / 6 = 167 mV gives 2048 - 167 = 1881, and -1 V gives 2215.
    const Case cases[] = {
        {0.1, 0.0, 25, 0, 1, 32767, 2048, 2047},
        {25.0, 0.0, 0, 1, 0, 52428, 2048, 2047},  // clamped to 20 Vpp
        {0.005, 5.0, 28, 0, 1, 8191, 1215, 1205},  // the large-offset path
        {1.0, 1.0, 24, 0, 1, 65535, 1881, 1890},
        {0.0, 0.0, 27, 0, 1, 1, 2048, 2047},
        {1.2349, 0.0, 16, 0, 1, 16174, 2048, 2047},  // cut to 1.234 Vpp
        {1.0, -1.0, 24, 0, 1, 65535, 2215, 2205},
    };
    for (CH_Num ch : {CH1, CH2}) {
        // The cases run on one another's state, and neighbouring cases use different codes, so
        // each one also passes through a range change.
        for (const Case& c : cases) {
            CSetParam::SetAmpOffset(ch, 1e3, c.amp, c.offset);
            const std::string what = std::to_string(ch) + ": " + std::to_string(c.amp) + " Vpp, " +
                                     std::to_string(c.offset) + " V";
            EXPECT_EQ(Reg(ch, FpgaReg::Attenuator), uint64_t(c.code)) << what;
            EXPECT_EQ(CSetParam::GetATT(ch), c.code) << what;
            EXPECT_EQ(Reg(ch, FpgaReg::OutputPath), uint64_t(c.path)) << what;
            EXPECT_EQ(Reg(ch, FpgaReg::Inversion), uint64_t(c.inversion)) << what;
            EXPECT_EQ(Reg(ch, FpgaReg::VolAdjFine), uint64_t(c.multiplier)) << what;
            // The full-scale registers read the same in each case: amplitude is set by attenuator
            // and multiplier alone.
            EXPECT_EQ(sim().Ad9122(ch, 0x40), 0x80) << what;
            EXPECT_EQ(sim().Ad9122(ch, 0x41), 0x03) << what;
            EXPECT_EQ(Coarse(ch), c.coarse) << what;
            EXPECT_EQ(Fine(ch), c.fine) << what;
        }
    }
}

TEST_F(AmpPath, OffsetCodesSaturateInsteadOfWrapping) {
    // 100 V / 1.2 is about 83000 steps, far outside the 12-bit DAC. The code must stop at 0 or
    // 4095, as a wrapped code would put out an arbitrary offset.
    CSetParam::SetOffset(CH1, 25, 100.0);
    EXPECT_EQ(Coarse(CH1), 0);
    EXPECT_EQ(Fine(CH1), 0);
    CSetParam::SetOffset(CH2, 25, -100.0);
    EXPECT_EQ(Coarse(CH2), 4095);
    EXPECT_EQ(Fine(CH2), 4095);
}

TEST_F(AmpPath, LoadGainScalesTheOffsetAndTheAmplitudeBound) {
    ChRecord(CH1).Load = 50;
    CSetParam::SetAmpOffset(CH1, 1e3, 25.0, 0.5);  // at most 10 Vpp into 50 ohm
    EXPECT_EQ(Reg(CH1, FpgaReg::Attenuator), 0u);
    EXPECT_EQ(Reg(CH1, FpgaReg::VolAdjFine), 52428u);  // 20 V at the DAC of 25
    // Code 0 has a DC gain of 6: 1 V / 6 = 166.7 mV, rounded to 167.
    EXPECT_EQ(Coarse(CH1), 2048 - 167);                 // 1 V before the divider
}

TEST_F(AmpPath, InversionFollowsThePath) {
    struct Case {
        int invert;
        unsigned char code;
        int path, inversion;
    };
    // Code 0 uses path 1, code 16 path 0. The inversion bit is set when Invert and the path are
    // equal, so path 0 needs the bit for a normal signal and path 1 for an inverted one.
    const Case cases[] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {0, 16, 0, 1}, {1, 16, 0, 0}};
    for (const Case& c : cases) {
        ChRecord(CH2).Invert = c.invert;
        CSetParam::SetATT(CH2, c.code);
        EXPECT_EQ(CSetParam::ATT[1], c.code);
        EXPECT_EQ(Reg(CH2, FpgaReg::Attenuator), c.code);
        EXPECT_EQ(Reg(CH2, FpgaReg::OutputPath), uint64_t(c.path));
        EXPECT_EQ(Reg(CH2, FpgaReg::Inversion), uint64_t(c.inversion)) << c.invert << "/" << int(c.code);
    }
}

TEST_F(AmpPath, MultiplierAndRounding) {
    const struct {
        int m;
        uint64_t written;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {40000, 40000}, {65535, 65535}, {70000, 65535}};
    // The multiplier is kept within 1 to 65535. Without the upper bound 70000 would arrive in 16
    // bits as 4464, a small amplitude instead of the largest.
    for (const auto& c : cases) {
        CSetParam::SetVolAdjFine(CH1, c.m);
        EXPECT_EQ(Reg(CH1, FpgaReg::VolAdjFine), c.written) << c.m;
    }
    EXPECT_EQ(CSetParam::MyRound(2.5), 3.0);
    EXPECT_EQ(CSetParam::MyRound(-2.5), -3.0);
    // The result is not a whole number for 0: half is added away from zero, and 0 is treated like
    // a negative value. Converting to an integer afterwards still gives 0.
    EXPECT_EQ(CSetParam::MyRound(0.0), -0.5);
    EXPECT_EQ(CSetParam::SetVolAdjCoarse(CH2, 0.25), 0.25);
    EXPECT_EQ(sim().Ad9122(CH2, 0x40), 0x80);
}

// Writes as "reg=value" with their time in ms, from the log.
struct Write {
    unsigned reg;
    uint64_t value;
    int64_t ms;
};
// Keeps the order of the log, which the timing tests depend on. Bytes are put together lowest
// first, and those beyond the eighth are dropped because the value has 64 bits.
std::vector<Write> Writes(int fpga) {
    std::vector<Write> out;
    for (const Access& a : SimBoard::sim().Log()) {
        if (a.fpga != fpga || a.op != SimFpga::WriteOp || a.kind != FpgaKind::Register) continue;
        uint64_t v = 0;
        for (size_t i = 0; i < a.bytes.size() && i < 8; ++i) v |= uint64_t(a.bytes[i]) << (8 * i);
        out.push_back({a.reg, v, a.timeUs / 1000});
    }
    return out;
}
// Returns a pointer into the vector, so w must outlive it and must not grow. Two results from the
// same vector can be compared with < to tell which write came first. Null means no such write from
// the given index on.
const Write* Find(const std::vector<Write>& w, unsigned reg, uint64_t value, size_t from = 0) {
    for (size_t i = from; i < w.size(); ++i)
        if (w[i].reg == reg && w[i].value == value) return &w[i];
    return nullptr;
}

TEST_F(AmpPath, ARangeChangeMutesTheOutputWithItsWaits) {
    // A mode other than the fixture's continuous one, so that the final write proves the mode is
    // restored from the record.
    ChRecord(CH1).WorkMode = WORK_AM;
    sim().ClearLog();
    CSetParam::SetAmpOffset(CH1, 1e3, 0.1, 0.0);  // the first call after start always switches
    const std::vector<Write> w = Writes(CH1);
    const Write* off = Find(w, FpgaReg::ChOutput, 0);
    ASSERT_TRUE(off);
    EXPECT_EQ(off, &w[0]);
    const Write* idle = Find(w, FpgaReg::WorkMode, WORK_IDLE);
    const Write* minimum = Find(w, FpgaReg::VolAdjFine, 1);
    const Write* code = Find(w, FpgaReg::Attenuator, 25);
    const Write* on = Find(w, FpgaReg::ChOutput, 1);
    const Write* mode = Find(w, FpgaReg::WorkMode, WORK_AM);
    ASSERT_TRUE(idle && minimum && code && on && mode);
    // The waits can be checked exactly because time is virtual: 100 ms after switching off, 10 ms
    // at the lowest multiplier, 1 ms after the new code, and 110 ms between switching on and
    // restoring the mode.
    EXPECT_EQ(idle->ms - off->ms, 100);
    // Both offset DACs at mid-scale before the switch.
    EXPECT_LT(idle, minimum);
    EXPECT_EQ(code->ms - minimum->ms, 10);
    EXPECT_EQ(on->ms - code->ms, 1);
    EXPECT_EQ(mode->ms - on->ms, 110);
    EXPECT_LT(on, mode);
    // Amplitude and offset follow the switch.
    const Write* multiplier = Find(w, FpgaReg::VolAdjFine, 32767);
    ASSERT_TRUE(multiplier);
    EXPECT_GT(multiplier, mode);
}

TEST_F(AmpPath, MidScaleWhileMuted) {
    // Leaves range 24 with an offset of 1 V, so the DACs are away from mid-scale and the words
    // below cannot be left over from before.
    CSetParam::SetAmpOffset(CH1, 1e3, 1.0, 1.0);
    sim().ClearLog();
    CSetParam::SetAmpOffset(CH1, 1e3, 0.1, 0.0);
    std::vector<int> words;
    for (const Access& a : sim().Log())
        if (a.reg == FpgaReg::Ad5627Word) words.push_back(int(a.bytes[0] | a.bytes[1] << 8 | a.bytes[2] << 16));
    ASSERT_GE(words.size(), 2u);
    // The 12-bit code sits four bits up in the 24-bit word, below the byte that selects the
    // output. 2048 and 2047 are the codes for an offset of 0.
    EXPECT_EQ(words[0], 0x190000 | 2048 << 4);  // coarse, CH1 on DAC B
    EXPECT_EQ(words[1], 0x180000 | 2047 << 4);
}

TEST_F(AmpPath, AnOffsetChangeInOneRangeIsNotMuted) {
    CSetParam::SetAmpOffset(CH2, 1e3, 1.0, 0.0);
    sim().ClearLog();
    const int64_t start = Clock::NowMs();
    // An amplitude of 1.0 keeps code 24 for both offsets. Since the code does not change, the mute
    // with its waits of more than 200 ms is skipped and the attenuator is written at once.
    CSetParam::SetAmpOffset(CH2, 1e3, 1.0, 0.5);
    const std::vector<Write> w = Writes(CH2);
    EXPECT_FALSE(Find(w, FpgaReg::ChOutput, 0));
    EXPECT_FALSE(Find(w, FpgaReg::WorkMode, WORK_IDLE));
    ASSERT_TRUE(Find(w, FpgaReg::Attenuator, 24));  // written again
    EXPECT_EQ(Find(w, FpgaReg::Attenuator, 24)->ms, start);
    EXPECT_LT(Clock::NowMs() - start, 20);
}

TEST_F(AmpPath, DcModeLeavesOutTheCalibration) {
    Ch(CH1).SetDCCalValue(24, 1.1, 0.01);
    CSetParam::SetOffset(CH1, 24, 1.0);
    // 1.1 x 1 + 2 x 0.01 = 1.12 V: -186.67 mV at the DAC.
    EXPECT_EQ(Coarse(CH1), 2048 - 187);
    // While DC calibration runs, the stored correction is left out, so that measurements see the
    // raw output: 1 V / 6 = 167 mV, 2048 - 167 = 1881.
    CSetParam::isDcCal = true;
    CSetParam::SetOffset(CH1, 24, 1.0);
    EXPECT_EQ(Coarse(CH1), 1881);
    EXPECT_EQ(Fine(CH1), 1890);
}

TEST_F(AmpPath, AcModeGivesAFlatTable) {
    CChCharacter::SetAddACCalValue(Ch(CH1).GetATTtoAmpForMap(25, 0.2), 1e6, 0.9);
    CSetParam::SetAmpOffset(CH1, 1e3, 0.1, 0.0);
    // The single point makes the whole table flat: 0.9 x 65535 = 58981.5, cut to 58981. In AC
    // calibration mode the point is still stored but ignored, and the table is full scale.
    EXPECT_EQ(FineTable(CH1), std::vector<uint16_t>(1536, 58981));
    CSetParam::isAcCal = true;
    CSetParam::SetAmpOffset(CH1, 1e3, 0.15, 0.0);
    EXPECT_EQ(FineTable(CH1), std::vector<uint16_t>(1536, 0xFFFF));
}

class FineTable : public AmpPath {
protected:
    // v is the peak amplitude the curve was measured at. Sorting at the end lets the tests list
    // points and curves in any order.
    static void Points(unsigned char code, double v, std::vector<std::pair<double, double>> points) {
        for (auto [f, k] : points) CChCharacter::SetAddACCalValue(Ch(CH1).GetATTtoAmpForMap(code, v), f, k);
        Ch(CH1).SortACCalValue(code);
    }
    static std::vector<uint16_t> Table(unsigned char code, double amp) {
        // Calls the table step directly, without the range change around it. The code passed in
        // therefore need not match the attenuator.
        CSetParam::SetFineAmpCal(CH1, code, amp);
        // The qualifier is required: inside this class the plain name FineTable means the class
        // itself and hides the inherited function.
        return AmpPath::FineTable(CH1);
    }
};

TEST_F(FineTable, OnePointIsFlat) {
    Points(25, 0.2, {{1e6, 0.99}});
    // 0.99 x 65535 = 64879.65, cut to 64879.
    EXPECT_EQ(Table(25, 0.1), std::vector<uint16_t>(1536, 64879));
}

TEST_F(FineTable, TwoPointsOverBothSpans) {
    Points(25, 0.2, {{1e6, 1.0}, {5e7, 0.985}});
    const std::vector<uint16_t> t = Table(25, 0.1);
    ASSERT_EQ(t.size(), 1536u);
    // The first 1024 entries are one frequency span, the last 512 a second, lower one. Up to 1 MHz
    // the first factor holds, and from 50 MHz on the last: 0.985 x 65535 = 64552.
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(t[i], 65535) << i;
    for (int i = 201; i < 1024; ++i) EXPECT_EQ(t[i], 64552) << i;
    EXPECT_LT(t[100], 65535);
    EXPECT_GT(t[100], 64552);
    // The low span ends below 1 MHz: all at the first point.
    for (int i = 1024; i < 1536; ++i) EXPECT_EQ(t[i], 65535) << i;
}

TEST_F(FineTable, FactorsAboveOneSaturate) {
    // 1.0001 x 65535 = 65541, which would wrap to 5 and nearly switch the signal off.
    Points(25, 0.2, {{1e6, 1.0001}});
    EXPECT_EQ(Table(25, 0.1), std::vector<uint16_t>(1536, 65535));
}

TEST_F(FineTable, EntryChoice) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::vector<std::pair<double, double>>>> curves;  // V, points
        double amp;
        uint16_t entry0;
    };
    // At the range bound, 0.2 Vpp, the last curve applies even though a = 0.1 matches the first. A
    // one-point curve scales the last one: 0.6 x 0.9 / 0.6 = 0.9. In the final case the 0.04 curve
    // is passed over, as it has three points and the last has two; a = 0.03 is blended between
    // 0.02 and 0.08 instead: 0.9 - 0.4 / 6 = 0.833, or 54613.
    const Case cases[] = {
        // a = amp / 2 as a peak at the range's own scale.
        {"one curve", {{0.1, {{1e6, 0.9}, {2e6, 0.8}}}}, 0.05, 58982},
        {"at the top of the range", {{0.1, {{1e6, 0.9}}}, {0.15, {{1e6, 0.8}, {2e6, 0.8}}}}, 0.2, 52428},
        {"below the first curve", {{0.1, {{1e6, 0.9}, {2e6, 0.9}}}, {0.15, {{1e6, 0.8}, {2e6, 0.8}}}}, 0.1, 58982},
        {"between two curves", {{0.02, {{1e6, 0.9}, {2e6, 0.9}}}, {0.06, {{1e6, 0.7}, {2e6, 0.7}}}}, 0.08, 52428},
        {"a one-point curve scales the last", {{0.02, {{1e6, 0.9}}}, {0.06, {{1e6, 0.6}, {2e6, 0.6}}}}, 0.08, 58982},
        {"a count unlike the last's",
         {{0.02, {{1e6, 0.9}, {2e6, 0.9}}}, {0.04, {{1e6, 0.8}, {2e6, 0.8}, {3e6, 0.8}}},
          {0.08, {{1e6, 0.5}, {2e6, 0.5}}}},
         0.06,
         54613},
    };
    for (const Case& c : cases) {
        // The channel object is shared by the cases, so curves of the previous one would otherwise
        // take part in the choice.
        Ch(CH1).ClearAcCalValue();
        for (const auto& [v, points] : c.curves) Points(25, v, points);
        EXPECT_NEAR(Table(25, c.amp)[0], c.entry0, 1) << c.name;
    }
}

TEST_F(FineTable, BorrowingRangeIsScaledByItsOwnCurve) {
    Points(25, 0.2, {{1e6, 0.9}});
    // The curve of range 25 alone is not enough: without a point of its own, range 27 stays at
    // full scale.
    EXPECT_EQ(Table(27, 0.004), std::vector<uint16_t>(1536, 0xFFFF));  // none of its own
    Points(27, 0.008, {{1e6, 0.95}});
    // The borrowed table is cut to integers before it is scaled: 58981 x 0.95 / 0.9 gives 62257,
    // one less than 0.95 x 65535.
    EXPECT_EQ(Table(27, 0.004), std::vector<uint16_t>(1536, 62257));
}

}  // namespace

namespace {

class CalModes : public AmpPath {
protected:
    // This override replaces the one in AmpPath, so the base setup has to be called explicitly,
    // and first.
    void SetUp() override {
        AmpPath::SetUp();
        CWaveGreate::Init();
    }
};

// Collects (FPGA, mode) pairs of both channels in the order written. Only the lowest byte is
// taken, and a write without data counts as 0.
std::vector<std::pair<int, uint64_t>> WorkModeWrites() {
    std::vector<std::pair<int, uint64_t>> out;
    for (const Access& a : SimBoard::sim().Log())
        if (a.op == SimFpga::WriteOp && a.kind == FpgaKind::Register && a.reg == FpgaReg::WorkMode)
            out.push_back({a.fpga, a.bytes.empty() ? 0 : a.bytes[0]});
    return out;
}

TEST_F(CalModes, FlagsLoadAndWorkModeOrder) {
    using W = std::vector<std::pair<int, uint64_t>>;
    struct Case {
        const char* name;
        void (*mode)(CH_Num);
        bool dc, ac;
        W modes;
        bool sine;
    };
    // All cases run on CH2. The DC modes put CH2 and then CH1 into mode 9. The AC modes put only
    // CH1 there and finish with CH2 in mode 0, with the sine table loaded.
    const Case cases[] = {
        {"cal dc", CSetParam::SetSatuseCalDc, true, false, W{{1, 9}, {0, 9}}, false},
        {"cal ac", CSetParam::SetSatuseCalAc, false, true, W{{0, 9}, {1, 0}}, true},
        {"verify dc", CSetParam::SetSatuseVerifyDc, false, false, W{{1, 9}, {0, 9}}, false},
        {"verify ac", CSetParam::SetSatuseVerifyAc, false, false, W{{0, 9}, {1, 0}}, true},
    };
    for (const Case& c : cases) {
        ::close(CSetParam::fd);
        // Each case starts from a freshly opened and reset board. The waveform backup is static
        // like the descriptor and would carry over from the case before, so it is zeroed too.
        CSetParam::fd = -1;
        sim().Reset();
        board_.Open();
        std::memset(CSetParam::WaveBak, 0, sizeof CSetParam::WaveBak);
        ChRecord(CH2).Load = 1000;
        // The flags start at the opposite of what is expected, so a mode that sets only one of
        // them fails.
        CSetParam::isDcCal = !c.dc;
        CSetParam::isAcCal = !c.ac;
        c.mode(CH2);
        EXPECT_EQ(CSetParam::isDcCal, c.dc) << c.name;
        EXPECT_EQ(CSetParam::isAcCal, c.ac) << c.name;
        EXPECT_EQ(ChRecord(CH2).Load, 50) << c.name;
        EXPECT_EQ(ChRecord(CH1).Load, 1000) << c.name;
        EXPECT_EQ(WorkModeWrites(), c.modes) << c.name;
        // The sine has to be in both banks of the wave memory. The DC modes must not write wave
        // data at all, hence the empty block.
        for (int bank : {0, 1}) {
            const std::vector<uint16_t> got = sim().Block(CH2, FpgaReg::BaseWaveData, bank);
            if (c.sine)
                EXPECT_EQ(std::vector<short>(got.begin(), got.end()), std::vector<short>(sintable, sintable + WAVE_POINTS))
                    << c.name << " bank " << bank;
            else
                EXPECT_TRUE(got.empty()) << c.name;
        }
    }
}

TEST_F(CalModes, OtherChannelsChangeNothing) {
    // CH_COUNTER is not an output channel. The call has to return before it touches a register or
    // sets a calibration flag.
    for (auto mode : {CSetParam::SetSatuseCalDc, CSetParam::SetSatuseCalAc, CSetParam::SetSatuseVerifyDc,
                      CSetParam::SetSatuseVerifyAc}) {
        sim().ClearLog();
        mode(CH_COUNTER);
        EXPECT_TRUE(sim().Log().empty());
        EXPECT_FALSE(CSetParam::isDcCal || CSetParam::isAcCal);
    }
}

TEST_F(CalModes, RawWrites) {
    double v = 1000.0;
    // Frequency before any amplitude: the amplitude 0, multiplier 1.
    CSetParam::ATT[0] = 25;
    EXPECT_TRUE(CSetParam::SetFPGA_Param(CH1, 2, &v));
    EXPECT_EQ(Reg(CH1, FpgaReg::VolAdjFine), 1u);
    EXPECT_EQ(Reg(CH1, FpgaReg::Fre), 1103823439u);
    EXPECT_EQ(ChRecord(CH1).Frequency, 1000.0);

    v = 0.1;
    // Amplitude 0.1 in range 25 gives 0.1 / 0.2 x 65535 = 32767. The record is updated along with
    // the registers.
    EXPECT_TRUE(CSetParam::SetFPGA_Param(CH1, 51, &v));
    EXPECT_EQ(CSetParam::Amp, 0.1);
    EXPECT_EQ(Reg(CH1, FpgaReg::Attenuator), 25u);
    EXPECT_EQ(Reg(CH1, FpgaReg::VolAdjFine), 32767u);
    EXPECT_EQ(ChRecord(CH1).AmpVpp, 0.1);

    v = 1.0;
    EXPECT_TRUE(CSetParam::SetFPGA_Param(CH1, 99, &v));
    EXPECT_EQ(ChRecord(CH1).Offset, 1.0);
    EXPECT_EQ(Coarse(CH1), 2048 - 833);  // -1 V / 1.2 at the DAC

    v = 0.5;
    // The flag is not a plain conversion to bool: 0.5 counts as off, 1.0 as on.
    EXPECT_TRUE(CSetParam::SetFPGA_Param(CH1, 2050, &v));
    EXPECT_FALSE(CSetParam::DAC_AdjustCurrent);
    v = 1.0;
    EXPECT_TRUE(CSetParam::SetFPGA_Param(CH1, 2050, &v));
    EXPECT_TRUE(CSetParam::DAC_AdjustCurrent);

    sim().ClearLog();
    // An unknown parameter number, a channel outside the two, and NaN are each refused with false,
    // before anything reaches the hardware.
    EXPECT_FALSE(CSetParam::SetFPGA_Param(CH1, 3, &v));
    EXPECT_FALSE(CSetParam::SetFPGA_Param(CH_Num(2), 51, &v));
    v = std::nan("");
    EXPECT_FALSE(CSetParam::SetFPGA_Param(CH1, 2, &v));
    EXPECT_TRUE(sim().Log().empty());

    unsigned char bytes[8] = {16, 2, 3, 4, 5, 6, 7, 8};
    // A raw write to register 47 also updates the stored attenuator code and the output path, so
    // GetATT stays in step with the hardware.
    EXPECT_TRUE(CSetParam::SetFPGADirect(CH2, 47, bytes, 0));  // one byte even with length 0
    EXPECT_EQ(CSetParam::GetATT(CH2), 16);
    EXPECT_EQ(Reg(CH2, FpgaReg::Attenuator), 16u);
    EXPECT_EQ(Reg(CH2, FpgaReg::OutputPath), 0u);
    EXPECT_TRUE(CSetParam::SetFPGADirect(CH2, 30, bytes, 8));  // at most 6 bytes
    // The first byte is the lowest: 16 ends up as 0x10 at the right, and the 7 and 8 are dropped.
    EXPECT_EQ(Reg(CH2, 30), 0x060504030210ull);
    sim().ClearLog();
    // Refused channels must leave the stored code alone as well, since a bad index would reach
    // outside the two entries of ATT.
    EXPECT_FALSE(CSetParam::SetFPGADirect(CH_Num(2), 47, bytes, 1));
    EXPECT_FALSE(CSetParam::SetFPGADirect(CH_Num(-1), 30, bytes, 1));
    EXPECT_TRUE(sim().Log().empty());
    EXPECT_EQ(CSetParam::GetATT(CH2), 16);
}

}  // namespace

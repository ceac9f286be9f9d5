/*
 * Checks how the CSetParam writers turn hertz, degrees, percent, seconds and mode codes into
 * register words, and how tables are uploaded bank by bank. Writes runs one writer on a fresh
 * simulated board and returns its write accesses; Text and W put real and expected writes into the
 * same form, and Road adds the bank a block went to. The WriterTest fixture resets the globals
 * that outlive a board, such as HWinfo and the table backup, so results do not depend on test
 * order. Tests about state carried from call to call keep one SimBoard of their own.
 */
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamNum.h"
#include "Param/items/CUnit.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/HWinfo.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Access = SimFpga::Access;

// Joins the payload least significant byte first: 0xD2, 0x04 reads as 1234. The bound of eight
// bytes keeps the shift below 64.
uint64_t WrittenValue(const Access& a) {
    uint64_t v = 0;
    for (size_t i = 0; i < a.bytes.size() && i < 8; ++i) v |= uint64_t(a.bytes[i]) << (8 * i);
    return v;
}

// Runs the writer on a fresh board and returns the register writes in order.
std::vector<Access> Writes(const std::function<void()>& writer) {
    // The board lives only for this call, so the accesses are copied out before it goes. Reads and
    // image loads are left out. Statics of CSetParam, such as WaveBak, outlast the board and carry
    // over into the next call.
    SimBoard board;
    Clock::ScopedVirtual clock;
    board.Open();
    writer();
    std::vector<Access> out;
    for (const Access& a : board.sim().Log())
        if (a.op == SimFpga::WriteOp) out.push_back(a);
    return out;
}

// "W<fpga>:<reg>/<bytes>=<value>" per register write, "B<fpga>:<reg>/<addr>x<n>@<bank>" per block.
std::string Text(const Access& a, int bank = -1) {
    // The byte count is part of the text, so a right value sent in the wrong width still fails. A
    // block whose caller passes no bank is marked @-1.
    char t[96];
    if (a.kind == FpgaKind::Block)
        std::snprintf(t, sizeof t, "B%d:%u/%ux%ld@%d", a.fpga, a.reg, a.addrReg, a.count, bank);
    else
        std::snprintf(t, sizeof t, "W%d:%u/%ld=%llu", a.fpga, a.reg, a.count, (unsigned long long)WrittenValue(a));
    return t;
}

std::string W(int fpga, unsigned reg, int bytes, unsigned long long v) {
    char t[96];
    std::snprintf(t, sizeof t, "W%d:%u/%d=%llu", fpga, reg, bytes, v);
    return t;
}

// Texts of every access, blocks tagged with the bank select in force.
std::vector<std::string> Road(const std::vector<Access>& log) {
    std::vector<std::string> out;
    // Both FPGAs start at bank 0. Each write to the bank select updates the entry of its own FPGA,
    // and a block is tagged with the value in force when it is logged: after a 1 written to
    // register 209 of FPGA 1, its next block ends in @1.
    int bank[2] = {0, 0};
    for (const Access& a : log) {
        if (a.kind != FpgaKind::Block && a.reg == FpgaReg::WaveOutEn) bank[a.fpga] = int(WrittenValue(a));
        out.push_back(Text(a, a.kind == FpgaKind::Block ? bank[a.fpga] : -1));
    }
    return out;
}

// An item on a double with a unit, wide limits.
std::unique_ptr<CParamDouble> Item(CH_Num ch, double& v, UintType unit = UINT_FREQUENCY) {
    // The limits are wide enough for the zero, negative and very small values used below to reach
    // the writer unclipped. v is taken by reference, and the callers declare it outside the item
    // so that it lives longer.
    return std::make_unique<CParamDouble>(ch, nullptr, v, unit, 12, -1e15, 1e15, 1e-12);
}

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The writers read their settings from this global, so each test begins with everything at
        // zero and sets only the fields it needs.
        std::memset(&HWinfo, 0, sizeof HWinfo);
        saved_ = Bandwidth;
        // The pulse tests rely on this minimum edge; the previous limits are put back in TearDown.
        Bandwidth.MinEdgeTime = 4.2e-9;
        // A table equal to its backup is not sent again, so a backup left by an earlier test could
        // suppress an expected upload.
        std::memset(CSetParam::WaveBak, 0, sizeof CSetParam::WaveBak);
        CUnit::ArbVrmsRate[0] = CUnit::ArbVrmsRate[1] = 1.0;
    }
    void TearDown() override {
        Bandwidth = saved_;
        std::memset(&HWinfo, 0, sizeof HWinfo);
    }
    _HardwareBandwidth saved_;
};

}  // namespace

// One table: what goes in, which register of which FPGA, how many bytes, what value.
TEST_F(WriterTest, EveryWriterProgramsItsRegister) {
    // These live outside the rows because the lambdas run later, in the loop below, and the items
    // are built on them. The rows run one at a time, so sharing them does no harm.
    double v = 0;
    int iv = 0;
    struct Row {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> writes;  // the writes expected, in order
    };
    const auto item = [&](double x, UintType u = UINT_FREQUENCY, CH_Num ch = CH1) {
        v = x;
        return Item(ch, v, u);
    };
    // Frequencies become 48-bit words with full scale near 255 MHz: 1 kHz gives 1103823439, while
    // the modulating frequency is truncated to 1103823438. A carrier item of 0 or below is taken
    // as 1 kHz, but the number form accepts 0. Phases wrap, so -270 equals 90, and (2^32 - 1) / 4
    // is cut to 1073741823. For the PM deviation 2^47 stands for 360 degrees: -30 and 330 both
    // give 330 / 360 of it, 360 and -360 keep the full value, and 720 becomes 0.
    const std::vector<Row> rows = {
        {"1 kHz", [&] { CSetParam::SetFre(CH1, 1000.0); }, {W(0, 2, 6, 1103823439)}},
        {"0 Hz", [&] { CSetParam::SetFre(CH2, 0.0); }, {W(1, 2, 6, 0)}},
        {"item 0 Hz", [&] { CSetParam::SetFre(item(0).get()); }, {W(0, 2, 6, 1103823439)}},
        {"item -5 Hz", [&] { CSetParam::SetFre(item(-5, UINT_FREQUENCY, CH2).get()); }, {W(1, 2, 6, 1103823439)}},
        {"period 1 ms", [&] { CSetParam::SetFre(item(0.001, UINT_PERIOD).get()); }, {W(0, 2, 6, 1103823439)}},
        {"phase 90", [&] { CSetParam::SetPhase(CH1, 90); }, {W(0, 10, 4, 1073741823)}},
        {"phase -270", [&] { CSetParam::SetPhase(CH1, -270); }, {W(0, 10, 4, 1073741823)}},
        {"sweep stop 1 kHz", [&] { CSetParam::SetSweepStopFre(item(1000).get()); }, {W(0, 14, 6, 1103823439)}},
        {"mod 1 kHz truncated", [&] { CSetParam::SetModFre(CH1, 1000); }, {W(0, 22, 6, 1103823438)}},
        {"AM 100", [&] { CSetParam::SetModDepth(item(100).get()); }, {W(0, 30, 6, 140737488355327ull)}},
        {"FM 1 kHz", [&] { CSetParam::SetModFreDev(item(1000).get()); }, {W(0, 30, 6, 1103823439)}},
        {"PM -30", [&] { CSetParam::SetModPhaseDev(item(-30).get()); }, {W(0, 30, 6, 129009364325717ull)}},
        {"PM 330", [&] { CSetParam::SetModPhaseDev(item(330).get()); }, {W(0, 30, 6, 129009364325717ull)}},
        {"PM 720", [&] { CSetParam::SetModPhaseDev(item(720).get()); }, {W(0, 30, 6, 0)}},
        {"PM 360", [&] { CSetParam::SetModPhaseDev(item(360).get()); }, {W(0, 30, 6, 140737488355328ull)}},
        {"PM -360", [&] { CSetParam::SetModPhaseDev(item(-360).get()); }, {W(0, 30, 6, 140737488355328ull)}},
        {"PWM 50", [&] { CSetParam::SetModPWMDutyDev(item(50).get()); }, {W(0, 30, 6, 140737488355328ull)}},
        {"ramp 50", [&] {
             // At an even split both sides get the same step, 3.
             auto s = item(50);
             CSetParam::SetTriRiseStep(s.get());
             CSetParam::SetTriFallStep(s.get());
         }, {W(0, 54, 2, 3), W(0, 56, 2, 3)}},
        {"ramp 0", [&] {
             // At 0 percent the rising side has no length and gets the largest step, 13652, while
             // the falling side spans the period in steps of 1. The row for 100 percent is the
             // mirror image.
             auto s = item(0);
             CSetParam::SetTriRiseStep(s.get());
             CSetParam::SetTriFallStep(s.get());
         }, {W(0, 54, 2, 13652), W(0, 56, 2, 1)}},
        {"ramp 100", [&] {
             auto s = item(100);
             CSetParam::SetTriRiseStep(s.get());
             CSetParam::SetTriFallStep(s.get());
         }, {W(0, 54, 2, 1), W(0, 56, 2, 13652)}},
        {"keying phase 180", [&] { CSetParam::SetPhase2(item(180, UINT_ANGLE, CH2).get()); }, {W(1, 145, 2, 32767)}},
        {"burst cycles", [&] {
             // The item is built on iv, so the value has to be set before the constructor runs.
             iv = 1234;
             CParamNum n(CH2, nullptr, iv, UINT_NUMBER, 0, 1000000, 10, 0);
             CSetParam::SetBurstCycles(&n);
         }, {W(1, 28, 2, 1234)}},
        {"OSK time 1 ms", [&] { CSetParam::SetOscTime(item(0.001, UINT_PERIOD).get()); }, {W(0, 210, 6, 1103823439)}},
        {"trigger source 1 falling", [&] { CSetParam::SetTrigAndEdge(CH2, 1, 1); }, {W(1, 45, 1, 2)}},
        {"trigger source 0", [&] { CSetParam::SetTrigAndEdge(CH2, 0, 1); }, {W(1, 45, 1, 0)}},
        {"trigger source 2", [&] { CSetParam::SetTrigAndEdge(CH1, 2, 0); }, {W(0, 45, 1, 3)}},
        {"manual trigger from CH2", [&] { CSetParam::SetManualTrig(CH2); }, {W(0, 46, 1, 0), W(0, 46, 1, 3)}},
        {"sync", [&] { CSetParam::Channels_SYNC(); }, {W(0, 111, 1, 0), W(0, 111, 1, 3)}},
        {"sync out 2", [&] { CSetParam::SetSyncOut(CH2, 2); }, {W(1, 106, 1, 1), W(1, 163, 1, 0)}},
        {"sync out 1", [&] { CSetParam::SetSyncOut(CH1, 1); }, {W(0, 106, 1, 1), W(0, 163, 1, 1)}},
        {"sync out 0", [&] { CSetParam::SetSyncOut(CH1, 0); }, {W(0, 106, 1, 0), W(0, 163, 1, 0)}},
        {"ext clock out on", [&] { CSetParam::SetExtCLKOut(true); }, {W(0, 157, 1, 0)}},
        {"ext clock out off", [&] { CSetParam::SetExtCLKOut(false); }, {W(0, 157, 1, 2)}},
        {"ext clock in", [&] { CSetParam::SetExtCLKIn(true); }, {W(1, 157, 1, 1)}},
        {"counter coupling", [&] { CSetParam::SetCounterAC_HFR(true, true); }, {W(0, 156, 1, 17)}},
        {"uart rate", [&] { CSetParam::SetUartBandRate(9600); }, {W(0, 164, 4, 161692)}},
        {"i2c rate", [&] { CSetParam::SetI2CBandRate(100000); }, {W(0, 173, 2, 131)}},
        {"spi rate", [&] { CSetParam::SetSPIBandRate(1e6); }, {W(0, 179, 2, 257)}},
        {"uart parity 2", [&] { CSetParam::SetUartParityType(2); }, {W(0, 186, 1, 1)}},
        {"uart trigger time", [&] { CSetParam::SetUartTrigTime(0.5); }, {W(0, 203, 2, 500)}},
        {"sweep sync 0.25", [&] { CSetParam::SetSweepSyncFre(CH2, 0.25); }, {W(1, 193, 4, 1073741823)}},
        {"counter level 0 V", [&] { CSetParam::SetCounterTRGLever(0); },
         {W(0, 198, 1, 1), W(0, 99, 3, 2047u << 4 | 0x180000), W(0, 102, 1, 1), W(0, 198, 1, 0)}},
        {"counter level 10 V clamps", [&] { CSetParam::SetCounterTRGLever(10); },
         {W(0, 198, 1, 1), W(0, 99, 3, 4095u << 4 | 0x180000), W(0, 102, 1, 1), W(0, 198, 1, 0)}},
        {"counter sensitivity -5 clamps", [&] { CSetParam::SetCounterTRGPrecision(-5); },
         {W(0, 198, 1, 1), W(0, 99, 3, 0x190000), W(0, 102, 1, 1), W(0, 198, 1, 0)}},
        {"output idle", [&] { CSetParam::SetWorkMode(CH2, false, WORK_AM); }, {W(1, 1, 1, 9)}},
        {"output mode", [&] { CSetParam::SetWorkMode(CH2, true, WORK_AM); }, {W(1, 1, 1, 4)}},
    };
    // Each row runs on its own board, and whole lists are compared, so an extra, missing or
    // reordered write fails as well as a wrong value. The counter level rows depend on this:
    // register 198 must be raised before the data and the strobe, and lowered after them.
    for (const Row& row : rows) {
        std::vector<std::string> got;
        for (const Access& a : Writes(row.run)) got.push_back(Text(a));
        EXPECT_EQ(got, row.writes) << row.name;
    }
}

// The menus reach these writers through an item, remote callers and tests
// through the number form: both roads must program the same registers. A
// missing item reads as 0 on CH1 (a frequency or period entry as 1 kHz).
TEST_F(WriterTest, ItemFormsForwardToTheNumberForms) {
    struct Row {
        const char* name;
        double value;  // what the item holds and the number form is given
        UintType unit;  // UINT_NUMBER rows use an int item
        std::function<void(CH_Num, double)> number;
        std::function<void(CParam*)> item;
        // The carrier, sweep stop and modulating frequency rows set this to 1000. The FM deviation
        // and the OSK time stay at 0, although their units are frequency and period.
        double missing = 0;  // what the number form is given for a missing item
    };
    const std::vector<Row> rows = {
        {"carrier", 1234.5678, UINT_FREQUENCY, [](CH_Num c, double v) { CSetParam::SetFre(c, v); },
         [](CParam* p) { CSetParam::SetFre(p); }, 1000},
        {"start phase", -123.4, UINT_ANGLE, [](CH_Num c, double v) { CSetParam::SetPhase(c, v); },
         [](CParam* p) { CSetParam::SetPhase(p); }},
        {"sweep stop", 98765.4321, UINT_FREQUENCY, [](CH_Num c, double v) { CSetParam::SetSweepStopFre(c, v); },
         [](CParam* p) { CSetParam::SetSweepStopFre(p); }, 1000},
        {"modulating frequency", 12.345, UINT_FREQUENCY, [](CH_Num c, double v) { CSetParam::SetModFre(c, v); },
         [](CParam* p) { CSetParam::SetModFre(p); }, 1000},
        {"OSK time", 0.0123, UINT_PERIOD, [](CH_Num c, double v) { CSetParam::SetOscTime(c, v); },
         [](CParam* p) { CSetParam::SetOscTime(p); }},
        {"burst cycles", 54321, UINT_NUMBER, [](CH_Num c, double v) { CSetParam::SetBurstCycles(c, int(v)); },
         [](CParam* p) { CSetParam::SetBurstCycles(p); }},
        {"AM depth", 37.3, UINT_RATIO, [](CH_Num c, double v) { CSetParam::SetModDepth(c, v); },
         [](CParam* p) { CSetParam::SetModDepth(p); }},
        {"FM deviation", 4321.123, UINT_FREQUENCY, [](CH_Num c, double v) { CSetParam::SetModFreDev(c, v); },
         [](CParam* p) { CSetParam::SetModFreDev(p); }},
        {"PM deviation", -390.5, UINT_ANGLE, [](CH_Num c, double v) { CSetParam::SetModPhaseDev(c, v); },
         [](CParam* p) { CSetParam::SetModPhaseDev(p); }},
        {"PWM deviation", 12.34, UINT_RATIO, [](CH_Num c, double v) { CSetParam::SetModPWMDutyDev(c, v); },
         [](CParam* p) { CSetParam::SetModPWMDutyDev(p); }},
        {"arbitrary play", 3, UINT_NUMBER, [](CH_Num c, double v) { CSetParam::SetArbPlayEN(c, int(v)); },
         [](CParam* p) { CSetParam::SetArbPlayEN(p); }},
        {"ramp rising step", 33.3, UINT_RATIO, [](CH_Num c, double v) { CSetParam::SetTriRiseStep(c, v); },
         [](CParam* p) { CSetParam::SetTriRiseStep(p); }},
        {"ramp falling step", 66.7, UINT_RATIO, [](CH_Num c, double v) { CSetParam::SetTriFallStep(c, v); },
         [](CParam* p) { CSetParam::SetTriFallStep(p); }},
        {"keying phase 1", 45.6, UINT_ANGLE, [](CH_Num c, double v) { CSetParam::SetPhase1(c, v); },
         [](CParam* p) { CSetParam::SetPhase1(p); }},
        {"keying phase 2", 191.9, UINT_ANGLE, [](CH_Num c, double v) { CSetParam::SetPhase2(c, v); },
         [](CParam* p) { CSetParam::SetPhase2(p); }},
        {"keying phase 3", 300.3, UINT_ANGLE, [](CH_Num c, double v) { CSetParam::SetPhase3(c, v); },
         [](CParam* p) { CSetParam::SetPhase3(p); }},
        {"PN selection", 5, UINT_NUMBER, [](CH_Num c, double v) { CSetParam::SetPN_SEL(c, int(v)); },
         [](CParam* p) { CSetParam::SetPN_SEL(p); }},
        {"QAM mode", 2, UINT_NUMBER, [](CH_Num c, double v) { CSetParam::SetQAM_Mode(c, int(v)); },
         [](CParam* p) { CSetParam::SetQAM_Mode(p); }},
    };
    const auto texts = [](const std::function<void()>& run) {
        std::vector<std::string> got;
        for (const Access& a : Writes(run)) got.push_back(Text(a));
        return got;
    };
    for (const Row& row : rows) {
        // Local copies for the items to work on, so the constant table stays untouched.
        double v = row.value;
        int iv = int(row.value);
        std::unique_ptr<CParam> item;
        // The unit picks the item class: UINT_NUMBER rows need an integer item, the others a
        // double. Both are made for CH2, so a form that ignored the item's channel would write to
        // the wrong FPGA.
        if (row.unit == UINT_NUMBER)
            item = std::make_unique<CParamNum>(CH2, nullptr, iv, UINT_NUMBER, -100000, 100000, 10, 0);
        else
            item = Item(CH2, v, row.unit);
        const std::vector<std::string> number = texts([&] { row.number(CH2, row.value); });
        ASSERT_FALSE(number.empty()) << row.name;
        // Equal texts alone would not notice both forms going to the wrong channel, so the number
        // form is first tied to FPGA 1. Calling rfind with position 0 tests for a prefix.
        EXPECT_EQ(number.front().rfind("W1:", 0), 0u) << row.name;  // CH2's FPGA
        EXPECT_EQ(texts([&] { row.item(item.get()); }), number) << row.name;
        // Without an item there is no channel to ask for, so the result has to match the number
        // form on CH1.
        EXPECT_EQ(texts([&] { row.item(nullptr); }), texts([&] { row.number(CH1, row.missing); })) << row.name;
    }
    // The frequency reading shared by the frequency writers.
    EXPECT_EQ(CSetParam::GetFre(0.0, false), 1000.0);
    EXPECT_EQ(CSetParam::GetFre(-2.0, true), 1000.0);
    // With true the value is a period, so 0.004 s becomes 250 Hz; with false it is passed through
    // as it is. The fallback to 1000 covers 0 as a frequency as well as -2 as a period.
    EXPECT_EQ(CSetParam::GetFre(0.004, true), 250.0);
    EXPECT_EQ(CSetParam::GetFre(0.004, false), 0.004);
}

// The edge word in register 58 uses 0.85 of the 4.2 ns edge, 3.57 ns: at 1 kHz that is 3.57e-6 of
// the period, and times 2^48 it is cut to 1004865666. The half duty in register 64 is 2^47, and
// register 70 holds the sum of the two, 140738493220994. Each edge rate is split into three bytes,
// 104264, and a separate single byte, 21.
TEST_F(WriterTest, PulseAtOneKilohertzHalfDutyMinimumEdges) {
    const std::vector<Access> log = Writes([] { CSetParam::SetPulseParam(CH1, 1000, 50, 4.2e-9, 4.2e-9); });
    std::vector<std::string> got;
    for (const Access& a : log) got.push_back(Text(a));
    const std::vector<std::string> want = {
        W(0, 58, 6, 1004865666),       W(0, 64, 6, 140737488355328ull), W(0, 70, 6, 140738493220994ull),
        W(0, 76, 3, 104264),           W(0, 79, 3, 104264),             W(0, 82, 1, 21),
        W(0, 83, 1, 21),               W(0, 84, 6, 230179479666889ull), W(0, 240, 6, 230179479666889ull),
    };
    EXPECT_EQ(got, want);
}

// An edge of 0 (or anything below the model's minimum) is the minimum edge.
TEST_F(WriterTest, PulseEdgeBelowTheMinimumCountsAsTheMinimum) {
    const auto road = [](double rise, double fall) {
        std::vector<std::string> got;
        for (const Access& a : Writes([&] { CSetParam::SetPulseParam(CH2, 1000, 50, rise, fall); }))
            got.push_back(Text(a));
        return got;
    };
    // Zero, a negative time and 1 ps must give exactly the words of the 4.2 ns minimum set in the
    // fixture, for the rise and the fall alike.
    EXPECT_EQ(road(0, -1), road(4.2e-9, 4.2e-9));
    EXPECT_EQ(road(1e-12, 0), road(4.2e-9, 4.2e-9));
}

// Far below a hertz the mantissa no longer fits 3 bytes: it stays at the largest word.
TEST_F(WriterTest, EdgeRateMantissaIsClampedToThreeBytes) {
    // At 4e-6 Hz the mantissa, 10975812, is still below the limit of 16777215. At 1e-6 Hz and
    // lower it is held at that limit instead of losing its top bits, and 0 Hz gives 0.
    struct Case {
        double f;
        uint64_t mantissa;
    } cases[] = {{1e-6, 0xFFFFFF}, {1e-9, 0xFFFFFF}, {0.0, 0}, {4e-6, 10975812}};
    for (const Case& c : cases) {
        for (const Access& a : Writes([&] {
                 CSetParam::SetPulseParam(CH1, c.f, 50, 4.2e-9, 4.2e-9);
                 CSetParam::SetSyncParam(CH1, c.f, 50, 3.57e-9, 3.57e-9);
             })) {
            // The pulse and sync writers share one log here; of their writes only the three
            // mantissa registers are of interest.
            if (a.reg == FpgaReg::PulseRiseRate || a.reg == FpgaReg::PulseFallRate || a.reg == FpgaReg::SyncRate) {
                EXPECT_EQ(a.count, 3);
                EXPECT_EQ(WrittenValue(a), c.mantissa) << "f " << c.f << " reg " << a.reg;
            }
        }
    }
}

// The sync edge is used as given, so 3.57 ns here leads to the same edge word, 1004865666, as a
// 4.2 ns pulse edge. Register 231 again holds half the period plus that edge, and a single rate
// serves both edges.
TEST_F(WriterTest, SyncParametersAtOneKilohertz) {
    std::vector<std::string> got;
    for (const Access& a : Writes([] { CSetParam::SetSyncParam(CH2, 1000, 50, 3.57e-9, 3.57e-9); }))
        got.push_back(Text(a));
    const std::vector<std::string> want = {W(1, 219, 6, 1103823439), W(1, 225, 6, 1004865666),
                                           W(1, 231, 6, 140738493221000ull - 6), W(1, 118, 3, 104264),
                                           W(1, 124, 1, 21)};
    EXPECT_EQ(got, want);
}

// The square and the pulse have codes of their own, 1 and 4, below 1 MHz; with PWM the pulse keeps
// 4 even at 5 MHz. An arbitrary wave is 6 or 0 depending on its play mode, and a type outside the
// known ones, 12, goes out unchanged.
TEST_F(WriterTest, BaseWaveCodeByWaveFrequencyAndMode) {
    struct Case {
        BASE_WAVE_TYPE wave;
        double fre;
        WORK_MODE mode;
        int play;
        unsigned code;
    } cases[] = {
        {WAVE_SINE, 1e3, WORK_CONTINUOUS, 0, 0},   {WAVE_SQUARE, 999e3, WORK_CONTINUOUS, 0, 1},
        {WAVE_RAMP, 1e3, WORK_CONTINUOUS, 0, 3},   {WAVE_PULSE, 999e3, WORK_CONTINUOUS, 0, 4},
        {WAVE_PULSE, 5e6, WORK_PWM, 0, 4},         {WAVE_NOISE, 1e3, WORK_CONTINUOUS, 0, 0},
        {WAVE_HARMONIC, 1e3, WORK_CONTINUOUS, 0, 0}, {WAVE_DC, 1e3, WORK_CONTINUOUS, 0, 0},
        {WAVE_ARB, 1e3, WORK_CONTINUOUS, 1, 6},    {WAVE_ARB, 1e3, WORK_CONTINUOUS, 0, 0},
        {BASE_WAVE_TYPE(12), 1e3, WORK_CONTINUOUS, 0, 12},
    };
    for (const Case& c : cases) {
        // CH2 uses index 1, both in HWinfo and as its FPGA number.
        HWinfo.Ch[1].BaseWave = c.wave;
        HWinfo.Ch[1].Frequency = c.fre;
        HWinfo.Ch[1].WorkMode = c.mode;
        HWinfo.Ch[1].ArbPlayMode = c.play;
        const std::vector<Access> log = Writes([] { CSetParam::SetBaseWaveType(CH2); });
        ASSERT_FALSE(log.empty());
        // Only the last write is compared, since the wave code goes out after any table upload.
        EXPECT_EQ(Text(log.back()), W(1, 37, 1, c.code)) << "wave " << int(c.wave) << " at " << c.fre;
    }
}

// From 1 MHz the square and the pulse play the band-limited table: it is
// uploaded to both banks before the code 0.
TEST_F(WriterTest, SquareAndPulseFromOneMegahertzUploadTheBandLimitedTable) {
    CWaveGreate::Init();
    for (BASE_WAVE_TYPE wave : {WAVE_SQUARE, WAVE_PULSE}) {
        HWinfo.Ch[0].BaseWave = wave;
        HWinfo.Ch[0].Frequency = 1e6;
        HWinfo.Ch[0].Duty = 50;
        HWinfo.Ch[0].RiseTime = HWinfo.Ch[0].FallTime = 4.2e-9;
        // Cleared for each wave, because the second one would show no upload if its table matched
        // the backup left by the first.
        std::memset(CSetParam::WaveBak, 0, sizeof CSetParam::WaveBak);
        const std::vector<std::string> road = Road(Writes([] { CSetParam::SetBaseWaveType(CH1); }));
        // For each bank the select goes out first, then register 137 opens the table, the block
        // follows and 137 closes it again. The select returns to 0 before the wave code is
        // written.
        const std::vector<std::string> want = {W(0, 209, 1, 0), W(0, 137, 1, 1), "B0:134/136x16384@0",
                                               W(0, 137, 1, 0), W(0, 209, 1, 1), W(0, 137, 1, 1),
                                               "B0:134/136x16384@1", W(0, 137, 1, 0), W(0, 209, 1, 0),
                                               W(0, 37, 1, 0)};
        EXPECT_EQ(road, want) << "wave " << int(wave);
        // The backup has to hold exactly the generator's band-limited table, since later uploads
        // are skipped by comparing against it.
        EXPECT_EQ(std::memcmp(CSetParam::WaveBak[0], CWaveGreate::GetWaveMem(CH1) + WM_BAND, 16384 * 2), 0);
    }
}

TEST_F(WriterTest, TriggerOutputLeavesTheOtherChannelAloneWhenOff) {
    HWinfo.TrigConnector = 0x102;  // only the low byte travels
    const auto road = [](CH_Num ch, EXT_TRIG_OUT out) {
        std::vector<std::string> got;
        for (const Access& a : Writes([&] { CSetParam::SetTrigIO(ch, out); })) got.push_back(Text(a));
        return got;
    };
    // The connector setting goes to both FPGAs, whichever channel is asked for.
    const std::string c0 = W(0, 158, 1, 2), c1 = W(1, 158, 1, 2);
    // Switching off touches only the channel's own register 48. Switching on writes its code
    // first, then 0 to the other channel, so only one of them drives the output.
    EXPECT_EQ(road(CH1, TRIG_OUT_OFF), (std::vector<std::string>{c0, c1, W(0, 48, 1, 0)}));
    EXPECT_EQ(road(CH2, TRIG_OUT_RISE), (std::vector<std::string>{c0, c1, W(1, 48, 1, 2), W(0, 48, 1, 0)}));
    // A value outside the enumeration is written as 3.
    EXPECT_EQ(road(CH1, EXT_TRIG_OUT(7)), (std::vector<std::string>{c0, c1, W(0, 48, 1, 3), W(1, 48, 1, 0)}));
    // CH_COUNTER has no trigger output of its own, so both channels are switched off even though a
    // rising edge is asked for.
    EXPECT_EQ(road(CH_COUNTER, TRIG_OUT_RISE), (std::vector<std::string>{c0, c1, W(0, 48, 1, 0), W(1, 48, 1, 0)}));
}

// An identical table is skipped per channel; each bank gets it once.
TEST_F(WriterTest, BaseTableGoesOutOnceButStillToTheOtherChannel) {
    // One board is kept for the whole test, because the point is what a second call leaves out of
    // the same log.
    SimBoard board;
    Clock::ScopedVirtual clock;
    board.Open();
    std::vector<short> table(16384);
    // The index stays below 27305, so this is a plain ramp from -13652 to 2731. It differs from
    // the zeroed backup, which makes the first call upload it.
    for (size_t i = 0; i < table.size(); ++i) table[i] = short(int(i % 27305) - 13652);
    CSetParam::SetBaseWaveData(CH1, table.data(), 16384, 3);
    const std::vector<std::string> once = {W(0, 209, 1, 0), W(0, 137, 1, 1), "B0:134/136x16384@0", W(0, 137, 1, 0),
                                           W(0, 209, 1, 1), W(0, 137, 1, 1), "B0:134/136x16384@1", W(0, 137, 1, 0),
                                           W(0, 209, 1, 0)};
    EXPECT_EQ(Road(board.sim().Log()), once);
    board.sim().ClearLog();
    CSetParam::SetBaseWaveData(CH1, table.data(), 16384, 3);
    EXPECT_TRUE(board.sim().Log().empty());
    // The backup is kept per channel, so the same table still goes to CH2, with the same nine
    // accesses.
    CSetParam::SetBaseWaveData(CH2, table.data(), 16384, 3);
    EXPECT_EQ(board.sim().Log().size(), once.size());
    for (int bank : {0, 1}) {
        const std::vector<uint16_t> mem = board.sim().Block(1, 134, bank);
        ASSERT_EQ(mem.size(), table.size());
        EXPECT_EQ(std::memcmp(mem.data(), table.data(), table.size() * 2), 0);
    }
    // An all-zero first table matches the zeroed backup and is skipped.
    board.sim().ClearLog();
    std::vector<short> zero(16384);
    // The backup holds the ramp from the calls above and has to be zeroed again for the comparison
    // to find a match.
    std::memset(CSetParam::WaveBak, 0, sizeof CSetParam::WaveBak);
    CSetParam::SetBaseWaveData(CH1, zero.data(), 16384, 3);
    EXPECT_TRUE(board.sim().Log().empty());
}

// The order is the reverse of the base table's: bank 1 is filled first, then bank 0. The select is
// thus already at 0 after the second block, and no closing write is needed.
TEST_F(WriterTest, ModulationTableGoesToBothBanksAndLeavesTheSelectAtZero) {
    SimBoard board;
    board.Open();
    std::vector<short> src(2048);
    for (size_t i = 0; i < src.size(); ++i) src[i] = short(int(i) * 8 - 8191);
    CSetParam::SetModWaveData(CH2, src.data(), 2048);
    const std::vector<std::string> want = {W(1, 209, 1, 1), W(1, 130, 1, 1), "B1:131/133x2048@1", W(1, 130, 1, 0),
                                           W(1, 209, 1, 0), W(1, 130, 1, 1), "B1:131/133x2048@0", W(1, 130, 1, 0)};
    EXPECT_EQ(Road(board.sim().Log()), want);
    EXPECT_EQ(board.sim().Peek(1, 209), 0u);
    for (int bank : {0, 1}) EXPECT_EQ(board.sim().Block(1, 131, bank).size(), 2048u);
}

// Counts around the summing lanes, with the largest square of a sample.
TEST_F(WriterTest, DdrUploadSumsEverySquareWhateverTheChunkLength) {
    // The lengths lie on both sides of 8 and 16, so a remainder that is dropped or counted twice
    // shows up.
    SimBoard board;
    board.Open();
    for (int n : {1, 7, 8, 9, 15, 16, 17, 1001}) {
        std::vector<short> s(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) s[size_t(i)] = short(unsigned(i) * 7919u);
        // Its square is 2^30, so two of them already reach 2^31 and overflow a signed 32-bit sum.
        s[0] = -32768;
        double want = 0;
        for (short v : s) want += double(v) * double(v);
        CSetParam::SetDDRWaveDataPrepare(CH2);
        CSetParam::SetDDRData(CH2, s.data(), n);
        // An exact comparison is valid here: the squares are whole numbers and even 1001 of the
        // largest stay far below 2^53, so a double holds the sum without rounding in any order.
        // Prepare must reset the sum and the count, or one length would add to the next.
        EXPECT_EQ(CSetParam::DDRSquareSum, want) << n << " samples";
        EXPECT_EQ(CSetParam::DDRCount, n);
        CSetParam::SetDDRWaveDataFinish(CH2);
    }
}

TEST_F(WriterTest, DdrUploadSumsTheRmsAndAFinishWithoutChunksSetsNoRatio) {
    SimBoard board;
    board.Open();
    // A value no upload in this test would produce. Finishing with no samples must leave it alone,
    // as there is no mean to take.
    CUnit::ArbVrmsRate[1] = 0.123;
    CSetParam::SetDDRWaveDataPrepare(CH2);
    CSetParam::SetDDRWaveDataFinish(CH2);
    EXPECT_DOUBLE_EQ(CUnit::ArbVrmsRate[1], 0.123);

    board.sim().ClearLog();
    // Every sample has the magnitude 13652, so the RMS of the 2000 samples is 13652, and that
    // corresponds to a ratio of exactly 1.0. The sum has to run across both chunks.
    std::vector<short> a(1000, 13652), b(1000, -13652);
    CSetParam::SetDDRWaveDataPrepare(CH2);
    CSetParam::SetDDRData(CH2, a.data(), 1000);
    CSetParam::SetDDRData(CH2, b.data(), 1000);
    CSetParam::SetDDRWaveDataFinish(CH2);
    EXPECT_DOUBLE_EQ(CUnit::ArbVrmsRate[1], 1.0);
    // The select and the enable in register 107 frame the whole upload, not each chunk. Both
    // blocks name the same registers, so the second continues where the first ended.
    const std::vector<std::string> want = {W(1, 209, 1, 1), W(1, 107, 1, 1), "B1:108/110x1000@1",
                                           "B1:108/110x1000@1", W(1, 107, 1, 0), W(1, 209, 1, 0)};
    EXPECT_EQ(Road(board.sim().Log()), want);
    for (const Access& x : board.sim().Log())
        if (x.kind == FpgaKind::Block) {
            // These blocks carry neither byte of the flag pair, which is what MakeCMD produces for
            // a flag of -1.
            EXPECT_EQ(x.flag + x.notFlag, 0u);
        }
    const std::vector<uint16_t> mem = board.sim().Block(1, 108, 1);
    ASSERT_EQ(mem.size(), 2000u);
    // The last sample of the first chunk and the first of the second lie side by side, which shows
    // that the chunks are appended without a gap or overlap.
    EXPECT_EQ(short(mem[999]), 13652);
    EXPECT_EQ(short(mem[1000]), -13652);
}

// A first read of 0xA5 trips the latch whatever the second read returns; 0x69 and 0 do not, and
// then nothing is written.
TEST_F(WriterTest, ProtectionLatch) {
    struct Case {
        std::vector<uint64_t> reads;
        bool tripped;
    } cases[] = {{{0x69}, false}, {{0}, false}, {{0xA5, 0x69}, true}, {{0xA5, 0xA5}, true}};
    for (const Case& c : cases) {
        SimBoard board;
        Clock::ScopedVirtual clock;
        board.Open();
        board.sim().Script(1, FpgaReg::SafeReg, c.reads);
        testing::internal::CaptureStdout();
        EXPECT_EQ(CSetParam::ChannelProtect(CH2), c.tripped) << c.reads.front() << " then " << c.reads.back();
        const std::string out = testing::internal::GetCapturedStdout();
        std::vector<std::string> writes;
        for (const Access& a : board.sim().Log())
            if (a.op == SimFpga::WriteOp) writes.push_back(Text(a));
        if (c.tripped) {
            EXPECT_EQ(out, "1 (219)SAFE_REG \t\t : 0xa5\n");
            // The first two writes are those of switching the CH2 output off, the next two those
            // of sync output 0. Register 246 is written twice, after the outputs are down.
            const std::vector<std::string> want = {W(1, 50, 1, 0),  W(1, 1, 1, 9),   W(1, 106, 1, 0),
                                                   W(1, 163, 1, 0), W(1, 246, 1, 1), W(1, 246, 1, 1)};
            EXPECT_EQ(writes, want);
        } else {
            EXPECT_TRUE(writes.empty());
        }
    }
}

// Without the node the reads leave their starting values in place: -16 for the times, 0 for the
// divider. The protection check must not take a failed read for a trip.
TEST_F(WriterTest, ReadsWithoutTheNodeGiveTheirPresets) {
    SimBoard board(false);
    EXPECT_EQ(CSetParam::GetCnterTimeSingle(), -16);
    EXPECT_EQ(CSetParam::GetCnterTimeGate(), -16);
    EXPECT_EQ(CSetParam::GetCnterTimeHigh(), -16);
    EXPECT_FALSE(CSetParam::SetCounterOPTstate());
    EXPECT_EQ(CSetParam::GetCnterDivider(), 0);
    EXPECT_FALSE(CSetParam::ChannelProtect(CH1));
}

// The gate time is a signed 32-bit value, so 0xFFFFFFFF comes back as -1. A state of 2 counts as
// true, whereas the divider gives 0 for 0xFE, whose lowest bit is clear.
TEST_F(WriterTest, CounterReads) {
    SimBoard board;
    board.Open();
    board.sim().Script(0, 517, {123456});
    board.sim().Script(0, 521, {0xFFFFFFFF});
    board.sim().Script(0, 529, {2});
    board.sim().Script(0, 530, {0xFE});
    EXPECT_EQ(CSetParam::GetCnterTimeSingle(), 123456);
    EXPECT_EQ(CSetParam::GetCnterTimeGate(), -1);
    EXPECT_TRUE(CSetParam::SetCounterOPTstate());
    EXPECT_EQ(CSetParam::GetCnterDivider(), 0);
}

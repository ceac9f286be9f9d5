// Parameter codes and SCPI entry rows against the window's real groups:
// each reaches its group's entry in every source and type state of that
// group, whatever its soft keys show, and no write leaves a record that the
// next start would refuse.
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfoCheck.h"
#include "core/record/HardwareBandwidth.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "shell/tests/ScpiWindowFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

namespace {

struct Write {
    int code;
    double value;
};
using State = std::vector<Write>;

// A state as a user reaches it: back to a continuous sine on the internal
// source (the one source field of the channel), then the writes.
State From(std::initializer_list<Write> writes) {
    State s{{0x8000, 0}, {0x8008, 0}, {0x8105, 0}};
    s.insert(s.end(), writes);
    return s;
}

std::vector<State> Each(std::initializer_list<Write> prefix, int code, std::initializer_list<double> values) {
    std::vector<State> states;
    for (double v : values) {
        State s = From(prefix);
        s.push_back({code, v});
        states.push_back(s);
    }
    return states;
}

constexpr int kMode = 0x8000, kModType = 0x8100, kModSource = 0x8105, kModWave = 0x8101;

const std::vector<State>& BaseStates() {
    static const std::vector<State> s = {From({}), From({{kMode, 2}}), From({{kMode, 3}}),
                                         From({{kModType, 5}}), From({{kModType, 0}})};
    return s;
}
const std::vector<State>& SweepStates() {
    static const std::vector<State> s = Each({{kMode, 2}}, 0x8201, {0, 1, 2});
    return s;
}
// The burst types given, each with every source (or only the internal one).
std::vector<State> BurstStates(std::initializer_list<double> types = {0, 1, 2}, bool sources = true) {
    std::vector<State> all;
    for (double type : types)
        for (double source : {0, 1, 2})
            if (sources || source == 0) all.push_back(From({{kMode, 3}, {0x8300, type}, {kMode, 3}, {0x8301, source}}));
    return all;
}
const std::vector<State>& AmStates() {
    static const std::vector<State> s = [] {
        std::vector<State> all;
        for (double source : {0, 1})
            for (double wave : {0, 4, 5})  // sine, noise, arbitrary
                all.push_back(From({{kModType, 0}, {kModWave, wave}, {kModSource, source}}));
        return all;
    }();
    return s;
}
std::vector<State> ModStates(int type, std::initializer_list<Write> carrier = {}) {
    std::vector<State> all;
    for (double source : {0, 1}) {
        State s = From(carrier);
        s.push_back({kModType, double(type)});
        s.push_back({kModSource, source});
        all.push_back(s);
    }
    return all;
}

// What a read answers after a write of v in state s.
using Expect = std::function<double(const State& s, double v)>;

// One code, written with a and b in turn (so each write changes the record
// and the refresh executes), in every state of the code's group: a read
// answers the value (or what expect makes of it), the FPGA register reg is
// written by the refresh. The refresh executes the group on top, so a
// base-wave register is checked in the continuous state (the first) only.
struct CodeCase {
    int code;
    double a, b;
    int reg;
    std::vector<State> states;
    Expect expect = nullptr;                  // null: the value itself
    std::function<double()> field = nullptr;  // the read is refused: this field shows the value
    bool regInFirstOnly = false;
};

bool Has(const State& s, int code, double value) {
    for (const Write& w : s)
        if (w.code == code && w.value == value) return true;
    return false;
}
bool Gated(const State& s) { return Has(s, 0x8300, 1); }
// Choice positions and the values they stand for.
double TrigOutValue(double position) { return position == 0 ? 0 : position + 1; }
// The groups' own rules: the trigger output of a sweep or burst on an
// external trigger stays off, and the gated burst's source is external.
double SweepTrigOut(const State& s, double v) { return Has(s, 0x8201, 1) ? 0 : TrigOutValue(v); }
double BurstTrigOut(const State& s, double v) {
    return Has(s, 0x8301, 1) || Gated(s) ? 0 : TrigOutValue(v);
}
double BurstSource(const State& s, double v) { return Gated(s) ? 1 : v; }
// An arbitrary wave does not play its points in a sweep.
double PlayMode(const State& s, double v) { return Has(s, kMode, 2) ? 0 : v; }
double PnLength(const State&, double position) { return (const double[]){7, 9, 15, 21}[int(position)]; }
double SourceValue(const State&, double position) { return position == 1 ? 6 : 0; }

double Rec(double HWinfoParam::*f) { return ChRecord(CH1).*f; }

std::string Describe(const State& s) {
    std::ostringstream out;
    for (const Write& w : s) out << std::hex << " 0x" << w.code << "=" << std::dec << w.value;
    return out.str();
}

class RemoteEntriesTest : public ScpiWindowTest {
protected:
    void SetUp() override {
        ScpiWindowTest::SetUp();
        // A refused carrier shows its message box: its time passes at once.
        QObject::connect(&boxes_, &QTimer::timeout, [this] {
            if (CMessageBox::Instance == 1) time.clock().Advance(6000 * 1000);
        });
        boxes_.start(0);
    }
    void TearDown() override {
        boxes_.stop();
        ScpiWindowTest::TearDown();
    }
    QTimer boxes_;
    int W(int code, double v, int ch = 0) {
        int ok = -1;
        ui->RemoteWriteParam_slot(&ok, ch, code, &v);
        return ok;
    }
    double R(int code, int* ok) {
        double v = -12345;
        ui->RemoteReadParam_slot(ok, CH1, unsigned(code), &v);
        return v;
    }
    bool Reach(const State& s) {
        bool all = true;
        for (const Write& w : s) all = W(w.code, w.value) == 1 && all;
        return all;
    }
    bool Written(int reg) {
        for (const SimFpga::Access& a : board.sim().Log())
            if (a.op == SimFpga::WriteOp && a.fpga == 0 && int(a.reg) == reg) return true;
        return false;
    }
};

TEST_F(RemoteEntriesTest, EveryCodeReachesItsEntryInEveryStateOfItsGroup) {
    const auto ramp = From({{0x8008, 3}});
    const auto wave = [](double w) { return From({{0x8008, w}}); };
    const auto sweepOf = [](double w) { return From({{0x8008, w}, {kMode, 2}}); };
    const CodeCase cases[] = {
        {0x8009, 1234, 2345, FpgaReg::Fre, BaseStates(), nullptr, nullptr, true},
        {0x800a, 45, 60, FpgaReg::Phase, BaseStates(), nullptr, nullptr, true},
        {0x800b, 2, 3, FpgaReg::VolAdjFine, BaseStates(), nullptr, nullptr, true},
        {0x800e, 0.5, 0.25, -1, BaseStates()},
        {0x8011, 30, 40, -1, {wave(1), sweepOf(1)}},
        {0x8307, 1e-4, 2e-4, -1, {wave(1)}, nullptr, [] { return Rec(&HWinfoParam::PulseWidth); }},
        {0x8014, 1, 0, FpgaReg::ArbPlayEN, {wave(6), sweepOf(6)}, PlayMode, nullptr, true},
        {0x8015, 30, 40, -1, {wave(3), sweepOf(3)}},
        {0x8080, 2, 1, -1, {wave(7)}},
        {0x8081, 0x1234, 0x0421, -1, {wave(7)}},
        {0x8082, 5, 6, -1, {wave(7)}},
        {0x8085, 1, 0.5, -1, {wave(7)}},
        {0x80a2, 90, 45, -1, {wave(7)}},
        {0x8101, 1, 2, FpgaReg::ModWaveType, AmStates()},
        {0x8102, 250, 300, FpgaReg::ModFre, AmStates()},
        {0x8104, 50, 60, FpgaReg::ModAmount, AmStates()},
        {0x8105, 1, 0, -1, AmStates(), SourceValue},
        {0x8106, 100, 200, FpgaReg::ModAmount, ModStates(1)},
        {0x8107, 90, 45, FpgaReg::ModAmount, ModStates(2)},
        {0x8108, 2000, 3000, FpgaReg::SweepStopFre, ModStates(4)},
        {0x8109, 2, 3, FpgaReg::PnSel, ModStates(6), PnLength},
        {0x810a, 30, 40, FpgaReg::Phase1, ModStates(7)},
        {0x810b, 60, 70, FpgaReg::Phase2, ModStates(7)},
        {0x810c, 120, 130, FpgaReg::Phase3, ModStates(7), nullptr, [] { return Rec(&HWinfoParam::QpskPhase3); }},
        {0x810d, 1e-5, 2e-5, -1, ModStates(8)},
        {0x810e, 3, 4, FpgaReg::QamMode, ModStates(9)},
        {0x810f, 10, 5, -1, ModStates(10, {{0x8008, 4}})},
        {0x8200, 1, 0, FpgaReg::SweepMode, SweepStates()},
        {0x8201, 2, 0, -1, SweepStates()},
        {0x8202, 2.5, 3.5, -1, SweepStates()},
        {0x8203, 500, 600, FpgaReg::Fre, SweepStates()},
        {0x8204, 5000, 6000, FpgaReg::SweepStopFre, SweepStates()},
        {0x8205, 1000, 1100, -1, SweepStates()},
        {0x8206, 1, 2, FpgaReg::ExtTrigOut, SweepStates(), SweepTrigOut},
        {0x8300, 2, 0, -1, BurstStates()},
        {0x8301, 1, 2, FpgaReg::TrigType, BurstStates({0, 2}, false)},
        {0x8301, 1, 2, -1, BurstStates({1}), BurstSource},
        {0x8302, 2, 1, FpgaReg::ExtTrigOut, BurstStates(), BurstTrigOut},
        {0x8303, 0.01, 0.02, -1, BurstStates()},
        {0x8304, 90, 45, FpgaReg::Phase, BurstStates()},
        {0x8305, 2, 3, FpgaReg::BurstCycles, BurstStates({0})},
        {0x8305, 2, 3, -1, BurstStates({1, 2})},
        {0x8306, 1, 0, FpgaReg::TrigType, BurstStates({0, 2})},
        {0x8306, 1, 0, FpgaReg::BurstMode, BurstStates({1})},  // the gate's polarity
    };
    for (const CodeCase& c : cases) {
        bool useB = false;
        for (const State& s : c.states) {
            const bool reg = c.reg >= 0 && (!c.regInFirstOnly || &s == &c.states.front());
            std::ostringstream where;
            where << "code 0x" << std::hex << c.code << std::dec << " in" << Describe(s);
            EXPECT_TRUE(Reach(s)) << where.str() << ": the state itself";
            const double v = useB ? c.b : c.a;
            useB = !useB;
            board.sim().ClearLog();
            EXPECT_EQ(W(c.code, v), 1) << where.str();
            if (reg) {
                EXPECT_TRUE(Written(c.reg)) << where.str() << ": register " << c.reg;
            }
            int ok = 1;
            const double got = c.field ? c.field() : R(c.code, &ok);
            const double want = c.expect ? c.expect(s, v) : v;
            EXPECT_EQ(ok, 1) << where.str() << ": read";
            EXPECT_NEAR(got, want, std::fabs(want) * 1e-9) << where.str();
        }
    }
}

// The SCPI rows that name an entry (or send its code), in the states whose
// soft keys leave that entry out: the set is taken and its query answers it.
TEST_F(RemoteEntriesTest, EntryRowsReachTheirEntryInEveryState) {
    struct RowCase {
        std::vector<State> states;
        std::string message, reply;
    };
    const std::vector<State> sweepSources = {From({{kMode, 2}, {0x8201, 0}}), From({{kMode, 2}, {0x8201, 2}})};
    const RowCase cases[] = {
        {ModStates(4), "CHAN1:MOD:RAT 2kHZ;RAT?\n", "2.000000e+03 \r\n"},
        {AmStates(), "CHAN1:MOD:WAV SQU;WAV?\n", "SQUare\r\n"},
        {AmStates(), "CHAN1:MOD:FREQ 300;FREQ?\n", "3.000000e+02 \r\n"},
        {AmStates(), "CHAN1:MOD:DEPT 40;DEPT?\n", "4.000000e+01 \r\n"},
        {BurstStates(), "CHAN1:BURS:GAT:POL POS;POL?\n", "POSitive\r\n"},
        {BurstStates({0}), "CHAN1:BURS:PER 20mS;PER?\n", "2.000000e-02 \r\n"},
        {SweepStates(), "CHAN1:TRIG:SOUR MAN;SOUR?\n", "MANual\r\n"},
        {sweepSources, "CHAN1:TRIG:OUTP RIS;OUTP?\n", "RISe\r\n"},
        {ModStates(6), "CHAN1:PSK:PNC PN15;PNC?\n", "PN15\r\n"},
        {ModStates(7), "CHAN1:PSK:PNC PN21;PNC?\n", "PN21\r\n"},
        {ModStates(9), "CHAN1:QAM:PNC PN17;PNC?\n", "PN17\r\n"},
        {{From({{0x8008, 7}})}, "CHAN1:HARM:TOT:ORD 5;ORD?\n", "5\r\n"},
        {{From({{0x8008, 7}})}, "CHAN1:HARM:USE:TYP 43008;TYP?\n", "10240\r\n"},
        {{From({{0x8008, 4}}), From({{0x8008, 4}, {kMode, 2}})}, "CHAN1:PULS:RIS 20nS;RIS?\n", "2.000000e-08 \r\n"},
        {{From({{0x8008, 4}}), From({{0x8008, 4}, {kMode, 3}})}, "CHAN1:PULS:FALL 30nS;FALL?\n", "3.000000e-08 \r\n"},
    };
    for (const RowCase& c : cases) {
        for (const State& s : c.states) {
            EXPECT_TRUE(Reach(s)) << c.message << " in" << Describe(s) << ": the state itself";
            ScpiClearErrors();
            EXPECT_EQ(Send(c.message), c.reply) << c.message << " in" << Describe(s);
            EXPECT_TRUE(ScpiErrors().empty()) << c.message << " in" << Describe(s) << ": " << ScpiErrors().size();
        }
    }
}

// The settings a remote write would have spoiled: refused with -222 over
// SCPI and the refused-value state over the PC link, so the record the
// window saves is the one the next start takes, USB mode and all.
TEST_F(RemoteEntriesTest, ARefusedWriteLeavesARecordTheNextStartTakes) {
    const HWinfoRecord before = HWinfo;
    for (const char* message : {"DIG:IIC:ADDR 99999\n", "DIG:IIC:ADDR -1\n", "DIG:SPI:CLOC 5\n", "DIG:IIC:CLOC 0\n"}) {
        ScpiClearErrors();
        EXPECT_EQ(Send(message), "") << message;
        EXPECT_EQ(Send("SYST:ERR?\n"), "-222,\"Data out of range\"\r\n") << message;
    }
    EXPECT_EQ(W(0x8004, 5.0), 0) << "the PC link answers its refused-value state";
    EXPECT_EQ(HWinfo.I2cAddress, before.I2cAddress);
    EXPECT_EQ(HWinfo.SpiClock, before.SpiClock);
    EXPECT_EQ(HWinfo.I2cClock, before.I2cClock);
    EXPECT_EQ(ChRecord(CH1).Invert, before.Ch[0].Invert);
    EXPECT_EQ(Send("DIG:IIC:ADDR 1023;ADDR?\n"), "1023\r\n");
    ui->SysTimer_Slots();  // the periodic save
    Stop();
    Lines().clear();
    Start();
    EXPECT_FALSE(Logged("factory defaults used"));
    EXPECT_EQ(HWinfo.UsbMode, 1);
    EXPECT_EQ(HWinfo.I2cAddress, 1023);
}

// Every code a write takes, at and past the bounds of its field or entry:
// refused with the record unchanged (but the top channel), or stored so
// that the saved record loads again and gives every value back.
TEST_F(RemoteEntriesTest, AWriteIsRefusedOrStoredSoThatTheRecordLoadsAgain) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {-2147483649.0, -2147483648.0, -1e300, -inf, -100000, -1, -0.5, 0, 0.5, 1, 2, 3, 5,
                             6, 7, 8, 9, 11, 12, 16, 17, 100, 101, 360, 1000, 50000, 50001, 1e6, 1e9,
                             2147483647.0, 2147483648.0, 1e300, inf, std::numeric_limits<double>::quiet_NaN()};
    const std::vector<State> states = {From({}), From({{kMode, 3}}), From({{kModType, 0}})};
    int taken = 0;
    for (const State& s : states) {
        Reach(s);
        for (int code = 0x8000; code <= 0x8310; ++code) {
            if (code == 0x8001) continue;  // the output switch stores nothing but the on bits
            for (double v : values) {
                const HWinfoRecord before = HWinfo;
                const int ok = W(code, v);
                std::ostringstream where;
                where << "code 0x" << std::hex << code << std::dec << " with " << v << " in" << Describe(s);
                if (ok != 1) {
                    HWinfoRecord same = HWinfo;
                    same.TopCh = before.TopCh;
                    same.TopAnalogCh = before.TopAnalogCh;
                    EXPECT_EQ(std::memcmp(&before, &same, sizeof same), 0) << where.str() << ": refused, yet changed";
                    continue;
                }
                ++taken;
                int ch = -1;
                const char* bad = HWinfoCheck::FirstBadField(HWinfo, &ch);
                ASSERT_EQ(bad, nullptr) << where.str() << " stored " << bad << " of channel " << ch;
                unsigned char image[kHWinfoSize];
                TakeSettingsImage(image);
                PreSetHWI();
                ASSERT_TRUE(LoadSysParamData(image, kHWinfoSize, true)) << where.str();
                EXPECT_EQ(std::memcmp(image, &HWinfo, sizeof HWinfo), 0) << where.str() << ": the values come back";
                // The load gave the record back; a code of the state model may have left the state.
                if (code == kMode || code == 0x8008 || code == kModType) Reach(s);
            }
        }
    }
    EXPECT_GT(taken, 1000);
}

}  // namespace

// A write through another wave's group runs that group's range check first,
// which would pull the channel's frequency into that wave's bounds (a 150 MHz
// sine's to the square's, the ramp's or the harmonic's highest): it stays.
TEST_F(RemoteEntriesTest, AWriteThroughAnotherWavesGroupLeavesTheFrequency) {
    const double fast = 150e6;
    ASSERT_GT(Bandwidth.MaxSineFre, fast);
    ASSERT_LT(Bandwidth.MaxSquareFre, fast);
    ASSERT_LT(Bandwidth.MaxRampFre, fast);
    for (const Write& w : {Write{0x800b, 1.5}, Write{0x800e, 0.25}, Write{0x8011, 30}, Write{0x8015, 40},
                           Write{0x8085, 0.5}, Write{0x800a, 45}}) {
        ASSERT_TRUE(Reach(From({{0x8009, fast}})));
        const double period = Rec(&HWinfoParam::Period);
        EXPECT_EQ(W(w.code, w.value), 1) << std::hex << w.code;
        EXPECT_EQ(Rec(&HWinfoParam::Frequency), fast) << std::hex << w.code;
        EXPECT_EQ(Rec(&HWinfoParam::Period), period) << std::hex << w.code;
    }
}

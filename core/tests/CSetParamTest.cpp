/*
 * Runs CSetParam against a simulated two-FPGA board and checks what reaches the simulator:
 * register writes, block writes, image loads, waits and captured stdout. A test builds a SimBoard,
 * opens it or lets Init bring it up, calls the static methods, then compares the simulator's log
 * or chip contents with literal expectations. Event turns a logged access into a short text, and W
 * builds an expected write through the same Event, so both sides share one format. Tests that
 * compare timestamps install a Clock::ScopedVirtual before the calls they time, because the waits
 * are read as differences between log entries.
 */
#include "core/hw/CSetParam.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Access = SimFpga::Access;
using Bytes = std::vector<uint8_t>;

// Joins the payload least significant byte first, so the bytes 0x08, 0x01 give 0x108. Stopping at
// eight bytes keeps the shift below 64, the width of the result.
uint64_t Value(const Access& a) {
    uint64_t v = 0;
    for (size_t i = 0; i < a.bytes.size() && i < 8; ++i) v |= uint64_t(a.bytes[i]) << (8 * i);
    return v;
}

// A compact text per access: "C1" image load, "W1:127=0x10020" register
// write, "B0:94/93x1536" block write, "R0:538" register read.
std::string Event(const Access& a) {
    char text[64];
    // The order of the tests matters: an image load is recognised first, then a block by its kind
    // whatever its operation, and only then are reads told from plain writes.
    if (a.op == SimFpga::ImageOp)
        std::snprintf(text, sizeof text, "C%d", a.fpga);
    else if (a.kind == FpgaKind::Block)
        std::snprintf(text, sizeof text, "B%d:%u/%ux%ld", a.fpga, a.reg, a.addrReg, a.count);
    else if (a.op == SimFpga::ReadOp)
        std::snprintf(text, sizeof text, "R%d:%u", a.fpga, a.reg);
    else
        std::snprintf(text, sizeof text, "W%d:%u=0x%llx", a.fpga, a.reg, (unsigned long long)Value(a));
    return text;
}

std::vector<std::string> Events(const std::vector<Access>& log) {
    std::vector<std::string> out;
    for (const Access& a : log) out.push_back(Event(a));
    return out;
}

// Pads the value to eight bytes. Leading zero bytes do not change what Value returns, so this text
// equals that of a real one-byte or three-byte write. These texts therefore compare register and
// value but not the payload width, which the tests on bytes and count cover.
std::string W(int fpga, unsigned reg, unsigned long long v) {
    Access a{0, 0, SimFpga::WriteOp, fpga, reg, 0, 0, 0, 1, 1, {}};
    for (int i = 0; i < 8; ++i) a.bytes.push_back(uint8_t(v >> (8 * i)));
    return Event(a);
}

// The returned reference points into the caller's vector, so the log must be a named object that
// outlives it. Passing the temporary from Log() directly would leave the reference dangling after
// the statement.
const Access& Only(const std::vector<Access>& log) {
    EXPECT_EQ(log.size(), 1u);
    return log.front();
}

}  // namespace

// The flag selects a pair of bytes. With -1 both stay 0; for the other values bit 0 decides, so 3
// gives the same pair as 1, and 2 the same as 0.
TEST(CSetParamRecord, MakeCmdFillsEveryFieldAndTheFlagPair) {
    struct Case {
        int flag;
        uint8_t flagByte, notFlagByte;
    } cases[] = {{-1, 0, 0}, {0, 0, 1}, {1, 1, 0}, {3, 1, 0}, {2, 0, 1}};
    for (const Case& c : cases) {
        CSetParam::userCmd cmd;
        short buf[4];
        // The kind 0x102 and the address register 0x12388 are wider than their fields. The record
        // keeps the low bits, 2 and 0x2388.
        CSetParam::userCmd* r = CSetParam::MakeCMD(&cmd, CH2, 134, buf, 0x102, 0x12388, c.flag);
        EXPECT_EQ(r, &cmd);
        EXPECT_EQ(cmd.sync, 0xA5A5);
        EXPECT_EQ(cmd.fpga, 1);
        EXPECT_EQ(cmd.kind, 2);
        // The record has 32 bits for the buffer address. Going through uintptr_t first lets the
        // expectation drop the upper half on a 64-bit host just as the record does.
        EXPECT_EQ(cmd.data, uint32_t(uintptr_t(buf)));
        EXPECT_EQ(cmd.reg, 134);
        EXPECT_EQ(cmd.addrReg, 0x2388);
        EXPECT_EQ(cmd.flag, c.flagByte) << "flag " << c.flag;
        EXPECT_EQ(cmd.notFlag, c.notFlagByte) << "flag " << c.flag;
    }
}

// With a length argument that many bytes travel, least significant first; without one the width
// follows from the type, one byte for bool and unsigned char, two for unsigned short. A length of
// 8 on a four-byte value is filled up with zeros.
TEST(CSetParamRegister, ValuesTravelAsTheirLowBytes) {
    SimBoard board;
    board.Open();
    // Six bytes of the value are sent, so the top two, 0x11 and 0x22, are dropped and the register
    // ends up as 0x334455667788.
    CSetParam::SetFPGA_reg(CH1, 2, 0x1122334455667788ULL, 6u);  // 48-bit tuning word
    CSetParam::SetFPGA_reg(CH1, 127, 0x12345678u, 3u);
    CSetParam::SetFPGA_reg(CH2, 50, true);
    CSetParam::SetFPGA_reg(CH2, 47, (unsigned char)0x9A);
    CSetParam::SetFPGA_reg(CH2, 51, (unsigned short)0xBEEF);
    CSetParam::SetFPGA_reg(CH1, 164, 0xCAFEu, 8u);  // wider than the value: never past it
    unsigned char raw[5] = {1, 2, 3, 4, 5};
    CSetParam::SetFPGA_reg(CH1, 300, raw, 5u);

    const std::vector<Access> log = board.sim().Log();
    ASSERT_EQ(log.size(), 7u);
    const struct {
        int fpga;
        unsigned reg;
        Bytes bytes;
    } expected[] = {
        {0, 2, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33}},
        {0, 127, {0x78, 0x56, 0x34}},
        {1, 50, {0x01}},
        {1, 47, {0x9A}},
        {1, 51, {0xEF, 0xBE}},
        {0, 164, {0xFE, 0xCA, 0, 0, 0, 0, 0, 0}},
        {0, 300, {1, 2, 3, 4, 5}},
    };
    // Plain register writes carry kind 0, address register 0 and the pair 0/1, the same pair
    // MakeCMD produces for flag 0. The count is in bytes here, unlike a block's.
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].op, SimFpga::WriteOp);
        EXPECT_EQ(log[i].fpga, expected[i].fpga);
        EXPECT_EQ(log[i].reg, expected[i].reg);
        EXPECT_EQ(log[i].kind, 0u);
        EXPECT_EQ(log[i].addrReg, 0u);
        EXPECT_EQ(log[i].flag, 0u);
        EXPECT_EQ(log[i].notFlag, 1u);
        EXPECT_EQ(log[i].count, long(expected[i].bytes.size())) << "entry " << i;
        EXPECT_EQ(log[i].bytes, expected[i].bytes) << "entry " << i;
    }
    EXPECT_EQ(board.sim().Peek(0, 2), 0x334455667788ULL);
}

// For a block the count is the number of 16-bit elements, 16384, while the payload is twice that
// in bytes. Hence the factor 2 in the memory comparison.
TEST(CSetParamRegister, BlockPassesTheElementCount) {
    SimBoard board;
    board.Open();
    std::vector<short> table(16384);
    // The values run past the range of a short and wrap. Neighbours always differ by 7 modulo
    // 65536, so a shifted or swapped element shows up in the comparison.
    for (size_t i = 0; i < table.size(); ++i) table[i] = short(i * 7 - 13652);
    CSetParam::FpgaWriteBlock(CH2, 134, 136, table.data(), int(table.size()), 0);

    const std::vector<Access> log = board.sim().Log();
    const Access& a = Only(log);
    EXPECT_EQ(a.kind, 2u);
    EXPECT_EQ(a.reg, 134u);
    EXPECT_EQ(a.addrReg, 136u);
    EXPECT_EQ(a.count, 16384);
    const std::vector<uint16_t> memory = board.sim().Block(1, 134, 0);
    ASSERT_EQ(memory.size(), table.size());
    EXPECT_EQ(std::memcmp(memory.data(), table.data(), table.size() * 2), 0);
}

// The board is built without the device node, so Init reports the failure and fd stays at -1.
// Later calls must then return their presets and leave no trace in the simulator.
TEST(CSetParamRegister, WithoutTheNodeEverythingIsANoOpAndReadsKeepTheirPresets) {
    SimBoard board(false);
    Clock::ScopedVirtual clock;
    testing::internal::CaptureStdout();
    CSetParam::Init();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't Open /dev/fpga !!!\n\r");
    EXPECT_EQ(CSetParam::fd, -1);
    // If a version read still reached the simulator, this 0xFF would show up as major 3 and minor
    // 63 instead of the preset zeros.
    board.sim().Script(0, FpgaReg::LogicVer, {0xFF});
    EXPECT_STREQ(CSetParam::ReadLogicVer(), "V0.00.0000");
    EXPECT_STREQ(CSetParam::ReadLogicDate(), "0000");
    EXPECT_FALSE(CSetParam::GetInputClkValid());
    EXPECT_EQ(CSetParam::GetKey(), 0);
    CSetParam::SetBeep();
    CSetParam::SetLED(0xFFFFFF);
    EXPECT_TRUE(board.sim().Log().empty());
    EXPECT_TRUE(board.sim().ImageLoads().empty());
}

// The load count packs two things: the byte length in the low bits and the FPGA number from bit
// 28. For FPGA 1 and 2000000 bytes, which is 0x1E8480, that gives 0x10000000 | 0x1E8480 =
// 0x101E8480.
TEST(CSetParamImage, CountCarriesLengthAndFpga) {
    SimBoard board;
    QByteArray image(2000000, '\0');
    for (int i = 0; i < image.size(); ++i) image[i] = char(i * 31);
    board.root.write("/home/DateFiles/big.bit", image);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CSetParam::ConfigFpga(CH2, "/home/DateFiles/big.bit"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "file size 2000000\ndata size 2000000\nOk.\n");
    const std::vector<SimFpga::ImageLoad> loads = board.sim().ImageLoads();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].count, 0x101E8480u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(loads[0].image.data()), int(loads[0].image.size())), image);
}

// The expected texts also fix the order of the steps. The size lines appear only in the case where
// both the image and the configuration node could be opened, so a missing node is reported before
// any size is printed.
TEST(CSetParamImage, FailuresReturnMinusOneWithTheirDiagnostic) {
    struct Case {
        const char* what;
        const char* path;
        bool removeConfigNode;
        int refusals;
        const char* out;
    } cases[] = {
        {"missing image", "/none.bit", false, 0, "file open erro.\n"},
        {"missing node", "/img.bit", true, 0, "Can't Open /dev/FPGA_CFG !!!\n\r"},
        {"driver refuses", "/img.bit", false, 1, "file size 3\ndata size 3\nFail.\n"},
    };
    for (const Case& c : cases) {
        // A new board per case keeps a removed node or a pending refusal from reaching the next
        // case.
        SimBoard fresh;
        fresh.root.write("/img.bit", "abc");
        if (c.removeConfigNode) QFile::remove(fresh.root.file(FpgaPort::kConfigNode));
        fresh.sim().FailImageLoads(c.refusals);
        testing::internal::CaptureStdout();
        EXPECT_EQ(CSetParam::ConfigFpga(CH1, c.path), -1) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.what;
    }
}

// The version byte splits into two high bits and six low bits, and the text pads the minor number
// to two digits and the build to four. For the date only the upper half of the word, 0x1234, is
// shown, with its two bytes swapped and printed as hex digits: "3412".
TEST(CSetParamBoard, VersionDateClockAndKeyReads) {
    SimBoard board;
    board.Open();
    SimFpga& sim = board.sim();
    sim.Script(0, FpgaReg::LogicVer, {0x85});    // 2 << 6 | 5
    sim.Script(0, FpgaReg::LogicBuild, {42});
    sim.Script(0, FpgaReg::LogicDate, {0x12345678});
    EXPECT_STREQ(CSetParam::ReadLogicVer(), "V2.05.0042");
    EXPECT_STREQ(CSetParam::ReadLogicDate(), "3412");

    // Only the low byte counts and it must be 255: 0x1FF is valid because its low byte is 0xFF,
    // while 254 is not.
    const struct {
        uint64_t flag;
        bool valid;
    } clocks[] = {{255, true}, {254, false}, {0, false}, {0x1FF, true}};
    for (const auto& c : clocks) {
        sim.Script(0, FpgaReg::InputClkValid, {c.flag});
        EXPECT_EQ(CSetParam::GetInputClkValid(), c.valid) << c.flag;
    }

    EXPECT_EQ(CSetParam::GetKey(), SimFpga::kNoKey);
    sim.PressKey(52);
    EXPECT_EQ(CSetParam::GetKey(), 52);
    // The read that found no key counts as well, so one empty read and one key make two.
    EXPECT_EQ(sim.KeyReads(), 2u);
}

// These calls depend on their order. An empty or null argument returns the text stored by the
// first call, and a longer text is cut to 63 characters.
TEST(CSetParamBoard, SoftAndLogicDateKeepsTheLastText) {
    EXPECT_STREQ(CSetParam::SoftAndLogicDate("Nov 07 2024 / 2411"), "Nov 07 2024 / 2411");
    EXPECT_STREQ(CSetParam::SoftAndLogicDate(""), "Nov 07 2024 / 2411");
    EXPECT_STREQ(CSetParam::SoftAndLogicDate(nullptr), "Nov 07 2024 / 2411");
    const std::string longText(100, 'x');
    EXPECT_EQ(std::string(CSetParam::SoftAndLogicDate(longText.c_str())), std::string(63, 'x'));
}

TEST(CSetParamBoard, LedDriverAndBeeper) {
    SimBoard board;
    board.Open();
    Clock::ScopedVirtual clock;
    CSetParam::InitLEDDir();
    CSetParam::SetLED(0x00A1B2C3);
    CSetParam::SetBeep();
    SimFpga& sim = board.sim();
    for (unsigned reg : {35u, 36u, 37u}) EXPECT_EQ(sim.Led(reg), 255);
    // The colour word is spread by bytes, lowest first: 0xC3 goes to LED register 23, 0xB2 to 24
    // and 0xA1 to 25.
    EXPECT_EQ(sim.Led(23), 0xC3);
    EXPECT_EQ(sim.Led(24), 0xB2);
    EXPECT_EQ(sim.Led(25), 0xA1);

    const std::vector<Access> log = sim.Log();
    // Six LED registers are set, three for the direction and three for the colour, at three FPGA
    // writes each; the beep adds one more.
    ASSERT_EQ(log.size(), 6u * 3 + 1);
    // One LED write puts the value in register 159, the LED register number in 160 and then a
    // strobe in 161. The strobe must come last, when both are in place.
    const std::vector<std::string> firstLed = {Event(log[0]), Event(log[1]), Event(log[2])};
    EXPECT_EQ(firstLed, (std::vector<std::string>{W(1, 159, 255), W(1, 160, 35), W(1, 161, 1)}));
    EXPECT_EQ(log[3].timeUs - log[2].timeUs, 1000);  // 1 ms after each strobe
    const Access& beep = log.back();
    EXPECT_EQ(beep.fpga, 1);
    EXPECT_EQ(beep.reg, 116u);
    EXPECT_EQ(beep.bytes, (Bytes{0x08, 0x01}));  // 264 in 16 bits
}

// Switching on is a single write. Switching off clears register 50, waits 100 ms and only then
// writes the idle code 9 to register 1.
TEST(CSetParamBoard, OutputOffWaitsThenIdlesTheChannel) {
    SimBoard board;
    board.Open();
    Clock::ScopedVirtual clock;
    CSetParam::SetChOutput(CH1, true);
    CSetParam::SetChOutput(CH2, false);
    const std::vector<Access> log = board.sim().Log();
    EXPECT_EQ(Events(log), (std::vector<std::string>{W(0, 50, 1), W(1, 50, 0), W(1, 1, 9)}));
    EXPECT_EQ(log[2].timeUs - log[1].timeUs, 100000);
}

namespace {

// What one DAC bring-up sends to register 127: soft reset and release, the
// set-up words, the FIFO reset.
std::vector<std::string> DacEvents(int fpga) {
    // In each word the high byte is a DAC register address and the low byte its value: 0x1048 puts
    // 0x48 into register 0x10. Repeated addresses make the order significant, since the last write
    // to 0x18 leaves it at 0x00.
    const unsigned words[] = {0x0020, 0x0000, 0x1048, 0x1704, 0x0B00, 0x0CD1, 0x0DC5, 0x0A00, 0x1802, 0x1800,
                              0x1BE4, 0x1C01, 0x1D01, 0x1E01, 0x1803, 0x1800, 0x1803, 0x1800, 0x1803, 0x1800};
    std::vector<std::string> out;
    for (unsigned w : words) out.push_back(W(fpga, 127, w | 0x10000));
    return out;
}

// The clock synthesiser's set-up, word for word.
const std::vector<uint32_t> kClockWords = {
    0x000018, 0x000018, 0x000018, 0x000018, 0x000018, 0x000100, 0x000250, 0x000363, 0x000400, 0x00107C,
    0x001101, 0x001200, 0x00130C, 0x00140C, 0x001500, 0x001605, 0x001700, 0x001807, 0x001900, 0x001A00,
    0x001B00, 0x001C26, 0x001D00, 0x001E00, 0x001F4F, 0x00A001, 0x00A100, 0x00A200, 0x00A301, 0x00A400,
    0x00A500, 0x00A601, 0x00A700, 0x00A800, 0x00A901, 0x00AA00, 0x00AB00, 0x00F00C, 0x00F10C, 0x00F20C,
    0x00F30C, 0x00F40C, 0x00F50C, 0x014042, 0x014143, 0x014242, 0x014343, 0x019000, 0x019100, 0x019200,
    0x019300, 0x019400, 0x019500, 0x019600, 0x019700, 0x019800, 0x019922, 0x019A00, 0x019B11, 0x019C00,
    0x019D00, 0x019E22, 0x019F00, 0x01A011, 0x01A100, 0x01A200, 0x01A300, 0x01E000, 0x01E102, 0x023000,
    0x023100, 0x023200, 0x0FFF00, 0x023201, 0x100038, 0x10015C, 0x100225, 0x100300, 0x100400, 0x100500,
    0x100600, 0x100740, 0x100810, 0x100904, 0x100A04, 0x100B04, 0x100C04, 0x100D00, 0x100E00, 0x100F13,
};

// Creates the FPGA image, runs the start-up and returns its log as texts. A caller that checks
// times must already hold a virtual clock. Fetching the captured output, even unused, ends the
// capture, because only one can be active at a time.
std::vector<std::string> Init(SimBoard& board) {
    board.root.write(CSetParam::kFpgaImage, "stand-in image");
    testing::internal::CaptureStdout();
    CSetParam::Init();
    testing::internal::GetCapturedStdout();
    return Events(board.sim().Log());
}

}  // namespace

TEST(CSetParamInit, BringsTheBoardUpInOrder) {
    SimBoard board;
    Clock::ScopedVirtual clock;
    const std::vector<std::string> events = Init(board);
    const std::vector<Access> log = board.sim().Log();

    // Images and DACs start with FPGA 1, the fine-amplitude tables with FPGA 0. Each channel is
    // idled straight after its own image is loaded. In all there are 6 + 2 * 20 + 90 * 3 + 2 * 3 =
    // 322 entries.
    std::vector<std::string> expected = {"C1", W(1, 50, 0), W(1, 1, 9), "C0", W(0, 50, 0), W(0, 1, 9)};
    for (int fpga : {1, 0})
        for (const std::string& e : DacEvents(fpga)) expected.push_back(e);
    const size_t firstClock = expected.size();
    const std::vector<uint32_t> words = board.sim().LmkWords();
    // This has to stop the test on a mismatch, because the checks below index the words up to 89.
    ASSERT_EQ(words, kClockWords);
    for (uint32_t w : kClockWords) {
        // A clock word is placed in register 138, then register 142 goes low and high to pass it
        // on.
        expected.push_back(W(1, 138, w));
        expected.push_back(W(1, 142, 0));
        expected.push_back(W(1, 142, 1));
    }
    const size_t firstFine = expected.size();
    for (int fpga : {0, 1}) {
        expected.push_back(W(fpga, 92, 1));
        expected.push_back("B" + std::to_string(fpga) + ":94/93x1536");
        expected.push_back(W(fpga, 92, 0));
    }
    EXPECT_EQ(events, expected);
    ASSERT_EQ(log.size(), expected.size());

    // The clock words as the table gives them: five resets, the marker and the update, the second device last.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(words[size_t(i)], 0x000018u);
    EXPECT_EQ(words[5], 0x000100u);
    EXPECT_EQ(words[72], 0x0FFF00u);
    EXPECT_EQ(words[73], 0x023201u);
    EXPECT_EQ(words[74], 0x100038u);
    EXPECT_EQ(words[89], 0x100F13u);

    // Waits: 100 ms after the output relay, 10 ms per DAC word, 1 ms per clock
    // word, 200 ms before the fine-amplitude tables.
    EXPECT_EQ(log[2].timeUs - log[1].timeUs, 100000);
    EXPECT_EQ(log[7].timeUs - log[6].timeUs, 10000);
    EXPECT_EQ(log[6 + 8].timeUs - log[6 + 7].timeUs, 110000);  // settling after 0x0A00
    EXPECT_EQ(log[6 + 10].timeUs - log[6 + 9].timeUs, 110000);  // and after 0x1800
    EXPECT_EQ(log[6 + 2].timeUs - log[6 + 1].timeUs, 110000);   // after the reset release
    // The 1 ms wait per word plus 2 microseconds spent across its three writes.
    EXPECT_EQ(log[firstClock + 3].timeUs - log[firstClock].timeUs, 1002);
    // The 200 ms pause comes on top of the 1 ms wait that ends the last clock word.
    EXPECT_EQ(log[firstFine].timeUs - log[firstFine - 1].timeUs, 201000);

    for (int fpga : {0, 1}) {
        EXPECT_EQ(board.sim().Block(fpga, 94, 0), std::vector<uint16_t>(1536, 0xFFFF)) << fpga;
        // FPGA 1 is loaded first, so its load sits at index 0. The image is 14 bytes long, which
        // makes its count 0x1000000E.
        EXPECT_EQ(board.sim().ImageLoads()[size_t(1 - fpga)].count, 14u | unsigned(fpga) << 28);
    }

    // Once open, the port is never brought up a second time.
    CSetParam::Init();
    EXPECT_EQ(board.sim().Log().size(), expected.size());
}

// Refusals are used up in the order of the loads. Two still let FPGA 1 succeed on its third try;
// three make it give up, so its idle writes are absent; six exhaust both images. In each case the
// DAC set-up follows.
TEST(CSetParamInit, RetriesEachImageThreeTimes) {
    struct Case {
        int refusals;
        std::vector<std::string> start;  // everything before the DAC words
    } cases[] = {
        {2, {"C1", "C1", "C1", W(1, 50, 0), W(1, 1, 9), "C0", W(0, 50, 0), W(0, 1, 9)}},
        {3, {"C1", "C1", "C1", "C0", W(0, 50, 0), W(0, 1, 9)}},
        {6, {"C1", "C1", "C1", "C0", "C0", "C0"}},
    };
    for (const Case& c : cases) {
        SimBoard board;
        Clock::ScopedVirtual clock;
        board.sim().FailImageLoads(c.refusals);
        const std::vector<std::string> events = Init(board);
        // The extra entry guarantees that the first DAC word, read below at index start.size(),
        // exists.
        ASSERT_GT(events.size(), c.start.size() + 1);
        EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + long(c.start.size())), c.start)
            << c.refusals << " refusals";
        EXPECT_EQ(events[c.start.size()], W(1, 127, 0x10020)) << "start-up goes on";
    }
}

TEST(CSetParamInit, ChipsHoldTheirSetUp) {
    SimBoard board;
    Clock::ScopedVirtual clock;
    Init(board);
    SimFpga& sim = board.sim();
    const struct {
        unsigned addr;
        int value;
    } dac[] = {{0x00, 0x00}, {0x10, 0x48}, {0x17, 0x04}, {0x0B, 0x00}, {0x0C, 0xD1}, {0x0D, 0xC5},
               {0x0A, 0x00}, {0x18, 0x00}, {0x1B, 0xE4}, {0x1C, 0x01}, {0x1D, 0x01}, {0x1E, 0x01}};
    for (int fpga : {0, 1})
        for (const auto& r : dac) EXPECT_EQ(sim.Ad9122(fpga, r.addr), r.value) << fpga << " reg " << r.addr;
    // A register the set-up does not write reads as -1.
    EXPECT_EQ(sim.Ad9122(0, 0x40), -1);

    // A clock word holds the device in bit 20, a 12-bit address and the value in the low byte:
    // 0x019922 is device 0, address 0x199, value 0x22, and 0x100038 is device 1, address 0x00.
    // Address 0x232 is written twice, and the later 0x01 remains.
    const struct {
        int device;
        unsigned addr;
        int value;
    } lmk[] = {{0, 0x000, 0x18}, {0, 0x010, 0x7C}, {0, 0x1C, 0x26}, {0, 0x199, 0x22},
                 {0, 0x232, 0x01}, {0, 0xFFF, 0x00}, {1, 0x00, 0x38},  {1, 0x0F, 0x13}};
    for (const auto& r : lmk) EXPECT_EQ(sim.Lmk(r.device, r.addr), r.value) << r.device << " reg " << r.addr;
    EXPECT_EQ(sim.Lmk(1, 0x10), -1);
}

#include "core/hw/CSetParam.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

// A console writing the LED driver's registers one at a time while the GUI
// thread updates the LEDs: every value/register/strobe sequence reaches the
// driver whole, and the driver latches only the updater's values.
TEST(FpgaTransaction, ConsoleWritesNeverSplitAnLedSequence) {
    SimBoard board;
    board.Open();
    constexpr unsigned char kConsoleValue = 0xA5;
    const CH_Num panel = CH_Num(kPanelFpga);
    std::atomic<bool> stop{false};
    std::thread console([&] {
        while (!stop) {
            CSetParam::SetFPGA_reg(panel, FpgaReg::LedValue, kConsoleValue);
            CSetParam::SetFPGA_reg(panel, FpgaReg::LedReg, (unsigned char)99);
            // Keeps the access log within what it holds.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    constexpr int kUpdates = 300;
    for (int i = 0; i < kUpdates; ++i) CSetParam::SetLED_reg(23, (unsigned char)(i % 200));
    stop = true;
    console.join();

    const std::vector<SimFpga::Access> log = board.sim().Log();
    int strobes = 0;
    for (size_t k = 0; k < log.size(); ++k) {
        const SimFpga::Access& a = log[k];
        if (a.fpga != kPanelFpga || a.reg != FpgaReg::LedStrobe) continue;
        ASSERT_GE(k, 2u);
        EXPECT_EQ(log[k - 1].reg, FpgaReg::LedReg) << "at " << k;
        EXPECT_EQ(log[k - 1].bytes, std::vector<uint8_t>{23}) << "at " << k;
        EXPECT_EQ(log[k - 2].reg, FpgaReg::LedValue) << "at " << k;
        EXPECT_EQ(log[k - 2].bytes, std::vector<uint8_t>{uint8_t(strobes % 200)}) << "at " << k;
        ++strobes;
    }
    EXPECT_EQ(strobes, kUpdates);
    EXPECT_EQ(board.sim().Led(23), (kUpdates - 1) % 200);
    EXPECT_EQ(board.sim().Led(99), -1) << "the console's own writes latch nothing";
}

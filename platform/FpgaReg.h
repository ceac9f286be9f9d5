#pragma once
#include <cstdint>

// Register numbers of the two signal FPGAs, shared by the CSetParam writers
// and the simulated FPGA pair.
namespace FpgaReg {
constexpr uint16_t WorkMode = 1;          // channel FPGA, 1 byte
constexpr uint16_t ChOutput = 50;         // output relay, 1 byte
constexpr uint16_t FineAmpEnable = 92;    // fine-amplitude table upload enable
constexpr uint16_t FineAmpAddr = 93;      // its block address register
constexpr uint16_t FineAmpData = 94;      // its block data register
constexpr uint16_t Ad5627Word = 99;       // offset DAC serial word, 3 bytes
constexpr uint16_t Ad5627Strobe = 102;    // offset DAC strobe
constexpr uint16_t ArbUploadEnable = 107; // arbitrary-wave upload running
constexpr uint16_t Beep = 116;            // FPGA 1, 2 bytes
constexpr uint16_t Ad9122Word = 127;      // DAC serial word, 3 bytes
constexpr uint16_t LmkWord = 138;         // FPGA 1, clock synthesiser word, 3 bytes
constexpr uint16_t LmkStrobe = 142;       // FPGA 1, 0 then 1
constexpr uint16_t LedValue = 159;        // FPGA 1, LED driver value
constexpr uint16_t LedReg = 160;          // FPGA 1, LED driver register
constexpr uint16_t LedStrobe = 161;       // FPGA 1, LED driver strobe
constexpr uint16_t DacMode = 198;         // offset DAC target: 0 channel, 1 counter levels
constexpr uint16_t WaveOutEn = 209;       // table bank select for uploads
constexpr uint16_t LogicDate = 533;       // FPGA 0, 4 bytes
constexpr uint16_t LogicVer = 538;        // FPGA 0, 1 byte
constexpr uint16_t LogicBuild = 539;      // FPGA 0, 1 byte
constexpr uint16_t InputClkValid = 704;   // FPGA 0, 255 with an external reference
constexpr uint16_t Key = 705;             // FPGA 1, raw scan code of the last key
}  // namespace FpgaReg

// The FPGA that carries the key scan, LEDs, beeper and clock synthesiser.
constexpr int kPanelFpga = 1;

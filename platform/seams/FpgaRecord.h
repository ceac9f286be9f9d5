#pragma once
#include <cstddef>
#include <cstdint>

// The command record of the FPGA driver "/dev/fpga". It is the buffer of one
// read() or write(); the count of that call is the length of the data that
// `data` points to (bytes for a register, 16-bit elements for a block).
// Little-endian, 16 bytes, the same on the 32-bit board and on a PC. On a
// 64-bit PC the 32-bit `data` field cannot hold the pointer, so the port is
// handed the pointer beside the record.
struct FpgaRecord {
    uint16_t sync;     // 0xA5A5
    uint8_t fpga;      // 0 CH1's FPGA, 1 CH2's
    uint8_t kind;      // 0 register, 2 block of 16-bit elements
    uint32_t data;     // address of the caller's buffer (low 32 bits on a PC)
    uint16_t reg;      // register, or the data register of a block
    uint16_t addrReg;  // 0, or the register holding a block's write address
    uint8_t flag;
    uint8_t notFlag;
    uint8_t pad[2];    // alignment, never set
};

static_assert(sizeof(FpgaRecord) == 16, "driver record is 16 bytes");
static_assert(offsetof(FpgaRecord, sync) == 0, "sync at 0");
static_assert(offsetof(FpgaRecord, fpga) == 2, "fpga at 2");
static_assert(offsetof(FpgaRecord, kind) == 3, "kind at 3");
static_assert(offsetof(FpgaRecord, data) == 4, "data at 4");
static_assert(offsetof(FpgaRecord, reg) == 8, "reg at 8");
static_assert(offsetof(FpgaRecord, addrReg) == 10, "addrReg at 10");
static_assert(offsetof(FpgaRecord, flag) == 12, "flag at 12");
static_assert(offsetof(FpgaRecord, notFlag) == 13, "notFlag at 13");

namespace FpgaKind {
constexpr uint8_t Register = 0;
constexpr uint8_t Block = 2;
}  // namespace FpgaKind

constexpr uint16_t kFpgaSync = 0xA5A5;

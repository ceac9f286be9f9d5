#pragma once
#include <cstddef>
#include <cstdint>

// The 12-byte USBTMC bulk header (little-endian, as the board and the PC are).
#pragma pack(push, 1)
struct usb_tmc_bulk_header {
    uint8_t MsgID;
    uint8_t bTag;
    uint8_t bTagInverse;
    uint8_t reserved;
    uint32_t TransferSize;
    uint8_t bmTransferAttributes;
    uint8_t TermChar;
    uint8_t reserved2[2];
};
#pragma pack(pop)
static_assert(sizeof(usb_tmc_bulk_header) == 12, "USBTMC bulk header");
static_assert(offsetof(usb_tmc_bulk_header, bTagInverse) == 2, "USBTMC bulk header");
static_assert(offsetof(usb_tmc_bulk_header, TransferSize) == 4, "USBTMC bulk header");
static_assert(offsetof(usb_tmc_bulk_header, bmTransferAttributes) == 8, "USBTMC bulk header");
static_assert(offsetof(usb_tmc_bulk_header, TermChar) == 9, "USBTMC bulk header");

namespace Usbtmc {
constexpr uint8_t DEV_DEP_MSG_OUT = 1;
constexpr uint8_t REQUEST_DEV_DEP_MSG_IN = 2;
constexpr uint8_t DEV_DEP_MSG_IN = 2;
constexpr uint8_t VENDOR_SPECIFIC_OUT = 126;
constexpr uint8_t REQUEST_VENDOR_SPECIFIC_IN = 127;
constexpr uint8_t kEom = 0x01;             // OUT: last transfer of the message
constexpr uint8_t kTermCharEnabled = 0x02; // IN request
constexpr size_t kHeaderSize = sizeof(usb_tmc_bulk_header);
constexpr size_t kPacketSize = 512;        // high-speed bulk packets
}  // namespace Usbtmc

#pragma once
#include <cstddef>
#include <cstdint>

// The ".ddf" pattern file: a 64-byte head and up to 1024 bytes of 16-bit
// little-endian pattern words. Made outside the instrument and only read
// here, so every field is checked before it is used. Qt-free.
#pragma pack(push, 1)
struct DDF_HEAD {
    char magic[4];          // "ddf" and a zero byte
    uint32_t crc;           // DdfFile::ImageCrc of the file
    uint32_t lengthLess12;  // file length - 12
    uint32_t reserved12;    // its even bytes enter the CRC
    uint32_t channelMask;   // bit k: line Dk is drawn in the preview
    uint32_t dataLength;    // file length - 64
    uint8_t reserved24[40];
};
#pragma pack(pop)
static_assert(sizeof(DDF_HEAD) == 64, "ddf head");
static_assert(offsetof(DDF_HEAD, crc) == 4, "ddf crc");
static_assert(offsetof(DDF_HEAD, lengthLess12) == 8, "ddf length word");
static_assert(offsetof(DDF_HEAD, reserved12) == 12, "ddf byte 12");
static_assert(offsetof(DDF_HEAD, channelMask) == 16, "ddf mask");
static_assert(offsetof(DDF_HEAD, dataLength) == 20, "ddf data length");
static_assert(offsetof(DDF_HEAD, reserved24) == 24, "ddf byte 24");

namespace DdfFile {

constexpr size_t kHeadSize = sizeof(DDF_HEAD);
constexpr size_t kMaxData = 1024;
constexpr size_t kMaxFile = kHeadSize + kMaxData;  // 1088
constexpr size_t kCrcStart = 12;

enum Check {
    kAccepted = 0,
    kTooShort,     // 64 bytes or fewer
    kTooLong,      // more data than the buffer holds
    kMagic,
    kLengthWord,
    kDataLength,
    kCrc,
};

// Text of a check for the diagnostic line.
const char* CheckName(Check check);

// CRC::Crc32 over the words from byte 12: the standard CRC-32 of the bytes at
// offsets 12, 14, 16, ... (odd bytes and an odd last byte do not enter).
uint32_t ImageCrc(const unsigned char* bytes, size_t size);

// Checks a whole image for a buffer of maxData bytes; on kAccepted the head
// is copied out and the pattern is bytes + kHeadSize, head.dataLength long.
Check CheckImage(const unsigned char* bytes, size_t size, size_t maxData, DDF_HEAD& head);

}  // namespace DdfFile

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A digital-output data file: the CRC-16/XMODEM of the text, the text's
// format and the text, one Latin-1 byte per character. Qt-free.
#pragma pack(push, 1)
struct DIGIT_DATA_HEAD {
    uint16_t crc;    // CRC::CRC16 of the text bytes
    int32_t format;  // 0 decimal bytes, 1 hexadecimal bytes, 2 characters
};
#pragma pack(pop)
static_assert(sizeof(DIGIT_DATA_HEAD) == 6, "data file head");
static_assert(offsetof(DIGIT_DATA_HEAD, format) == 2, "data file format");

namespace DigitDataFile {

constexpr size_t kHeadSize = sizeof(DIGIT_DATA_HEAD);
constexpr int kFormats = 3;

enum Check {
    kAccepted = 0,
    kTooShort,  // no whole head
    kCrc,
    kFormat,    // not 0-2
};

const char* CheckName(Check check);

// On kAccepted, format is the file's and the text is bytes + kHeadSize up
// to the end; otherwise format is left as it was.
Check Decode(const unsigned char* bytes, size_t size, int& format);

std::vector<unsigned char> Encode(const unsigned char* text, size_t size, int format);

}  // namespace DigitDataFile

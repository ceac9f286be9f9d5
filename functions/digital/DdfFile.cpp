/*
 * Decides whether a pattern image may be used, testing its size, magic, both length words and then
 * the CRC. CheckImage works on its own copy of the head and hands it out only when all tests pass,
 * so a refusal leaves the caller's head untouched. CheckName turns the outcome into text.
 */
#include "functions/digital/DdfFile.h"

#include "core/record/CRC.h"

#include <cstring>

namespace DdfFile {

const char* CheckName(Check check) {
    switch (check) {
    case kAccepted: return "accepted";
    case kTooShort: return "64 bytes or fewer";
    case kTooLong: return "more than 1024 data bytes";
    case kMagic: return "magic";
    case kLengthWord: return "length word";
    case kDataLength: return "data-length word";
    case kCrc: return "CRC-32";
    }
    return "unknown";
}

uint32_t ImageCrc(const unsigned char* bytes, size_t size) {
    if (size <= kCrcStart) return CRC::CRC32(nullptr, 0);
    // The words go through a small aligned buffer: the image may sit anywhere.
    constexpr size_t kChunk = 64;
    unsigned short words[kChunk];
    // The division drops an odd last byte: 67 bytes give 55 / 2 = 27 words.
    size_t left = (size - kCrcStart) / 2;
    const unsigned char* p = bytes + kCrcStart;
    uint32_t crc = 0;
    while (left > 0) {
        const size_t n = left < kChunk ? left : kChunk;
        for (size_t i = 0; i < n; ++i) words[i] = static_cast<unsigned short>(p[2 * i] | p[2 * i + 1] << 8);
        // Each chunk continues from the previous result, so the chunk size does not affect the
        // CRC.
        crc = CRC::Crc32(words, unsigned(n), crc);
        p += 2 * n;
        left -= n;
    }
    return crc;
}

Check CheckImage(const unsigned char* bytes, size_t size, size_t maxData, DDF_HEAD& head) {
    if (size <= kHeadSize) return kTooShort;
    // The subtraction cannot wrap, because shorter images have already been refused.
    if (size - kHeadSize > maxData) return kTooLong;
    DDF_HEAD h;
    std::memcpy(&h, bytes, sizeof h);
    if (std::memcmp(h.magic, "ddf", 4) != 0) return kMagic;
    if (h.lengthLess12 != size - 12) return kLengthWord;
    if (h.dataLength != size - kHeadSize) return kDataLength;
    if (h.crc != ImageCrc(bytes, size)) return kCrc;
    head = h;
    return kAccepted;
}

}  // namespace DdfFile

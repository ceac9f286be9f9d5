/*
 * Both checksums advance one table lookup per element, using 256-entry tables built at compile
 * time.
 */
#include "core/record/CRC.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeTable32() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<uint16_t, 256> MakeTable16() {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 8;
        // Bits shifted past bit 15 stay in c untested; for i = 1 it ends as 0x11021, which the
        // cast cuts to 0x1021.
        for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? (c << 1) ^ 0x1021u : c << 1;
        t[i] = static_cast<uint16_t>(c);
    }
    return t;
}

constexpr std::array<uint32_t, 256> kTable32 = MakeTable32();
constexpr std::array<uint16_t, 256> kTable16 = MakeTable16();
static_assert(kTable32[1] == 0x77073096u, "CRC-32 table");
static_assert(kTable16[1] == 0x1021u, "CRC-16 table");

}  // namespace

uint32_t CRC::Crc32(const volatile unsigned short* words, unsigned int count, unsigned int seed) {
    // Undoes the previous call's final inversion, so a chained call resumes its register; count 0
    // returns the seed unchanged.
    uint32_t h = ~seed;
    for (unsigned int i = 0; i < count; ++i) h = kTable32[(h ^ words[i]) & 0xFF] ^ (h >> 8);
    return ~h;
}

uint16_t CRC::Crc16(const volatile unsigned char* bytes, unsigned int count, unsigned short seed) {
    uint16_t h = seed;
    // No inversion here, so the seed is the register itself; the cast drops bits shifted past 16.
    for (unsigned int i = 0; i < count; ++i)
        h = static_cast<uint16_t>(kTable16[((h >> 8) ^ bytes[i]) & 0xFF] ^ (h << 8));
    return h;
}

#pragma once
#include <cstdint>

// The two checksums of the system. The CRC-32 steps over 16-bit words of which
// only the low byte enters; the CRC-16 is CRC-16/XMODEM. Both chain: pass the
// previous result as the seed.
class CRC {
public:
    CRC() = delete;

    // Standard reflected CRC-32 (0xEDB88320, inverted in and out) of the low
    // bytes of count words.
    static uint32_t Crc32(const volatile unsigned short* words, unsigned int count, unsigned int seed);
    static uint32_t CRC32(const volatile unsigned short* words, unsigned int count) { return Crc32(words, count, 0); }

    // CRC-16, polynomial 0x1021, most significant bit first, no final inversion.
    static uint16_t Crc16(const volatile unsigned char* bytes, unsigned int count, unsigned short seed);
    static uint16_t CRC16(const volatile unsigned char* bytes, unsigned int count) { return Crc16(bytes, count, 0); }
};

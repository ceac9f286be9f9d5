#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Strict forms of the LAN texts of the settings record and of the address
// editors. Commands never take a stored or typed text as it stands: they take
// the text rebuilt from the parsed numbers.
namespace LanAddress {

using Quad = std::array<uint8_t, 4>;
using Mac = std::array<uint8_t, 6>;

// Four groups of 1-3 decimal digits, each at most 255, joined by '.', ending
// with a NUL within size bytes. An empty text fails.
bool ParseQuad(const char* text, size_t size, Quad* out = nullptr);
// Six groups of two hexadecimal digits joined by ':', ending with a NUL
// within size bytes. An empty text fails.
bool ParseMac(const char* text, size_t size, Mac* out = nullptr);

// Command forms: "192.168.1.10" (no leading zeros); "00:1A:2B:3C:4D:5E".
std::string QuadArg(const Quad& quad);
std::string MacArg(const Mac& mac);

// The editor form of an IPv4 number whose most significant byte is the first
// group: "192.168.001.010".
std::string PaddedQuad(uint32_t address);

}  // namespace LanAddress

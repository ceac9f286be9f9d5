/*
 * Turns LAN texts into bytes and bytes back into text. The parsers first make sure of a terminator
 * inside the field, then walk the groups and write the result only after the whole text has
 * matched. The formatters work from numbers alone.
 */
#include "core/record/LanAddress.h"

#include <cstdio>
#include <cstring>

namespace LanAddress {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The parsers read ahead without counting bytes; this NUL is what stops them inside the field.
bool Terminated(const char* text, size_t size) {
    return text && size > 0 && std::memchr(text, 0, size) != nullptr;
}

}  // namespace

bool ParseQuad(const char* text, size_t size, Quad* out) {
    if (!Terminated(text, size)) return false;
    Quad quad{};
    const char* p = text;
    for (int group = 0; group < 4; ++group) {
        if (group > 0 && *p++ != '.') return false;
        int value = 0, digits = 0;
        // Takes three digits at most: "1921" leaves a '1' where '.' or the end must be, and fails.
        for (; IsDigit(*p) && digits < 3; ++p, ++digits) value = value * 10 + (*p - '0');
        if (digits == 0 || value > 255) return false;
        quad[size_t(group)] = uint8_t(value);
    }
    if (*p != '\0') return false;
    if (out) *out = quad;
    return true;
}

bool ParseMac(const char* text, size_t size, Mac* out) {
    if (!Terminated(text, size)) return false;
    Mac mac{};
    const char* p = text;
    for (int group = 0; group < 6; ++group) {
        if (group > 0 && *p++ != ':') return false;
        const int hi = HexValue(p[0]);
        // The second digit is read only after a valid first, which may otherwise be the field's
        // last byte.
        const int lo = hi < 0 ? -1 : HexValue(p[1]);
        if (lo < 0) return false;
        mac[size_t(group)] = uint8_t(hi << 4 | lo);
        p += 2;
    }
    if (*p != '\0') return false;
    if (out) *out = mac;
    return true;
}

std::string QuadArg(const Quad& q) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", q[0], q[1], q[2], q[3]);
    return text;
}

std::string MacArg(const Mac& m) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}

std::string PaddedQuad(uint32_t a) {
    char text[16];
    std::snprintf(text, sizeof text, "%03u.%03u.%03u.%03u", a >> 24 & 0xFF, a >> 16 & 0xFF, a >> 8 & 0xFF,
                  a & 0xFF);
    return text;
}

}  // namespace LanAddress

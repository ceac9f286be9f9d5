// LAN texts: an accepted text rebuilds to a command argument that parses to
// the same numbers, and the padded editor form of an address parses back too.
// A first byte 1 selects the MAC form; the rest is the field.
#include "core/record/LanAddress.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool mac = data[0] == 1;
    const std::vector<char> field(data + 1, data + size);
    if (field.empty()) return 0;
    if (mac) {
        LanAddress::Mac parsed{}, again{};
        if (!LanAddress::ParseMac(field.data(), field.size(), &parsed)) return 0;
        const std::string arg = LanAddress::MacArg(parsed);
        Check(LanAddress::ParseMac(arg.c_str(), arg.size() + 1, &again) && again == parsed);
        return 0;
    }
    LanAddress::Quad parsed{}, again{}, padded{};
    if (!LanAddress::ParseQuad(field.data(), field.size(), &parsed)) return 0;
    const std::string arg = LanAddress::QuadArg(parsed);
    Check(LanAddress::ParseQuad(arg.c_str(), arg.size() + 1, &again) && again == parsed);
    const uint32_t number = uint32_t(parsed[0]) << 24 | parsed[1] << 16 | parsed[2] << 8 | parsed[3];
    const std::string text = LanAddress::PaddedQuad(number);
    Check(text.size() == 15 && LanAddress::ParseQuad(text.c_str(), text.size() + 1, &padded) && padded == parsed);
    return 0;
}

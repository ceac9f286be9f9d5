#pragma once
#include "core/HWinfo.h"

#include <cstddef>
#include <cstdint>

// Field checks of a settings image that comes from outside ("Parm.dat", a
// ".set" file, an image received over SCPI or the PC link), after its check
// word: every choice and integer field within its list or range, every double
// finite, every text terminated within its field, the LAN texts a dotted quad
// or a MAC address (or empty). An image the instrument saved itself passes.
namespace HWinfoCheck {

// Ranges of the digital output's integer settings: the panel's items keep
// them and the field checks hold them.
struct IntRange {
    int32_t lo, hi;
};
constexpr IntRange kUartClock{10, 1843200};  // the field holds 0 until the free rate is first set
constexpr IntRange kI2cClock{10000, 1000000};
constexpr IntRange kI2cAddress{0, 1023};
constexpr IntRange kSpiClock{10000, 40000000};
constexpr IntRange kDArbClock{1000, 40000000};

// The name of the first field that fails, as HWinfo.h names it, or nullptr
// when the image passes; channel gets 0 or 1 for a channel field, else -1.
const char* FirstBadField(const HWinfoRecord& image, int* channel = nullptr);
inline bool Passes(const HWinfoRecord& image) { return FirstBadField(image) == nullptr; }

// LAN texts: an address is empty (NUL first) or four groups of 1-3 decimal
// digits, each at most 255, joined by '.'; a MAC is empty or six groups of
// two hexadecimal digits joined by ':'. Either ends with a NUL inside the field.
bool IsAddressField(const char* field, size_t size);
bool IsMacField(const char* field, size_t size);

// Whether one field would pass holding value: the writers of the record ask
// before they store, so the program never saves a record its next start
// refuses. offset is the field's byte in HWinfoParam (channel fields) or in
// HWinfoRecord (the others); a double field may be one element of an array.
// A field without a rule takes any value of its type.
bool ChannelFieldTakes(size_t offset, int32_t value);
bool ChannelFieldTakes(size_t offset, double value);
bool SystemFieldTakes(size_t offset, int32_t value);
bool SystemFieldTakes(size_t offset, double value);

}  // namespace HWinfoCheck

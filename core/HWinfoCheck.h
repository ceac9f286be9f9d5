#pragma once
#include "core/HWinfo.h"

#include <cstddef>

// Field checks of a settings image that comes from outside ("Parm.dat", a
// ".set" file, an image received over SCPI or the PC link), after its check
// word: every choice and integer field within its list or range, every double
// finite, every text terminated within its field, the LAN texts a dotted quad
// or a MAC address (or empty). An image the instrument saved itself passes.
namespace HWinfoCheck {

// The name of the first field that fails, as HWinfo.h names it, or nullptr
// when the image passes; channel gets 0 or 1 for a channel field, else -1.
const char* FirstBadField(const HWinfoRecord& image, int* channel = nullptr);
inline bool Passes(const HWinfoRecord& image) { return FirstBadField(image) == nullptr; }

// LAN texts: an address is empty (NUL first) or four groups of 1-3 decimal
// digits, each at most 255, joined by '.'; a MAC is empty or six groups of
// two hexadecimal digits joined by ':'. Either ends with a NUL inside the field.
bool IsAddressField(const char* field, size_t size);
bool IsMacField(const char* field, size_t size);

}  // namespace HWinfoCheck

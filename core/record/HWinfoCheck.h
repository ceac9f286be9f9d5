#pragma once
#include "core/record/ChannelState.h"
#include "core/record/HWinfo.h"

#include <cstddef>
#include <cstdint>

// Field checks of a settings image that comes from outside ("Parm.dat", a
// ".set" file, an image received over SCPI or the PC link), after its check
// word: every choice and integer field within its list or range, every double
// finite (and within its range where the record gives one), every text
// terminated within its field, the LAN texts a dotted quad or a MAC address
// (or empty). An image the instrument saved itself passes. The same rules
// decide every single write (menus, SCPI, parameter codes), so the program
// never stores a value its next start refuses.
namespace HWinfoCheck {

// Ranges the panels' items keep as well; each has its one home here.
struct IntRange {
    int32_t lo, hi;
};
struct RealRange {
    double lo, hi;
};
constexpr IntRange kLoad{LOAD_MIN, LOAD_HIGH_Z};
constexpr IntRange kUartClock{10, 1843200};  // the field holds 0 until the free rate is first set
constexpr IntRange kI2cClock{10000, 1000000};
constexpr IntRange kI2cAddress{0, 1023};
constexpr IntRange kSpiClock{10000, 40000000};
constexpr IntRange kDArbClock{1000, 40000000};
constexpr IntRange kBrightness{1, 100};
constexpr RealRange kCounterLevel{-2.5, 2.5};
constexpr RealRange kCounterSensitivity{0.0, 100.0};
constexpr RealRange kUartInterval{0.001, 10.0};

enum Kind {
    kRange,    // int32 within [lo, hi] (0 too when unsetToo)
    kChoices,  // int32, one of the values whose bits `choices` holds (values 0-31)
    kReal,     // doubles, each finite and within [lo, hi]
    kText,     // a NUL inside the field
    kAddress,  // dotted quad or empty
    kMac,      // MAC address or empty
};

// One field's rule. offset is in HWinfoParam for a channel rule, in
// HWinfoRecord for the others; size covers the whole field (all elements of
// an array).
struct FieldRule {
    const char* name;
    int offset;
    int size;
    Kind kind;
    double lo, hi;
    uint32_t choices;
    bool unsetToo;
};

struct RuleList {
    const FieldRule* first;
    size_t count;
    const FieldRule* begin() const { return first; }
    const FieldRule* end() const { return first + count; }
};
RuleList ChannelRules();
RuleList SystemRules();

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
// before they store. offset is the field's byte in HWinfoParam (channel
// fields) or in HWinfoRecord (the others); a double field may be one element
// of an array. A field without a rule takes any value of its type.
bool ChannelFieldTakes(size_t offset, int32_t value);
bool ChannelFieldTakes(size_t offset, double value);
bool SystemFieldTakes(size_t offset, int32_t value);
bool SystemFieldTakes(size_t offset, double value);

}  // namespace HWinfoCheck

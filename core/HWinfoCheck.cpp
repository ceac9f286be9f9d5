/*
 * Checks the raw bytes of a settings record against two rule tables, one for the fields of a
 * channel and one for those of the system. Each rule gives a field's offset, size and kind, and
 * one function decides from these whether the bytes hold an acceptable value. A whole image is
 * walked rule by rule, system first, until a field fails; a single value can also be checked on
 * its own, matched to its rule by offset. The tables are constant, so the calls share no changing
 * state and need no order.
 */
#include "core/HWinfoCheck.h"
#include "core/LanAddress.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace HWinfoCheck {
namespace {

enum Kind {
    kRange,    // int32 within [lo, hi]
    kChoices,  // int32, one of the values whose bits hi holds (values 0-31)
    kFinite,   // doubles, each finite
    kText,     // a NUL inside the field
    kAddress,  // dotted quad or empty
    kMac,      // MAC address or empty
};

// lo and hi are the limits of a range; for choices hi is the bit set instead. The other kinds
// ignore both, and their rules leave them at 0.
struct Rule {
    const char* name;
    int offset;  // in HWinfoParam for channel rules, in HWinfoRecord for the others
    int size;
    Kind kind;
    int64_t lo, hi;
};

constexpr int64_t kAnyPositive = std::numeric_limits<int32_t>::max();

// Builds the bit set for kChoices: Of(0, 1, 2, 6) is 1 + 2 + 4 + 64 = 71. Holds looks only at bits
// 0 to 31, so larger values cannot be offered as choices.
template <typename... V>
constexpr int64_t Of(V... values) {
    return ((int64_t(1) << values) | ...);
}

// Each macro yields name, offset and size from the one field name, so a rule follows the struct
// when its layout changes; for an array field the size covers all elements.
#define CH(f) #f, int(offsetof(HWinfoParam, f)), int(sizeof(HWinfoParam::f))
#define SYS(f) #f, int(offsetof(HWinfoRecord, f)), int(sizeof(HWinfoRecord::f))

// Ranges are those the panel's items keep; where a remote command may store
// more (the load, any index into a list only known at run time), the range
// is what the users of the field accept.
const Rule kChannel[] = {
    {CH(WorkMode), kRange, 0, 15},
    {CH(ModType), kRange, 0, 11},
    {CH(BaseWave), kRange, 0, 8},
    {CH(ModWave), kRange, 0, 5},
    {CH(Invert), kRange, 0, 1},
    {CH(SyncOut), kRange, 0, 2},
    {CH(Load), kRange, 1, kAnyPositive},  // 1000 and above: high impedance
    {CH(AmpLimitOn), kRange, 0, 1},
    {CH(AmpLimitHigh), kFinite, 0, 0},
    {CH(AmpLimitLow), kFinite, 0, 0},
    {CH(TimeSel), kRange, 0, 1},
    {CH(Frequency), kFinite, 0, 0},
    {CH(Period), kFinite, 0, 0},
    {CH(LevelSel), kRange, 0, 1},
    {CH(AmpUnit), kRange, 0, 2},
    {CH(AmpVpp), kFinite, 0, 0},
    {CH(AmpDbm), kFinite, 0, 0},
    {CH(AmpVrms), kFinite, 0, 0},
    {CH(Offset), kFinite, 0, 0},
    {CH(HighLevel), kFinite, 0, 0},
    {CH(LowLevel), kFinite, 0, 0},
    {CH(PulseKeep), kRange, 0, 1},
    {CH(Duty), kFinite, 0, 0},
    {CH(PulseWidth), kFinite, 0, 0},
    {CH(Phase), kFinite, 0, 0},
    {CH(Symmetry), kFinite, 0, 0},
    {CH(Reserved160), kFinite, 0, 0},
    {CH(RiseTime), kFinite, 0, 0},
    {CH(FallTime), kFinite, 0, 0},
    {CH(Reserved184), kFinite, 0, 0},
    {CH(ArbFolder), kRange, 0, kAnyPositive},
    {CH(ModArbFile), kText, 0, 0},
    {CH(ArbFile), kText, 0, 0},
    {CH(ArbPlayMode), kRange, 0, 1},
    {CH(HarmType), kRange, 0, 3},
    {CH(HarmUserMask), kRange, 0, 0x7FFF},
    {CH(HarmOrder), kRange, 1, 16},
    {CH(HarmEditOrder), kRange, 2, 16},
    {CH(HarmAmp), kFinite, 0, 0},
    {CH(HarmPhase), kFinite, 0, 0},
    {CH(TrigEdge), kRange, 0, 1},
    {CH(SweepType), kRange, 0, 1},
    {CH(StepReturnTime), kFinite, 0, 0},
    {CH(SweepStopFre), kFinite, 0, 0},
    {CH(SweepMarkerFre), kFinite, 0, 0},
    {CH(StepStartHold), kFinite, 0, 0},
    {CH(StepStopHold), kFinite, 0, 0},
    {CH(BurstType), kRange, 0, 2},
    {CH(BurstCycles), kRange, 1, 50000},
    {CH(Source), kChoices, 0, Of(0, 1, 2, 6)},  // internal, external (sweep, burst, OSK, PWM), manual, external
    {CH(TrigOut), kRange, 0, 2},  // position of Off, Rise, Fall
    {CH(ModFre), kFinite, 0, 0},
    {CH(SweepTime), kFinite, 0, 0},
    {CH(AmDepth), kFinite, 0, 0},
    {CH(FmDev), kFinite, 0, 0},
    {CH(PmDev), kFinite, 0, 0},
    {CH(AskDev), kFinite, 0, 0},
    {CH(AskPolarity), kRange, 0, 1},
    {CH(FskHopFre), kFinite, 0, 0},
    {CH(BpskPhase), kFinite, 0, 0},
    {CH(QpskPhase2), kFinite, 0, 0},
    {CH(QpskPhase3), kFinite, 0, 0},
    {CH(PnCode), kRange, 0, 7},  // position in the PN7 ... PN25 list
    {CH(OskTime), kFinite, 0, 0},
    {CH(PwmDutyDev), kFinite, 0, 0},
    {CH(QamMap), kRange, 0, 6},
};

const Rule kSystem[] = {
    {SYS(BuildStamp), kText, 0, 0},
    {SYS(TopCh), kRange, 0, 3},
    {SYS(TopAnalogCh), kRange, 0, 1},
    {SYS(ChOnBits), kRange, 0, 15},
    {SYS(TrigConnector), kRange, 0, 3},
    {SYS(CounterCoupling), kRange, 0, 1},
    {SYS(CounterHfLimit), kRange, 0, 1},
    {SYS(CounterLevel), kFinite, 0, 0},
    {SYS(CounterSensitivity), kFinite, 0, 0},
    {SYS(DigitalType), kRange, 0, 3},
    {SYS(UartClock), kRange, 0, kUartClock.hi},
    {SYS(UartBaud), kRange, 0, 11},
    {SYS(UartDataBits), kRange, 0, 4},
    {SYS(UartParity), kRange, 0, 2},
    {SYS(UartSendMode), kRange, 0, 1},
    {SYS(UartInterval), kFinite, 0, 0},
    {SYS(UartStopBits), kRange, 0, 1},
    {SYS(I2cClock), kRange, kI2cClock.lo, kI2cClock.hi},
    {SYS(I2cAddrFormat), kRange, 0, 1},
    {SYS(I2cAddress), kRange, kI2cAddress.lo, kI2cAddress.hi},
    {SYS(I2cSendMode), kRange, 0, 1},
    {SYS(I2cInterval), kFinite, 0, 0},
    {SYS(SpiClock), kRange, kSpiClock.lo, kSpiClock.hi},
    {SYS(SpiSendMode), kRange, 0, 1},
    {SYS(SpiInterval), kFinite, 0, 0},
    {SYS(DArbClock), kRange, kDArbClock.lo, kDArbClock.hi},
    {SYS(DArbSendMode), kRange, 0, 1},
    {SYS(DArbInterval), kFinite, 0, 0},
    {SYS(CopyMode), kRange, 0, 2},
    {SYS(LanMode), kRange, 0, 1},
    {SYS(LanIp), kAddress, 0, 0},
    {SYS(LanMask), kAddress, 0, 0},
    {SYS(LanGateway), kAddress, 0, 0},
    {SYS(LanMac), kMac, 0, 0},
    {SYS(Language), kRange, 0, kAnyPositive},  // the pack list is only known at run time
    {SYS(Separator), kRange, 0, 1},
    {SYS(Beep), kRange, 0, 1},
    {SYS(RefClockSource), kRange, 0, 1},
    {SYS(RefClockOut), kRange, 0, 1},
    {SYS(Brightness), kRange, 1, 100},
    {SYS(ScreenSaver), kRange, 0, 4},
    {SYS(UsbMode), kRange, 0, 1},
};

#undef CH
#undef SYS

bool Holds(const Rule& rule, const unsigned char* field) {
    switch (rule.kind) {
    case kRange:
    case kChoices: {
        int32_t v;
        // memcpy reads the value without asking for alignment or breaking the aliasing rules.
        std::memcpy(&v, field, sizeof v);
        if (rule.kind == kRange) return v >= rule.lo && v <= rule.hi;
        // The bounds come first because shifting by a negative or too large count is undefined.
        // With 71 as the set, 6 gives 71 >> 6 = 1 and passes; 3 gives 8, whose lowest bit is 0,
        // and fails.
        return v >= 0 && v < 32 && (rule.hi >> v & 1);
    }
    case kFinite:
        // Steps through the field one double at a time, so a single NaN or infinity in an array
        // fails the whole field.
        for (int i = 0; i < rule.size; i += int(sizeof(double))) {
            double d;
            std::memcpy(&d, field + i, sizeof d);
            if (!std::isfinite(d)) return false;
        }
        return true;
    // Without a NUL within its size, string functions would read the text past the field's end.
    case kText: return std::memchr(field, 0, size_t(rule.size)) != nullptr;
    case kAddress: return IsAddressField(reinterpret_cast<const char*>(field), size_t(rule.size));
    case kMac: return IsMacField(reinterpret_cast<const char*>(field), size_t(rule.size));
    }
    return false;
}

// The rule of the field at offset, the value's bytes checked as the field
// would hold them: an int field takes only an int, a double field a double
// at an element's start.
template <size_t N, typename T>
bool Takes(const Rule (&rules)[N], size_t offset, T value) {
    for (const Rule& rule : rules) {
        if (offset < size_t(rule.offset) || offset >= size_t(rule.offset + rule.size)) continue;
        if (rule.kind != kRange && rule.kind != kChoices && rule.kind != kFinite) return false;
        const bool isDouble = rule.kind == kFinite;
        if (isDouble != std::is_same<T, double>::value) return false;
        // A double may go to any element of an array field, so its distance from the field's start
        // must be a multiple of 8; an int must sit exactly at the start.
        if (isDouble ? (offset - size_t(rule.offset)) % sizeof(double) != 0 : offset != size_t(rule.offset))
            return false;
        // The copy gets the size of one value. With the full size of an array field, Holds would
        // read past the end of bytes.
        Rule one = rule;
        one.size = int(sizeof value);
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        return Holds(one, bytes);
    }
    // An offset that no rule covers is accepted, so a new field goes unchecked until it gets a
    // rule.
    return true;
}

}  // namespace

bool ChannelFieldTakes(size_t offset, int32_t value) { return Takes(kChannel, offset, value); }
bool ChannelFieldTakes(size_t offset, double value) { return Takes(kChannel, offset, value); }
bool SystemFieldTakes(size_t offset, int32_t value) { return Takes(kSystem, offset, value); }
bool SystemFieldTakes(size_t offset, double value) { return Takes(kSystem, offset, value); }

// An empty field passes without parsing; a null pointer or a zero size fails.
bool IsAddressField(const char* field, size_t size) {
    return field && size > 0 && (field[0] == '\0' || LanAddress::ParseQuad(field, size));
}

bool IsMacField(const char* field, size_t size) {
    return field && size > 0 && (field[0] == '\0' || LanAddress::ParseMac(field, size));
}

const char* FirstBadField(const HWinfoRecord& image, int* channel) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&image);
    // channel stays -1 both when all rules hold and when a system field fails, so the returned
    // name, not the channel, tells whether something is wrong.
    if (channel) *channel = -1;
    for (const Rule& rule : kSystem)
        if (!Holds(rule, bytes + rule.offset)) return rule.name;
    for (int ch = 0; ch < 2; ++ch) {
        for (const Rule& rule : kChannel) {
            // The rule's offset counts from the start of a channel's block, so the same table
            // serves both channels once the block's own offset is added.
            if (Holds(rule, bytes + HWinfoChannelOffset(ch) + rule.offset)) continue;
            if (channel) *channel = ch;
            return rule.name;
        }
    }
    return nullptr;
}

}  // namespace HWinfoCheck

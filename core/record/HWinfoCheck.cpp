/*
 * Two constant rule tables, kChannel for the fields of one channel block and kSystem for the rest
 * of the record, drive every check here. FirstBadField walks both over a whole image, while the
 * FieldTakes functions look up the one rule that covers an offset and try a single value against
 * it. Both ways end in Holds, so a value accepted on its own also passes later as part of an
 * image. Nothing here changes after start and no check alters the record.
 */
#include "core/record/HWinfoCheck.h"
#include "core/record/LanAddress.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace HWinfoCheck {
namespace {

// As the bounds of Finite this is the largest finite double, so the range test refuses nothing
// that passed the isfinite test.
constexpr double kAnyReal = std::numeric_limits<double>::max();
constexpr int32_t kAnyPositive = std::numeric_limits<int32_t>::max();

// The kind and bounds of a rule, as the rows below write them.
struct Check {
    // The makers below fill these by position, so a change of member order must be made in each of
    // them too.
    Kind kind;
    double lo, hi;
    uint32_t choices;
    bool unsetToo;
};
// A double holds each int32 exactly, so integer and real rules can share lo and hi without
// rounding a bound.
constexpr Check Int(int32_t lo, int32_t hi) { return {kRange, double(lo), double(hi), 0, false}; }
constexpr Check Int(IntRange r) { return Int(r.lo, r.hi); }
// For a field whose range excludes 0 but which may still be unset: with kUartClock 0 passes, 5
// fails and 10 passes.
constexpr Check IntOrUnset(IntRange r) { return {kRange, double(r.lo), double(r.hi), 0, true}; }
constexpr Check Real(RealRange r) { return {kReal, r.lo, r.hi, 0, false}; }
constexpr Check Finite() { return {kReal, -kAnyReal, kAnyReal, 0, false}; }
constexpr Check Text() { return {kText, 0, 0, 0, false}; }
constexpr Check Address() { return {kAddress, 0, 0, 0, false}; }
constexpr Check Mac() { return {kMac, 0, 0, 0, false}; }
template <typename... V>
constexpr Check OneOf(V... values) {
    // Sets one bit per allowed value: OneOf(0, 1, 2, 6) gives 1 + 2 + 4 + 64 = 71. Values must lie
    // in 0 to 31, as a wider shift is undefined.
    return {kChoices, 0, 0, ((uint32_t(1) << values) | ...), false};
}

constexpr FieldRule Make(const char* name, int offset, int size, Check c) {
    return {name, offset, size, c.kind, c.lo, c.hi, c.choices, c.unsetToo};
}

// The field name is turned into text as well as into offset and size, so the name FirstBadField
// returns can't drift from the struct. For an array, sizeof takes in all elements.
#define CH(f, check) Make(#f, int(offsetof(HWinfoParam, f)), int(sizeof(HWinfoParam::f)), check)
#define SYS(f, check) Make(#f, int(offsetof(HWinfoRecord, f)), int(sizeof(HWinfoRecord::f)), check)

// Where the record's field table gives a range or a list, the rule is that
// range or list (a list of n entries is stored as its positions 0 to n - 1);
// elsewhere an integer keeps the range its users accept.
const FieldRule kChannel[] = {
    CH(WorkMode, Int(0, 15)),
    CH(ModType, Int(0, 11)),
    CH(BaseWave, Int(0, 8)),
    CH(ModWave, Int(0, 5)),
    CH(Invert, Int(0, 1)),
    CH(SyncOut, Int(0, 2)),
    CH(Load, Int(kLoad)),
    CH(AmpLimitOn, Int(0, 1)),
    CH(AmpLimitHigh, Finite()),
    CH(AmpLimitLow, Finite()),
    CH(TimeSel, Int(0, 1)),
    CH(Frequency, Finite()),
    CH(Period, Finite()),
    CH(LevelSel, Int(0, 1)),
    CH(AmpUnit, Int(0, 2)),
    CH(AmpVpp, Finite()),
    CH(AmpDbm, Finite()),
    CH(AmpVrms, Finite()),
    CH(Offset, Finite()),
    CH(HighLevel, Finite()),
    CH(LowLevel, Finite()),
    CH(PulseKeep, Int(0, 1)),
    CH(Duty, Finite()),
    CH(PulseWidth, Finite()),
    CH(Phase, Finite()),
    CH(Symmetry, Finite()),
    CH(Reserved160, Finite()),
    CH(RiseTime, Finite()),
    CH(FallTime, Finite()),
    CH(Reserved184, Finite()),
    CH(ArbFolder, Int(0, kAnyPositive)),
    CH(ModArbFile, Text()),
    CH(ArbFile, Text()),
    CH(ArbPlayMode, Int(0, 1)),
    CH(HarmType, Int(0, 3)),
    CH(HarmUserMask, Int(0, 0x7FFF)),
    CH(HarmOrder, Int(1, 16)),
    CH(HarmEditOrder, Int(2, 16)),
    CH(HarmAmp, Finite()),
    CH(HarmPhase, Finite()),
    CH(TrigEdge, Int(0, 1)),
    CH(SweepType, Int(0, 1)),
    CH(StepReturnTime, Finite()),
    CH(SweepStopFre, Finite()),
    CH(SweepMarkerFre, Finite()),
    CH(StepStartHold, Finite()),
    CH(StepStopHold, Finite()),
    CH(BurstType, Int(0, 2)),
    CH(BurstCycles, Int(1, 50000)),
    CH(Source, OneOf(0, 1, 2, 6)),  // internal, external (sweep, burst, OSK, PWM), manual, external
    CH(TrigOut, Int(0, 2)),         // positions of Off, Rise, Fall
    CH(ModFre, Finite()),
    CH(SweepTime, Finite()),
    CH(AmDepth, Finite()),
    CH(FmDev, Finite()),
    CH(PmDev, Finite()),
    CH(AskDev, Finite()),
    CH(AskPolarity, Int(0, 1)),
    CH(FskHopFre, Finite()),
    CH(BpskPhase, Finite()),
    CH(QpskPhase2, Finite()),
    CH(QpskPhase3, Finite()),
    CH(PnCode, Int(0, 7)),  // position in the PN7 ... PN25 list
    CH(OskTime, Finite()),
    CH(PwmDutyDev, Finite()),
    CH(QamMap, Int(0, 6)),
};

// Offsets count from the start of the record here, not of a channel block. Row order decides which
// of several bad fields is reported.
const FieldRule kSystem[] = {
    SYS(BuildStamp, Text()),
    SYS(TopCh, Int(0, 3)),
    SYS(TopAnalogCh, Int(0, 1)),
    SYS(ChOnBits, Int(0, 15)),
    SYS(TrigConnector, Int(0, 3)),
    SYS(CounterCoupling, Int(0, 1)),
    SYS(CounterHfLimit, Int(0, 1)),
    SYS(CounterLevel, Real(kCounterLevel)),
    SYS(CounterSensitivity, Real(kCounterSensitivity)),
    SYS(DigitalType, Int(0, 3)),
    SYS(UartClock, IntOrUnset(kUartClock)),
    SYS(UartBaud, Int(0, 11)),
    SYS(UartDataBits, Int(0, 4)),
    SYS(UartParity, Int(0, 2)),
    SYS(UartSendMode, Int(0, 1)),
    SYS(UartInterval, Real(kUartInterval)),
    SYS(UartStopBits, Int(0, 1)),
    SYS(I2cClock, Int(kI2cClock)),
    SYS(I2cAddrFormat, Int(0, 1)),
    SYS(I2cAddress, Int(kI2cAddress)),
    SYS(I2cSendMode, Int(0, 1)),
    SYS(I2cInterval, Finite()),
    SYS(SpiClock, Int(kSpiClock)),
    SYS(SpiSendMode, Int(0, 1)),
    SYS(SpiInterval, Finite()),
    SYS(DArbClock, Int(kDArbClock)),
    SYS(DArbSendMode, Int(0, 1)),
    SYS(DArbInterval, Finite()),
    SYS(CopyMode, Int(0, 2)),
    SYS(LanMode, Int(0, 1)),
    SYS(LanIp, Address()),
    SYS(LanMask, Address()),
    SYS(LanGateway, Address()),
    SYS(LanMac, Mac()),
    SYS(Language, Int(0, kAnyPositive)),  // the pack list is only known at run time
    SYS(Separator, Int(0, 1)),
    SYS(Beep, Int(0, 1)),
    SYS(RefClockSource, Int(0, 1)),
    SYS(RefClockOut, Int(0, 1)),
    SYS(Brightness, Int(kBrightness)),
    SYS(ScreenSaver, Int(0, 4)),
    SYS(UsbMode, Int(0, 1)),
};

#undef CH
#undef SYS

// Tests the bytes of one field, which the caller has already located; values are copied out with
// memcpy, so the bytes need no alignment.
bool Holds(const FieldRule& rule, const unsigned char* field) {
    switch (rule.kind) {
    case kRange:
    case kChoices: {
        int32_t v;
        std::memcpy(&v, field, sizeof v);
        if (rule.kind == kRange) return (v >= rule.lo && v <= rule.hi) || (rule.unsetToo && v == 0);
        // The limits come before the shift because shifting by a negative count or by 32 and more
        // is undefined. With choices 71, value 6 finds bit 6 set and passes, while 3 finds a 0 and
        // fails.
        return v >= 0 && v < 32 && (rule.choices >> v & 1);
    }
    case kReal:
        // Steps through an array element by element; one bad element fails the whole field.
        for (int i = 0; i < rule.size; i += int(sizeof(double))) {
            double d;
            std::memcpy(&d, field + i, sizeof d);
            // NaN compares false with both bounds and would slip through without the isfinite
            // test.
            if (!std::isfinite(d) || d < rule.lo || d > rule.hi) return false;
        }
        return true;
    // The search stops at the field's end, so text running into the next field is refused.
    case kText: return std::memchr(field, 0, size_t(rule.size)) != nullptr;
    case kAddress: return IsAddressField(reinterpret_cast<const char*>(field), size_t(rule.size));
    case kMac: return IsMacField(reinterpret_cast<const char*>(field), size_t(rule.size));
    }
    // Reached only by a kind outside the enum, which is refused.
    return false;
}

// The rule of the field at offset, the value's bytes checked as the field
// would hold them: an int field takes only an int, a double field a double
// at an element's start.
template <size_t N, typename T>
bool Takes(const FieldRule (&rules)[N], size_t offset, T value) {
    for (const FieldRule& rule : rules) {
        // Finds the rule whose bytes contain offset: a field at 100 with size 24 covers 100 to
        // 123.
        if (offset < size_t(rule.offset) || offset >= size_t(rule.offset + rule.size)) continue;
        // Text, address and MAC fields can't be set through a single number.
        if (rule.kind != kRange && rule.kind != kChoices && rule.kind != kReal) return false;
        const bool isDouble = rule.kind == kReal;
        if (isDouble != std::is_same<T, double>::value) return false;
        // In a double array offsets 0, 8 and 16 from its start are elements, while 4 would
        // straddle two of them. An int must start exactly at its field.
        if (isDouble ? (offset - size_t(rule.offset)) % sizeof(double) != 0 : offset != size_t(rule.offset))
            return false;
        // The copied rule is cut to one value, otherwise Holds would walk the full array size and
        // read past the small buffer below.
        FieldRule one = rule;
        one.size = int(sizeof value);
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        return Holds(one, bytes);
    }
    return true;
}

}  // namespace

// The list points into the static table, so it stays valid for the whole run and needs no freeing.
RuleList ChannelRules() { return {kChannel, sizeof kChannel / sizeof kChannel[0]}; }
RuleList SystemRules() { return {kSystem, sizeof kSystem / sizeof kSystem[0]}; }

bool ChannelFieldTakes(size_t offset, int32_t value) { return Takes(kChannel, offset, value); }
bool ChannelFieldTakes(size_t offset, double value) { return Takes(kChannel, offset, value); }
bool SystemFieldTakes(size_t offset, int32_t value) { return Takes(kSystem, offset, value); }
bool SystemFieldTakes(size_t offset, double value) { return Takes(kSystem, offset, value); }

bool IsAddressField(const char* field, size_t size) {
    // The size test must precede the look at field[0], since a field of no bytes has no first
    // character.
    return field && size > 0 && (field[0] == '\0' || LanAddress::ParseQuad(field, size));
}

bool IsMacField(const char* field, size_t size) {
    return field && size > 0 && (field[0] == '\0' || LanAddress::ParseMac(field, size));
}

const char* FirstBadField(const HWinfoRecord& image, int* channel) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&image);
    // Set before any test, so a system field's failure and a full pass both leave -1.
    if (channel) *channel = -1;
    // System rules run first: with a bad field in both parts, the system one is named.
    for (const FieldRule& rule : kSystem)
        if (!Holds(rule, bytes + rule.offset)) return rule.name;
    for (int ch = 0; ch < 2; ++ch) {
        for (const FieldRule& rule : kChannel) {
            // The rule offset is relative to a channel block, so the block's own place in the
            // record is added.
            if (Holds(rule, bytes + HWinfoChannelOffset(ch) + rule.offset)) continue;
            if (channel) *channel = ch;
            return rule.name;
        }
    }
    return nullptr;
}

}  // namespace HWinfoCheck

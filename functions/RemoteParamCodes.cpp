#include "functions/RemoteParamCodes.h"

#include "Param/data/CDataDouble.h"
#include "Param/data/CDataNum.h"
#include "Param/menu/CDirectory.h"
#include "Param/menu/CGroupParam.h"
#include "Param/items/CParamAmp.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamNum.h"
#include "Param/items/CParamOffset.h"
#include "Param/items/CParamStr.h"
#include "Param/menu/MenuRegistry.h"
#include "core/cal/CChCharacter.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfo.h"
#include "core/record/HWinfoCheck.h"
#include "functions/basic/BasicWaveRows.h"
#include "functions/mod/CPnCodeStr.h"
#include "functions/mod/ModRows.h"
#include "functions/sweep/SweepBurstRows.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace RemoteParamCodes {
namespace {

// What a write does.
enum WriteOp {
    W_NONE,         // refused
    W_RESET,        // factory reset with the LAN link's keep-set
    W_MODE,         // 0 modulation off, 1 on, 2 sweep, 3 burst
    W_OUTPUT,       // >= 1 on, else off
    W_FLAG,         // 1 when the integer is 1, else 0
    W_INT,          // the integer into the field, when the field's check takes it
    W_DOUBLE,       // the double into the field, when the field's check takes it
    W_BASE_WAVE,    // the state model's wave selection
    W_MOD_TYPE,     // 0-11 stored, then modulation on
    W_ENTRY,        // the entry's own set, by its kind
    W_EDGE,         // the edge entry has the minimum edge time as both bounds
    W_BASE_SEL,     // the current base group selects `arg`, then the entry
    W_HARM_USER,    // the Type selector goes to User, then the entry
    W_HARM_SN,      // the SN entry pointed at the order SN, then set
    W_HARM_ORDER,   // the SN entry pointed at field + 8 (code - first), then set
};

// What a read answers.
enum ReadOp {
    R_NONE,  // refused
    R_MODE,
    R_OUTPUT,
    R_INT,
    R_DOUBLE,
    R_ENTRY,
    R_EDGE,
    R_HARM_SN,
    R_HARM_ORDER,
};

// How the entry of a row is found in its group.
enum Locate {
    L_NONE,
    L_FIELD,        // the entry bound to the field (value, choice or selector)
    L_FIELD_RANGE,  // the entry bound anywhere in the harmonic array at the field
    L_TIME_PAIR,    // the frequency/period pair
    L_AMP_PAIR,     // the amplitude pair
    L_OFFSET_PAIR,  // the offset pair
};

// A channel-record int set before the operation; field -1 ends the list.
struct Preset {
    short field;
    short value;
};

constexpr int kLevelSel = offsetof(HWinfoParam, LevelSel);
constexpr int kAmpUnit = offsetof(HWinfoParam, AmpUnit);
constexpr int kLoad = offsetof(HWinfoParam, Load);
constexpr int kPulseKeep = offsetof(HWinfoParam, PulseKeep);
constexpr Preset kEnd{-1, 0};
constexpr int kDbmLoad = 50;

// A channel parameter: a code (or run of codes) with what a write and a read
// do and the entry or field they act on, and how SCPI offers it. Made by
// Code(), CodeRun(), Param() and the named setters below.
struct Row {
    unsigned first, last;  // code range; kNoCode for a parameter only SCPI offers
    WriteOp write;
    ReadOp read;
    int slot = -1;          // group slot of the entry
    Locate locate = L_NONE;
    int field = 0;          // channel-record byte of the field or entry
    int arg = 0;            // W_BASE_SEL: the entry the base group selects
    Preset writePre[4]{kEnd, kEnd, kEnd, kEnd};
    Preset readPre[2]{kEnd, kEnd};
    const char* what = "";  // for the code list
    const char* reads = nullptr;  // what a read answers, where it is not the value written
    // The entry's bounds (the item row it is built from, for the wave given)
    // and the rule that narrows them, for the lists.
    const ItemRow* bounds = nullptr;
    int boundsWave = WAVE_SINE;
    const char* rule = nullptr;
    // SCPI: the set's header (nullptr: not offered), the value it reads and
    // where a set goes; the query answers from the field.
    const char* scpi = nullptr;
    ScpiValue scpiValue = ScpiValue::Double;
    ScpiSet scpiSet = ScpiSet::Code;
    ScpiUnit unit = ScpiUnit::None;
    const Keyword* keywords = nullptr;
    int limit = 0;
    int unitRefusals = 1;

    // This row with one member set: each setter below is one or more of these.
    template <typename T, typename V> constexpr Row With(T Row::*member, V value) const {
        Row r = *this;
        r.*member = value;
        return r;
    }
    // The entry of the group in slot, found as locate says.
    constexpr Row In(int s, Locate l) const { return With(&Row::slot, s).With(&Row::locate, l); }
    constexpr Row Field(int f) const { return With(&Row::field, f); }
    constexpr Row Selects(int entry) const { return With(&Row::arg, entry); }
    // Record ints set before a write, and before a read.
    constexpr Row BeforeWrite(Preset a, Preset b = kEnd, Preset c = kEnd) const {
        Row r = *this;
        r.writePre[0] = a;
        r.writePre[1] = b;
        r.writePre[2] = c;
        return r;
    }
    constexpr Row BeforeRead(Preset a) const {
        Row r = *this;
        r.readPre[0] = a;
        return r;
    }
    constexpr Row What(const char* text) const { return With(&Row::what, text); }
    constexpr Row Reads(const char* text) const { return With(&Row::reads, text); }
    constexpr Row Bounds(const ItemRow& row, int wave = WAVE_SINE) const {
        return With(&Row::bounds, &row).With(&Row::boundsWave, wave);
    }
    constexpr Row Rule(const char* text) const { return With(&Row::rule, text); }
    constexpr Row Scpi(const char* header, ScpiValue value, ScpiSet set) const {
        return With(&Row::scpi, header).With(&Row::scpiValue, value).With(&Row::scpiSet, set);
    }
    constexpr Row Unit(ScpiUnit u) const { return With(&Row::unit, u); }
    constexpr Row Keywords(const Keyword* list, int largest) const {
        return With(&Row::keywords, list).With(&Row::limit, largest);
    }
    constexpr Row UnitRefusals(int n) const { return With(&Row::unitRefusals, n); }
};

constexpr unsigned kNoCode = 0;
constexpr Row CodeRun(unsigned first, unsigned last, WriteOp write, ReadOp read) { return Row{first, last, write, read}; }
constexpr Row Code(unsigned code, WriteOp write, ReadOp read) { return CodeRun(code, code, write, read); }
constexpr Row Param() { return Code(kNoCode, W_NONE, R_NONE); }

// The SCPI choice lists of the parameters.
constexpr Keyword output_sync[] = {{"OFF", 0}, {"ON", 1}, {"INVersion", 2}, {nullptr, 0}};
constexpr Keyword baseWave_source[] = {{"SINe", 0},  {"SQUare", 1}, {"TRI", 2},      {"RAMP", 3}, {"PULSe", 4},
                                       {"NOISe", 5}, {"ARB", 6},    {"HARMonic", 7}, {"DC", 8},   {nullptr, 0}};
constexpr Keyword HarmonicType_source[] = {{"ODD", 0}, {"EVEN", 1}, {"ALL", 2}, {"USER", 3}, {nullptr, 0}};
constexpr Keyword ChoiceArbSample[] = {{"DDS", 0}, {"POINTS", 1}, {nullptr, 0}};
constexpr Keyword IQMap[] = {{"QAM4", 0},  {"QAM8", 1},   {"QAM16", 2},  {"QAM32", 3},
                             {"QAM64", 4}, {"QAM128", 5}, {"QAM256", 6}, {nullptr, 0}};
constexpr Keyword ChoiceModWave[] = {{"SINe", 0},  {"SQUare", 1}, {"UPRamp", 2}, {"DNRamp", 3},
                                     {"NOISe", 4}, {"ARB", 5},    {nullptr, 0}};
constexpr Keyword ChoiceSweepType[] = {{"LINe", 0}, {"LOG", 1}, {nullptr, 0}};
constexpr Keyword ChoiceBurstType[] = {{"NCYC", 0}, {"GATe", 1}, {"INFinit", 2}, {nullptr, 0}};
constexpr Keyword ChoiceGatePolarity[] = {{"NEGative", 0}, {"POSitive", 1}, {nullptr, 0}};
constexpr Keyword ChoiceTrigSource[] = {{"INTernal", 0}, {"EXTRise", 1}, {"MANual", 2}, {nullptr, 0}};
}  // namespace
const Keyword ChoiceQAMPNCode[] = {{"PN7", 0},  {"PN9", 1},  {"PN11", 2}, {"PN15", 3}, {"PN17", 4},
                                   {"PN21", 5}, {"PN23", 6}, {"PN25", 7}, {nullptr, 0}};
namespace {
constexpr Keyword ChoiceTriggerOutput[] = {{"CLOSe", 0}, {"RISe", 1}, {"FALL", 2}, {nullptr, 0}};

using V = ScpiValue;
using S = ScpiSet;
using U = ScpiUnit;

#define F(name) int(offsetof(HWinfoParam, name))
constexpr int kAm = SLOT_MOD_FIRST + MOD_AM;
constexpr int kFm = SLOT_MOD_FIRST + MOD_FM;
constexpr int kPm = SLOT_MOD_FIRST + MOD_PM;
constexpr int kFsk = SLOT_MOD_FIRST + MOD_FSK;
constexpr int kBpsk = SLOT_MOD_FIRST + MOD_BPSK;
constexpr int kQpsk = SLOT_MOD_FIRST + MOD_QPSK;
constexpr int kOsk = SLOT_MOD_FIRST + MOD_OSK;
constexpr int kQam = SLOT_MOD_FIRST + MOD_QAM;
constexpr int kPwm = SLOT_MOD_FIRST + MOD_PWM;

// One row per code (or run of codes). Entries of a named group are reached
// whatever function or mode is active.
const Row kRows[] = {
    Code(kFactoryReset, W_RESET, R_NONE)

        .What("factory reset (the LAN settings kept); any value"),
    Code(kMode, W_MODE, R_MODE)
        .Reads("1 while modulated, else 2 in a sweep, 3 in a burst, else 0")
        .What("mode: 0 continuous, 1 modulation, 2 sweep, 3 burst"),
    Code(kOutput, W_OUTPUT, R_OUTPUT)
        .What("output: 1 on, 0 off"),
    Code(kSyncOut, W_INT, R_INT).Field(F(SyncOut))
        .Rule("0 to 2; another integer refused")
        .Scpi("CHANnel#:OUTPut:SYNC", V::Choice, S::Field).Keywords(output_sync, 3)
        .What("sync output: 0 off, 1 on, 2 inverted"),
    Code(kInvertFlag, W_FLAG, R_INT).Field(F(Invert))
        .Scpi("CHANnel#:INVersion", V::Bool, S::Field)
        .What("output inversion: 1 inverted, anything else normal"),
    Code(kInvert, W_INT, R_INT).Field(F(Invert))
        .What("output inversion, the integer as given"),
    Code(kAmpLimitOn, W_FLAG, R_INT).Field(F(AmpLimitOn))
        .Scpi("CHANnel#:LIMit:ENABle", V::Bool, S::Field)
        .What("amplitude limit: 1 on, anything else off"),
    Code(kAmpLimitHigh, W_DOUBLE, R_DOUBLE).Field(F(AmpLimitHigh))
        .Rule("any finite number, no range check")
        .Scpi("CHANnel#:LIMit:UPPer", V::Number, S::Code).Unit(U::Volt)
        .What("upper amplitude limit, V"),
    Code(kAmpLimitLow, W_DOUBLE, R_DOUBLE).Field(F(AmpLimitLow))
        .Rule("any finite number, no range check")
        .Scpi("CHANnel#:LIMit:LOWer", V::Number, S::Code).Unit(U::Volt)
        .What("lower amplitude limit, V"),
    Code(kBaseWave, W_BASE_WAVE, R_INT).Field(F(BaseWave))
        .Rule("2 and numbers not listed refused")
        .Scpi("CHANnel#:BASe:WAVe", V::Choice, S::Code).Keywords(baseWave_source, 9)
        .What("wave: 0 sine, 1 square, 3 ramp, 4 pulse, 5 noise, 6 arbitrary, 7 harmonic, 8 DC"),
    // Written through the sine group (its range), read through the square group.
    Code(kFrequency, W_ENTRY, R_ENTRY).In(SLOT_SINE, L_TIME_PAIR).Field(F(Frequency))
        .Bounds(BasicRows::Freq, WAVE_SINE).Rule("the sine's range whatever the wave; 0 and below refused").Reads("the frequency, or the period in s while the panel shows the period")
        .Scpi("CHANnel#:BASe:FREQuency", V::Number, S::Code).Unit(U::Hertz)
        .What("frequency, Hz"),
    Code(kPhase, W_ENTRY, R_ENTRY).In(SLOT_SQUARE, L_FIELD).Field(F(Phase))
        .Bounds(BasicRows::Phase)
        .Scpi("CHANnel#:BASe:PHASe", V::Double, S::Code)
        .What("phase, degrees"),
    Code(kAmpVpp, W_ENTRY, R_ENTRY).In(SLOT_SQUARE, L_AMP_PAIR).Field(F(AmpVpp))
        .Rule("the channel's amplitude range at its frequency and load").Reads("the amplitude in the unit on show (the panel then shows amplitude and offset)")
        .BeforeWrite({kLevelSel, 0}, {kAmpUnit, 0}).BeforeRead({kLevelSel, 0})
        .What("amplitude, Vpp (the unit becomes Vpp)"),
    Code(kAmpVrms, W_DOUBLE, R_ENTRY).In(SLOT_SQUARE, L_AMP_PAIR).Field(F(AmpVrms))
        .Rule("the channel's amplitude range at its frequency and load").Reads("as 800b: the amplitude in the unit on show, not Vrms")
        .BeforeWrite({kLevelSel, 0}, {kAmpUnit, 2}).BeforeRead({kLevelSel, 0})
        .What("amplitude, Vrms (the unit becomes Vrms)"),
    Code(kAmpDbm, W_DOUBLE, R_ENTRY).In(SLOT_SQUARE, L_AMP_PAIR).Field(F(AmpDbm))
        .Rule("the channel's amplitude range at its frequency and load").Reads("as 800b: the amplitude in the unit on show, not dBm")
        .BeforeWrite({kLevelSel, 0}, {kAmpUnit, 1}, {kLoad, kDbmLoad}).BeforeRead({kLevelSel, 0})
        .What("amplitude, dBm (the unit becomes dBm, the load 50 ohms)"),
    Code(kOffset, W_ENTRY, R_ENTRY).In(SLOT_SQUARE, L_OFFSET_PAIR).BeforeWrite({kLevelSel, 0}, {kAmpUnit, 0}).BeforeRead({kLevelSel, 0})
        .Bounds(BasicRows::Offset).Rule("narrowed by the amplitude").Reads("the offset (the panel then shows amplitude and offset)")
        .What("offset, V"),
    Code(kHighLevel, W_BASE_SEL, R_ENTRY).In(SLOT_SQUARE, L_FIELD).Field(F(HighLevel)).Selects(1)
        .Bounds(BasicRows::High).Rule("narrowed by the low level and the amplitude range").Reads("the high level (the panel then shows high and low)")
        .BeforeWrite({kLevelSel, 1}).BeforeRead({kLevelSel, 1})
        .What("high level, V"),
    Code(kLowLevel, W_BASE_SEL, R_ENTRY).In(SLOT_SQUARE, L_FIELD).Field(F(LowLevel)).Selects(2)
        .Bounds(BasicRows::Low).Rule("narrowed by the high level and the amplitude range").Reads("the low level (the panel then shows high and low)")
        .BeforeWrite({kLevelSel, 1}).BeforeRead({kLevelSel, 1})
        .What("low level, V"),
    Code(kDuty, W_ENTRY, R_ENTRY).In(SLOT_SQUARE, L_FIELD).Field(F(Duty)).BeforeWrite({kPulseKeep, 0})
        .Bounds(BasicRows::Duty).Rule("narrowed so the pulse stays the narrowest the model makes or wider")
        .Scpi("CHANnel#:BASe:DUTY", V::Double, S::Code)
        .What("duty cycle, %"),
    // The square's edges are the model's shortest; SCPI sets the pulse's.
    Code(kRiseTime, W_EDGE, R_EDGE).In(SLOT_PULSE, L_FIELD).Field(F(RiseTime))
        .Bounds(BasicRows::Rise).Reads("the model's shortest edge, s")
        .Scpi("CHANnel#:PULSe:RISe", V::Number, S::FieldThenEntry).Unit(U::Second)
        .What("pulse rise time, s: a write is taken and changes nothing, a read gives the shortest edge"),
    Code(kFallTime, W_EDGE, R_EDGE).In(SLOT_PULSE, L_FIELD).Field(F(FallTime))
        .Bounds(BasicRows::Fall).Reads("the model's shortest edge, s")
        .Scpi("CHANnel#:PULSe:FALL", V::Number, S::FieldThenEntry).Unit(U::Second).UnitRefusals(2)
        .What("pulse fall time, s: a write is taken and changes nothing, a read gives the shortest edge"),
    Code(kArbPlayMode, W_ENTRY, R_ENTRY).In(SLOT_ARB, L_FIELD).Field(F(ArbPlayMode))
        .Scpi("CHANnel#:ARB:MODe", V::Choice, S::Code).Keywords(ChoiceArbSample, 1)
        .What("arbitrary-wave play mode: 0 DDS, 1 point by point"),
    Code(kSymmetry, W_ENTRY, R_ENTRY).In(SLOT_RAMP, L_FIELD).Field(F(Symmetry))
        .Bounds(BasicRows::Symmetry)
        .What("ramp symmetry, %"),
    Code(kHarmType, W_ENTRY, R_ENTRY).In(SLOT_HARMONIC, L_FIELD).Field(F(HarmType))
        .Scpi("CHANnel#:HARMonic:TYPe", V::Choice, S::Field).Keywords(HarmonicType_source, 4)
        .What("harmonic type: 0 odd, 1 even, 2 all, 3 user"),
    Code(kHarmUserMask, W_HARM_USER, R_ENTRY).In(SLOT_HARMONIC, L_FIELD).Field(F(HarmUserMask))
        .Rule("0 to 0x7fff: bit 0x4000 >> i switches harmonic i + 2")
        .What("the user's harmonics as a mask (the type becomes user)"),
    Code(kHarmEditOrder, W_ENTRY, R_ENTRY).In(SLOT_HARMONIC, L_FIELD).Field(F(HarmEditOrder))
        .What("the harmonic being edited (its order)"),
    Code(kHarmEditAmp, W_HARM_SN, R_HARM_SN).In(SLOT_HARMONIC, L_FIELD_RANGE).Field(F(HarmAmp))
        .Bounds(BasicRows::SnAmp)
        .What("amplitude of the harmonic being edited"),
    Code(kHarmEditPhase, W_HARM_SN, R_HARM_SN).In(SLOT_HARMONIC, L_FIELD_RANGE).Field(F(HarmPhase))
        .Bounds(BasicRows::SnPhase)
        .What("phase of the harmonic being edited"),
    CodeRun(kHarmAmpFirst, kHarmAmpLast, W_HARM_ORDER, R_HARM_ORDER)
        .Bounds(BasicRows::SnAmp)
        .In(SLOT_HARMONIC, L_FIELD_RANGE).Field(F(HarmAmp))
        .What("amplitude of harmonics 2 to 16"),
    CodeRun(kHarmPhaseFirst, kHarmPhaseLast, W_HARM_ORDER, R_HARM_ORDER)
        .Bounds(BasicRows::SnPhase)
        .In(SLOT_HARMONIC, L_FIELD_RANGE).Field(F(HarmPhase))
        .What("phase of harmonics 2 to 16"),
    Code(kModType, W_MOD_TYPE, R_INT).Field(F(ModType))
        .Rule("numbers not listed refused")
        .What("modulation, switched on: 0 AM, 1 FM, 2 PM, 3 ASK, 4 FSK, 5 PSK, 6 BPSK, 7 QPSK, 8 OSK, 9 QAM, 10 PWM, 11 SUM"),
    Code(kModWave, W_ENTRY, R_ENTRY).In(kAm, L_FIELD).Field(F(ModWave))
        .Scpi("CHANnel#:MODulate:WAVe", V::Choice, S::Code).Keywords(ChoiceModWave, 6)
        .What("modulating wave: 0 sine, 1 square, 2 up ramp, 3 down ramp, 4 noise, 5 arbitrary"),
    Code(kModFre, W_ENTRY, R_ENTRY).In(kAm, L_FIELD).Field(F(ModFre))
        .Bounds(ModRows::ModFreq)
        .Scpi("CHANnel#:MODulate:FREQuency", V::Number, S::FieldThenCode).Unit(U::Hertz)
        .What("modulating frequency, Hz"),
    Param().In(kFsk, L_FIELD).Field(F(ModFre)).Bounds(ModRows::KeyRate)
        .Scpi("CHANnel#:MODulate:RATio", V::Number, S::Entry).Unit(U::Hertz)
        .What("FSK rate, Hz"),
    Code(kAmDepth, W_ENTRY, R_ENTRY).In(kAm, L_FIELD).Field(F(AmDepth))
        .Bounds(ModRows::AmDepth)
        .Scpi("CHANnel#:MODulate:DEPTh", V::Double, S::Code)
        .What("AM depth, %"),
    Code(kModSource, W_ENTRY, R_ENTRY).In(kAm, L_FIELD).Field(F(Source))
        .Reads("0 internal, 6 external")
        .What("modulation source: 0 internal, 1 external"),
    Code(kFmDev, W_ENTRY, R_ENTRY).In(kFm, L_FIELD).Field(F(FmDev))
        .Bounds(ModRows::FmDev).Rule("at most the carrier frequency and its distance to the wave's top")
        .Scpi("CHANnel#:FM:FREQuency:DEV", V::Number, S::Code).Unit(U::Hertz)
        .What("FM deviation, Hz"),
    Code(kPmDev, W_ENTRY, R_ENTRY).In(kPm, L_FIELD).Field(F(PmDev))
        .Bounds(ModRows::PmDev)
        .Scpi("CHANnel#:PM:PHASe:DEV", V::Double, S::Code)
        .What("PM deviation, degrees"),
    Code(kFskHopFre, W_ENTRY, R_ENTRY).In(kFsk, L_FIELD).Field(F(FskHopFre))
        .Bounds(ModRows::FskHop)
        .Scpi("CHANnel#:FSK:FREQuency", V::Number, S::Code).Unit(U::Hertz)
        .What("FSK hop frequency, Hz"),
    Code(kPnCode, W_ENTRY, R_ENTRY).In(kBpsk, L_FIELD).Field(F(PnCode))
        .Reads("the PN length: 7, 9, 15 or 21, not the position")
        .What("BPSK/QPSK PN code: 0 PN7, 1 PN9, 2 PN15, 3 PN21"),
    Param().In(kQam, L_FIELD).Field(F(PnCode))
        .Scpi("CHANnel#:QAM:PNCode", V::Choice, S::FieldThenEntry).Keywords(ChoiceQAMPNCode, 8)
        .What("QAM PN code"),
    Code(kPskPhase1, W_ENTRY, R_ENTRY).In(kQpsk, L_FIELD).Field(F(BpskPhase))
        .Bounds(ModRows::QpskPhase1)
        .What("PSK phase 1, degrees"),
    Code(kPskPhase2, W_ENTRY, R_ENTRY).In(kQpsk, L_FIELD).Field(F(QpskPhase2))
        .Bounds(ModRows::QpskPhase2)
        .What("QPSK phase 2, degrees"),
    Code(kPskPhase3, W_ENTRY, R_NONE).In(kQpsk, L_FIELD).Field(F(QpskPhase3))
        .Bounds(ModRows::QpskPhase3)
        .What("QPSK phase 3, degrees"),
    Code(kOskTime, W_ENTRY, R_ENTRY).In(kOsk, L_FIELD).Field(F(OskTime))
        .Bounds(ModRows::OscTime)
        .Scpi("CHANnel#:OSK:TIMe", V::Number, S::FieldThenCode).Unit(U::Second)
        .What("OSK time, s"),
    Code(kQamMap, W_ENTRY, R_ENTRY).In(kQam, L_FIELD).Field(F(QamMap))
        .Scpi("CHANnel#:MODulate:IQMap", V::Choice, S::Code).Keywords(IQMap, 7)
        .What("QAM constellation: 0 QAM4, 1 QAM8 ... 6 QAM256"),
    Code(kPwmDutyDev, W_ENTRY, R_ENTRY).In(kPwm, L_FIELD).Field(F(PwmDutyDev))
        .Bounds(ModRows::PwmDuty).Rule("narrowed by the carrier's duty")
        .Scpi("CHANnel#:PWM:DUTY", V::Double, S::Code)
        .What("PWM duty deviation, %"),
    Code(kSweepType, W_ENTRY, R_ENTRY).In(SLOT_SWEEP, L_FIELD).Field(F(SweepType))
        .Scpi("CHANnel#:SWEep:TYPe", V::Choice, S::Code).Keywords(ChoiceSweepType, 1)
        .What("sweep type: 0 linear, 1 logarithmic"),
    Code(kSweepSource, W_ENTRY, R_ENTRY).In(SLOT_SWEEP, L_FIELD).Field(F(Source))
        .Scpi("CHANnel#:TRIGger:SOURce", V::Choice, S::Entry).Keywords(ChoiceTrigSource, 3)
        .What("sweep trigger source: 0 internal, 1 external, 2 manual"),
    Code(kSweepTime, W_ENTRY, R_ENTRY).In(SLOT_SWEEP, L_FIELD).Field(F(SweepTime))
        .Bounds(SweepBurstRows::SweepTime)
        .Scpi("CHANnel#:SWEep:TIMe", V::Number, S::Code).Unit(U::Second)
        .What("sweep time, s"),
    Code(kSweepStart, W_ENTRY, R_ENTRY).In(SLOT_SWEEP, L_FIELD).Field(F(Frequency))
        .Bounds(SweepBurstRows::Start).Rule("narrowed to the carrier's span")
        .Scpi("CHANnel#:SWEep:FREQuency:STARt", V::Number, S::Code).Unit(U::Hertz)
        .What("sweep start frequency, Hz"),
    Code(kSweepStop, W_ENTRY, R_ENTRY).In(SLOT_SWEEP, L_FIELD).Field(F(SweepStopFre))
        .Bounds(SweepBurstRows::Stop).Rule("narrowed to the carrier's span")
        .Scpi("CHANnel#:SWEep:FREQuency:STOP", V::Number, S::Code).Unit(U::Hertz)
        .What("sweep stop frequency, Hz"),
    Code(kSweepMarker, W_ENTRY, R_ENTRY).In(SLOT_SWEEP, L_FIELD).Field(F(SweepMarkerFre))
        .Bounds(SweepBurstRows::Sync).Rule("narrowed to the span between start and stop")
        .What("sweep marker frequency, Hz"),
    Code(kSweepTrigOut, W_ENTRY, R_ENTRY).In(SLOT_SWEEP, L_FIELD).Field(F(TrigOut))
        .Reads("0 off, 2 rising, 3 falling")
        .Scpi("CHANnel#:TRIGger:OUTPut", V::Choice, S::FieldThenEntry).Keywords(ChoiceTriggerOutput, 3)
        .What("sweep trigger output: 0 off, 1 rising, 2 falling"),
    Code(kBurstType, W_ENTRY, R_ENTRY).In(SLOT_BURST_NCYC, L_FIELD).Field(F(BurstType))
        .Scpi("CHANnel#:BURSt:TYPe", V::Choice, S::Code).Keywords(ChoiceBurstType, 2)
        .What("burst type: 0 N cycles, 1 gated, 2 infinite"),
    Code(kBurstSource, W_ENTRY, R_ENTRY).In(SLOT_BURST_NCYC, L_FIELD).Field(F(Source))
        .What("burst trigger source: 0 internal, 1 external, 2 manual"),
    Code(kBurstTrigOut, W_ENTRY, R_ENTRY).In(SLOT_BURST_NCYC, L_FIELD).Field(F(TrigOut))
        .Reads("0 off, 2 rising, 3 falling")
        .What("burst trigger output: 0 off, 1 rising, 2 falling"),
    Code(kBurstPeriod, W_ENTRY, R_ENTRY).In(SLOT_BURST_NCYC, L_FIELD).Field(F(SweepTime))
        .Bounds(SweepBurstRows::Period).Rule("its least follows the cycles and the carrier")
        .Scpi("CHANnel#:BURSt:PERiod", V::Number, S::FieldThenCode).Unit(U::Second)
        .What("burst period, s"),
    Code(kBurstPhase, W_ENTRY, R_ENTRY).In(SLOT_BURST_NCYC, L_FIELD).Field(F(Phase))
        .Bounds(SweepBurstRows::Phase)
        .Scpi("CHANnel#:BURSt:PHASe", V::Double, S::Code)
        .What("burst start phase, degrees"),
    Code(kBurstCycles, W_ENTRY, R_ENTRY).In(SLOT_BURST_NCYC, L_FIELD).Field(F(BurstCycles))
        .Scpi("CHANnel#:BURSt:CYCLes", V::Int, S::Code)
        .What("burst cycles"),
    Code(kBurstGatePolarity, W_ENTRY, R_ENTRY).In(SLOT_BURST_NCYC, L_FIELD).Field(F(TrigEdge))
        .Scpi("CHANnel#:BURSt:GATe:POLarity", V::Choice, S::Code).Keywords(ChoiceGatePolarity, 1)
        .What("gate polarity: 0 negative, 1 positive"),
    Code(kPulseWidth, W_ENTRY, R_NONE).In(SLOT_SQUARE, L_FIELD).Field(F(PulseWidth)).BeforeWrite({kPulseKeep, 1})
        .Bounds(BasicRows::PulseWidth).Rule("narrowed by the period")
        .Scpi("CHANnel#:BASe:PWIDth", V::Double, S::Code)
        .What("pulse width, s"),
};
#undef F

const Row* Find(unsigned code) {
    for (const Row& r : kRows)
        if (r.first != kNoCode && code >= r.first && code <= r.last) return &r;
    return nullptr;
}

unsigned char* Field(CH_Num ch, int byte) { return reinterpret_cast<unsigned char*>(&ChRecord(ch)) + byte; }
int& IntField(CH_Num ch, int byte) { return *reinterpret_cast<int*>(Field(ch, byte)); }
double& DoubleField(CH_Num ch, int byte) { return *reinterpret_cast<double*>(Field(ch, byte)); }

void ApplyPresets(CH_Num ch, const Preset* list, int count) {
    for (int i = 0; i < count && list[i].field >= 0; ++i) IntField(ch, list[i].field) = list[i].value;
}

// The double truncated toward zero, kept inside int so the conversion is defined.
int Truncated(double v) {
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}

// What kind of entry an item is, the first row its type matches; everything
// else (selectors, menus) is a choice. The kinds decide how an entry is
// found, set and read.
enum class Kind { TimePair, AmpPair, OffsetPair, Pair, Double, Number, PnCode, Text, Menu, Choice };

template <typename T>
bool Is(CParam* p) {
    return dynamic_cast<T*>(p) != nullptr;
}

struct KindRow {
    bool (*is)(CParam*);
    Kind kind;
};
// Derived types before their bases.
const KindRow kKinds[] = {
    {Is<CParamDMTime>, Kind::TimePair}, {Is<CParamAmplitude>, Kind::AmpPair}, {Is<CParamOffset>, Kind::OffsetPair},
    {Is<CParamDoubleMultiple>, Kind::Pair}, {Is<CParamDouble>, Kind::Double}, {Is<CParamNum>, Kind::Number},
    {Is<CPnCodeStr>, Kind::PnCode}, {Is<CParamStr>, Kind::Text}, {Is<CDirectory>, Kind::Menu},
};

Kind KindOf(CParam* p) {
    for (const KindRow& k : kKinds)
        if (k.is(p)) return k.kind;
    return Kind::Choice;
}

bool IsPair(Kind k) { return k == Kind::TimePair || k == Kind::AmpPair || k == Kind::OffsetPair || k == Kind::Pair; }

// The setting an entry edits: a value's field, a choice's or a selector's
// selection. Pairs are found by their kind instead.
const void* Bound(CParam* p) {
    const Kind kind = KindOf(p);
    if (IsPair(kind)) return nullptr;
    if (kind == Kind::Menu) return p->SelectionField();
    if (CData* d = p->GetData()) {
        if (auto* dd = dynamic_cast<CDataDouble*>(d)) return dd->GetDouble();
        if (auto* dn = dynamic_cast<CDataNum*>(d)) return dn->GetInt();
        return nullptr;
    }
    return p->SelectionField();
}

bool Matches(CParam* p, const Row& row, CH_Num ch) {
    switch (row.locate) {
    case L_TIME_PAIR: return KindOf(p) == Kind::TimePair;
    case L_AMP_PAIR: return KindOf(p) == Kind::AmpPair;
    case L_OFFSET_PAIR: return KindOf(p) == Kind::OffsetPair;
    case L_FIELD: return Bound(p) == Field(ch, row.field);
    case L_FIELD_RANGE: {
        const unsigned char* b = static_cast<const unsigned char*>(Bound(p));
        const unsigned char* lo = Field(ch, row.field);
        return b && b >= lo && b < lo + kHWinfoHarmonics * sizeof(double) && KindOf(p) == Kind::Double;
    }
    case L_NONE: return false;
    }
    return false;
}

// Depth first through the group's items, the members of pairs and sub-menus.
CParam* Search(CParam* node, const Row& row, CH_Num ch, int depth) {
    if (!node || depth > 4) return nullptr;
    const Kind kind = KindOf(node);
    const bool multiple = IsPair(kind);
    if (!multiple && kind != Kind::Menu) return nullptr;
    const int n = node->Size();
    for (int i = 0; i < n; ++i) {
        CParam* c = multiple ? node->GetMember(i) : static_cast<CDirectory*>(node)->Children().value(i);
        if (!c) continue;
        if (Matches(c, row, ch)) return c;
        if (CParam* found = Search(c, row, ch, depth + 1)) return found;
    }
    return nullptr;
}

// Through every item of the group, shown on its soft keys now or not.
CParam* Entry(CSysParam& sys, CH_Num ch, const Row& row) {
    CGroupParam* group = row.slot < 0 ? nullptr : sys[ch][row.slot];
    if (!group) return nullptr;
    for (CParam* item : group->Entries()) {
        if (!item) continue;
        if (Matches(item, row, ch)) return item;
        if (CParam* found = Search(item, row, ch, 1)) return found;
    }
    return nullptr;
}

// A position in the entry's list; false (nothing set) outside it.
bool SetPosition(CParam* e, int pos, bool byValue) {
    if (pos < 0 || pos >= e->Size()) return false;
    if (byValue)
        e->SetValue(pos);
    else
        e->Sel(pos);
    return true;
}

bool SetTime(CParam* e, double v) {
    // The entry refuses 0 and below, so nothing changed: the write is refused.
    if (!(v > 0)) return false;
    e->SetValueAndUint(UINT_FREQUENCY, v);
    return true;
}
bool SetAmplitude(CParam* e, double v) {
    e->SetValueAndUint(UINT_VPP, v);
    return true;
}
bool SetDouble(CParam* e, double v) {
    e->SetValue(v);
    return true;
}
bool SetNumber(CParam* e, double v) {
    e->SetValue(Truncated(v));
    return true;
}
bool SetPnCode(CParam* e, double v) {
    // Its positions are those of the codes it offers, in the one list the field indexes.
    constexpr int offered = int(sizeof CPnCodeStr::kOffered / sizeof CPnCodeStr::kOffered[0]);
    const int pos = Truncated(v);
    if (pos < 0 || pos >= offered) return false;
    return SetPosition(e, CPnCodeStr::kOffered[pos], true);
}
bool SetText(CParam* e, double v) { return SetPosition(e, Truncated(v), true); }
bool SetChoice(CParam* e, double v) { return SetPosition(e, Truncated(v), false); }

double GetAmplitude(CParam* e) {
    double v = 0;
    e->GetValue(v);
    // The amplitude member answers in Vpp; the code answers in the unit on show.
    if (auto* amp = dynamic_cast<CParamAmp*>(e->GetMember(-1))) return amp->UintVppToView(v, -1);
    return v;
}
double GetDouble(CParam* e) {
    double v = 0;
    e->GetValue(v);
    return v;
}
double GetNumber(CParam* e) {
    int v = 0;
    e->GetValue(v);
    return v;
}
double GetText(CParam* e) { return e->IntValue(); }  // the entry's value, not its position
double GetChoice(CParam* e) { return e->Sel(); }

// How each kind of entry takes a value (false: refused) and answers one.
struct KindOps {
    Kind kind;
    bool (*set)(CParam*, double);
    double (*get)(CParam*);
};
const KindOps kOps[] = {
    {Kind::TimePair, SetTime, GetDouble},   {Kind::AmpPair, SetAmplitude, GetAmplitude},
    {Kind::OffsetPair, SetDouble, GetDouble}, {Kind::Pair, SetDouble, GetDouble},
    {Kind::Double, SetDouble, GetDouble},   {Kind::Number, SetNumber, GetNumber},
    {Kind::PnCode, SetPnCode, GetText},     {Kind::Text, SetText, GetText},
    {Kind::Menu, SetChoice, GetChoice},     {Kind::Choice, SetChoice, GetChoice},
};

const KindOps& OpsOf(CParam* e) {
    const Kind kind = KindOf(e);
    for (const KindOps& o : kOps)
        if (o.kind == kind) return o;
    return kOps[sizeof kOps / sizeof kOps[0] - 1];
}

bool SetEntry(CParam* e, double v) { return OpsOf(e).set(e, v); }
double GetEntry(CParam* e) { return OpsOf(e).get(e); }

// The SN entry pointed at order index i (0 for order 2).
CParam* PointedHarmonic(CSysParam& sys, CH_Num ch, const Row& row, int i) {
    CParam* found = Entry(sys, ch, row);
    if (!found || KindOf(found) != Kind::Double) return nullptr;
    auto* e = static_cast<CParamDouble*>(found);
    e->SetDataHand(&DoubleField(ch, row.field + int(sizeof(double)) * i));
    return e;
}

int EditOrderIndex(CH_Num ch) {
    int n = ChRecord(ch).HarmEditOrder;
    if (n < 2) n = 2;
    if (n > kHWinfoHarmonics + 1) n = kHWinfoHarmonics + 1;
    return n - 2;
}

// A wave group that is not the channel's own kept the ranges of its last
// check, made for settings that may be gone (a square at 60 MHz before a 1
// kHz sine): a value set through it would be clamped by them. Its check runs
// for the present settings first, as when the group comes on; only the
// ranges it sets stay, the settings it would have pulled into its own (a
// frequency above its wave's bound) are put back, so the write changes
// nothing but its own value. The mode groups are left alone: their checks
// switch the channel's modulation or its carrier.
void CheckRangesOf(CSysParam& sys, CH_Num ch, int slot) {
    if (slot < SLOT_SINE || slot > SLOT_DC) return;
    CGroupParam* group = sys[ch][slot];
    if (!group || group == sys[ch][SLOT_BASE]) return;
    const HWinfoRecord kept = HWinfo;
    group->CheckRange();
    HWinfo = kept;
}

// The waves the base-wave code selects, with the state model's selection.
const struct {
    int wave;
    void (CSysParam::*select)(CH_Num);
} kBaseWaves[] = {
    {WAVE_SINE, &CSysParam::SetSine},   {WAVE_SQUARE, &CSysParam::SetSquare}, {WAVE_RAMP, &CSysParam::SetRamp},
    {WAVE_PULSE, &CSysParam::SetPulse}, {WAVE_NOISE, &CSysParam::SetNoise},   {WAVE_ARB, &CSysParam::SetArb},
    {WAVE_HARMONIC, &CSysParam::SetHarmonic}, {WAVE_DC, &CSysParam::SetDC},
};

bool SetBaseWave(CSysParam& sys, CH_Num ch, int wave) {
    for (const auto& w : kBaseWaves)
        if (w.wave == wave) {
            (sys.*w.select)(ch);
            return true;
        }
    return false;
}

constexpr int kModes = 4;  // 0 modulation off, 1 on, 2 sweep, 3 burst

// Whether a write of the integer n gets past the row's own list or the
// record's check of its field (entries judge their own values).
bool TakesValue(const Row& row, int n) {
    switch (row.write) {
    case W_NONE: return false;
    case W_MODE: return n >= 0 && n < kModes;
    case W_BASE_WAVE:
        for (const auto& w : kBaseWaves)
            if (w.wave == n) return true;
        return false;
    case W_MOD_TYPE: return n >= 0 && n < MOD_TYPE_COUNT;
    // A value the record's check refuses would make the next start refuse the record.
    case W_INT: return HWinfoCheck::ChannelFieldTakes(size_t(row.field), int32_t(n));
    default: return true;
    }
}

// Carries out a write; false when the code or value is refused.
bool DoWrite(CSysParam& sys, CH_Num ch, unsigned code, double v) {
    const Row* row = Find(code);
    if (!row || row->write == W_NONE) return false;
    if (!std::isfinite(v)) return false;
    const int n = Truncated(v);
    if (!TakesValue(*row, n)) return false;
    const int count = int(sizeof row->writePre / sizeof row->writePre[0]);
    switch (row->write) {
    case W_NONE: return false;
    case W_RESET: sys.ResetToFactory(2); return true;
    case W_MODE:
        switch (n) {
        case 0: sys.SetMod(ch, OPT_OFF); return true;
        case 1: sys.SetMod(ch, OPT_ON); return true;
        case 2: sys.SetSweep(ch, OPT_ON); return true;
        default: sys.SetBurst(ch, OPT_ON); return true;
        }
    case W_OUTPUT: sys.SetAnalogCH(ch, v >= 1.0 ? OPT_ON : OPT_OFF); return true;
    case W_FLAG: IntField(ch, row->field) = n == 1 ? 1 : 0; return true;
    case W_INT:
        IntField(ch, row->field) = n;
        return true;
    case W_DOUBLE:
        if (!HWinfoCheck::ChannelFieldTakes(size_t(row->field), v)) return false;
        ApplyPresets(ch, row->writePre, count);
        DoubleField(ch, row->field) = v;
        return true;
    case W_BASE_WAVE: return SetBaseWave(sys, ch, n);
    case W_MOD_TYPE:
        IntField(ch, row->field) = n;
        sys.SetMod(ch, OPT_ON);
        return true;
    case W_EDGE: return true;  // the entry clamps any value back to the model's minimum
    case W_ENTRY:
    case W_BASE_SEL:
    case W_HARM_USER: {
        CParam* e = Entry(sys, ch, *row);
        if (!e) return false;
        ApplyPresets(ch, row->writePre, count);
        CheckRangesOf(sys, ch, row->slot);
        if (row->locate == L_AMP_PAIR) DoubleField(ch, row->field) = v;
        if (row->write == W_BASE_SEL) {
            if (CGroupParam* base = sys[ch][SLOT_BASE]) base->Sel(row->arg);
        }
        if (row->write == W_HARM_USER) {
            Row type = *row;
            type.field = int(offsetof(HWinfoParam, HarmType));
            if (CParam* sel = Entry(sys, ch, type)) sel->Sel(3);
        }
        return SetEntry(e, v);
    }
    case W_HARM_SN:
    case W_HARM_ORDER: {
        CheckRangesOf(sys, ch, row->slot);
        const int i = row->write == W_HARM_SN ? EditOrderIndex(ch) : int(code - row->first);
        CParam* e = PointedHarmonic(sys, ch, *row, i);
        return e && SetEntry(e, v);
    }
    }
    return false;
}

bool DoRead(CSysParam& sys, CH_Num ch, unsigned code, double& out) {
    const Row* row = Find(code);
    if (!row) return false;
    const int count = int(sizeof row->readPre / sizeof row->readPre[0]);
    switch (row->read) {
    case R_NONE: return false;
    case R_MODE:
        out = CSysParam::IsMod(ch) ? 1 : CSysParam::IsSweep(ch) ? 2 : CSysParam::IsBurst(ch) ? 3 : 0;
        return true;
    case R_OUTPUT: out = CSysParam::ChState(ch) ? 1 : 0; return true;
    case R_INT: out = IntField(ch, row->field); return true;
    case R_DOUBLE: out = DoubleField(ch, row->field); return true;
    case R_EDGE: out = Bandwidth.MinEdgeTime; return true;
    case R_ENTRY: {
        // The square group answers for the time pair: the member on show.
        Row r = *row;
        if (r.locate == L_TIME_PAIR) r.slot = SLOT_SQUARE;
        CParam* e = Entry(sys, ch, r);
        if (!e) return false;
        ApplyPresets(ch, row->readPre, count);
        out = GetEntry(e);
        return true;
    }
    case R_HARM_SN:
    case R_HARM_ORDER: {
        const int i = row->read == R_HARM_SN ? EditOrderIndex(ch) : int(code - row->first);
        CParam* e = PointedHarmonic(sys, ch, *row, i);
        if (!e) return false;
        out = GetEntry(e);
        return true;
    }
    }
    return false;
}

void SwitchOutputAsItIs(CSysParam& sys, CH_Num ch) {
    sys.SetAnalogCH(ch, CSysParam::ChState(ch) ? OPT_ON : OPT_OFF);
}

}  // namespace

void Write(CSysParam& sys, int* IsOk, int ch, int addr, const void* pvl, const Refresh& refresh) {
    double v = 0;
    if (pvl) std::memcpy(&v, pvl, sizeof v);
    if (IsOk) *IsOk = 0;
    if (ch != CH1 && ch != CH2) return;
    MenuRegistry::SetTopCh(CH_Num(ch));
    if (unsigned(addr) > 0xFFFFu || !DoWrite(sys, CH_Num(ch), unsigned(addr), v)) return;
    if (refresh) refresh();
    if (IsOk) *IsOk = 1;
}

bool WriteEntries(CSysParam& sys, int ch, std::initializer_list<EntryWrite> writes, const Refresh& refresh) {
    if (ch != CH1 && ch != CH2) return false;
    MenuRegistry::SetTopCh(CH_Num(ch));
    for (const EntryWrite& w : writes) {
        Row row{};
        row.slot = w.slot;
        row.locate = L_FIELD;
        row.field = w.field;
        CParam* e = std::isfinite(w.value) ? Entry(sys, CH_Num(ch), row) : nullptr;
        if (e) CheckRangesOf(sys, CH_Num(ch), w.slot);
        if (!e || !SetEntry(e, w.value)) return false;
    }
    if (refresh) refresh();
    return true;
}

namespace {

// A bound for the lists: an SI prefix that leaves 1 to 999 before the unit.
std::string Quantity(double v, UintType unit) {
    const char* name = unit == UINT_FREQUENCY ? "Hz" : unit == UINT_PERIOD ? "s" : unit == UINT_VOLTAGE ? "V"
                     : unit == UINT_ANGLE ? "degrees" : unit == UINT_RATIO ? "%" : "";
    const bool prefixed = unit == UINT_FREQUENCY || unit == UINT_PERIOD || unit == UINT_VOLTAGE;
    const double largest = unit == UINT_PERIOD ? 1 : 1e9;  // no megaseconds
    static const struct {
        double scale;
        const char* prefix;
    } kPrefixes[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}, {1, ""}, {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}};
    double shown = v;
    const char* prefix = "";
    if (prefixed && v != 0)
        for (const auto& p : kPrefixes)
            if (p.scale <= largest && std::fabs(v) >= p.scale * 0.9999999) {
                shown = v / p.scale;
                prefix = p.prefix;
                break;
            }
    char text[48];
    std::snprintf(text, sizeof text, "%.4g %s%s", shown, prefix, name);
    return text;
}

// The record's own check of a field, where the row names no bounds.
std::string FieldRange(int field) {
    for (const HWinfoCheck::FieldRule& rule : HWinfoCheck::ChannelRules()) {
        if (rule.offset != field) continue;
        char text[64] = "";
        if (rule.kind == HWinfoCheck::kRange) std::snprintf(text, sizeof text, "%.10g to %.10g", rule.lo, rule.hi);
        return text;
    }
    return {};
}

// What a write takes, for the model whose limits are in force: the item's
// bounds, then the rule that narrows them.
std::string RangeText(const Row& r) {
    std::string range;
    if (r.bounds) {
        double lo = 0, hi = 0;
        RowRange(*r.bounds, BASE_WAVE_TYPE(r.boundsWave), lo, hi);
        range = Quantity(lo, r.bounds->unit) + " to " + Quantity(hi, r.bounds->unit);
    } else if ((r.write == W_INT || r.scpiValue == ScpiValue::Int) && !r.rule) {
        range = FieldRange(r.field);
    }
    if (r.rule) range += (range.empty() ? "" : "; ") + std::string(r.rule);
    return range;
}

// The command list's text of a parameter: the code list's up to its list of values.
std::string ScpiWhat(const char* what) {
    const std::string text(what);
    return "CH#'s " + text.substr(0, text.find(':'));
}

// A choice list's keywords that a set refuses although listed; else the range.
std::string ScpiRange(const Row& r, bool coded) {
    if (r.scpiValue != ScpiValue::Choice) return RangeText(r);
    std::string refused;
    for (const Keyword* k = r.keywords; k && k->name; ++k) {
        if (k->tag > r.limit) continue;  // refused by the limit, with -224
        const bool takes = coded ? TakesValue(r, k->tag) : HWinfoCheck::ChannelFieldTakes(size_t(r.field), k->tag);
        if (!takes) refused += (refused.empty() ? "" : ", ") + std::string(k->name);
    }
    return refused.empty() ? std::string() : refused + ": listed, refused (-222)";
}

}  // namespace

std::vector<CodeInfo> Codes() {
    std::vector<CodeInfo> codes;
    for (const Row& r : kRows)
        if (r.first != kNoCode)
            codes.push_back({r.first, r.last, r.write != W_NONE, r.read != R_NONE, r.what,
                             r.read == R_NONE ? "refused" : r.reads ? r.reads : "the value set",
                             r.write == W_EDGE ? std::string() : RangeText(r)});
    return codes;
}

std::string RangeOf(unsigned code) {
    const Row* r = Find(code);
    return r ? RangeText(*r) : std::string();
}

std::vector<ScpiParam> ScpiParams() {
    std::vector<ScpiParam> params;
    for (const Row& r : kRows) {
        if (!r.scpi) continue;
        const bool coded = r.scpiSet == ScpiSet::Code || r.scpiSet == ScpiSet::FieldThenCode;
        params.push_back({r.scpi, r.scpiValue, r.scpiSet, r.unit, coded ? int(r.first) : 0, r.slot, size_t(r.field),
                          r.keywords, r.limit, r.unitRefusals, ScpiWhat(r.what), ScpiRange(r, coded)});
    }
    return params;
}

void Read(CSysParam& sys, int* IsOk, CH_Num ch, unsigned int addr, double* pvl) {
    if (IsOk) *IsOk = 0;
    if (ch != CH1 && ch != CH2) return;
    const bool switches = addr != unsigned(kOutput);
    if (switches) SwitchOutputAsItIs(sys, ch);
    double v = 0;
    if (addr > 0xFFFFu || !DoRead(sys, ch, addr, v)) return;
    if (pvl) *pvl = v;
    if (IsOk) *IsOk = 1;
    if (switches) SwitchOutputAsItIs(sys, ch);
}

}  // namespace RemoteParamCodes

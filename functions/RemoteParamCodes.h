#pragma once
#include "core/record/CH_Num.h"
#include "core/state/GroupSlot.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class CSysParam;

// The 16-bit parameter codes through which SCPI and the PC link set and read
// a channel's parameters. The value always travels as a double. A code
// stores into the channel record, calls the state model, or hands the value
// to one entry of one of the channel's function groups, so that the entry's
// own range and conversions apply as for a value typed on the panel.
//
// Both calls belong to the GUI thread: the remote face's WriteParam and
// ReadParam (functions/RemoteFace.h) make them, which the links reach through
// their host's one hop to the GUI thread.
namespace RemoteParamCodes {

// The refresh after an accepted write: the main window's key dispatch with
// the remote-change key and count 1.
using Refresh = std::function<void()>;

// Sets one parameter. *IsOk := 1 when carried out (a clamped value too),
// 0 when the channel, the code or the value is refused. The top channel
// changes for every channel 0 or 1, even when the code is then refused.
void Write(CSysParam& sys, int* IsOk, int ch, int addr, const void* pvl, const Refresh& refresh);

// Reads one parameter into *pvl. Every code but the output's switches the
// channel's output to the state it has, before and after the read.
void Read(CSysParam& sys, int* IsOk, CH_Num ch, unsigned int addr, double* pvl);

// One entry of a channel's function group, found by the channel-record
// byte it edits (a value's field, a choice's or a selector's selection), set
// as a code's entry is set. For the remote commands that name an entry
// rather than a code.
struct EntryWrite {
    int slot;     // GroupSlot
    int field;    // channel-record byte
    double value;
};
// Carries out the sets in order as Write does a code: the top channel, each
// entry's own set, then the refresh. False (no refresh) when an entry is
// missing or refuses its value; the sets before it stay.
bool WriteEntries(CSysParam& sys, int ch, std::initializer_list<EntryWrite> writes, const Refresh& refresh);

// The code table as the code list shows it: a code or run of codes, whether
// a write and a read are taken, what it sets, what a read answers and what
// a write takes (for the model whose limits are in force).
struct CodeInfo {
    unsigned first, last;
    bool writes, reads;
    const char* what;
    const char* answers;
    std::string range;
};
std::vector<CodeInfo> Codes();

// A keyword of a parameter's SCPI choice list; a list ends with {nullptr, 0}.
struct Keyword {
    const char* name;
    int32_t tag;
};

// How SCPI offers a channel parameter: the set's header (the query's is the
// same with '?'), what a set reads, where the value goes, and the channel
// record field the query answers from. Parameters of the table without a
// code have only this side.
enum class ScpiValue : uint8_t {
    Bool,    // ON|OFF|1|0, answered 1|0
    Choice,  // a keyword of the list, answered with the keyword of the field
    Number,  // a number with an optional unit of the parameter's kind
    Double,  // a plain number
    Int,     // an integer
};
enum class ScpiUnit : uint8_t { None, Volt, Hertz, Second };
enum class ScpiSet : uint8_t {
    None,            // a query only
    Code,            // through the code
    Field,           // into the record field, nothing more
    FieldThenCode,   // into the field, then through the code
    Entry,           // through the group's entry bound to the field
    FieldThenEntry,  // into the field, then through that entry
};
struct ScpiParam {
    const char* header;
    ScpiValue value;
    ScpiSet set;
    ScpiUnit unit;
    int code;                 // Code sets: the code; else 0
    int slot;                 // Entry sets: the group slot
    size_t field;             // channel-record byte the query answers from
    const Keyword* keywords;  // Choice: the list
    int limit;                // Choice: the largest tag a set takes
    int unitRefusals;         // Number: the entries a wrong unit queues
    std::string what;         // for the command list
    std::string range;        // what a set takes, for the model in force
};
// The parameters SCPI offers through the table, in table order.
std::vector<ScpiParam> ScpiParams();
// What a write of the code takes, for the model in force (empty: the value
// as the code's text says).
std::string RangeOf(unsigned code);
// QAM's PN codes, which the BPSK/QPSK query also answers with.
extern const Keyword ChoiceQAMPNCode[];

// Codes the PC link treats as parameter codes (bit 15); the factory reset,
// which only the write takes, is not one of them.
constexpr unsigned int kParamCodeBit = 0x8000;

// The codes, as the links send them; a run of codes has its first and last.
enum Code : int {
    kFactoryReset = 0x904,
    kMode = 0x8000,
    kOutput = 0x8001,
    kSyncOut = 0x8002,
    kInvertFlag = 0x8003,
    kInvert = 0x8004,
    kAmpLimitOn = 0x8005,
    kAmpLimitHigh = 0x8006,
    kAmpLimitLow = 0x8007,
    kBaseWave = 0x8008,
    kFrequency = 0x8009,
    kPhase = 0x800a,
    kAmpVpp = 0x800b,
    kAmpVrms = 0x800c,
    kAmpDbm = 0x800d,
    kOffset = 0x800e,
    kHighLevel = 0x800f,
    kLowLevel = 0x8010,
    kDuty = 0x8011,
    kRiseTime = 0x8012,
    kFallTime = 0x8013,
    kArbPlayMode = 0x8014,
    kSymmetry = 0x8015,
    kHarmType = 0x8080,
    kHarmUserMask = 0x8081,
    kHarmEditOrder = 0x8082,
    kHarmEditAmp = 0x8083,
    kHarmEditPhase = 0x8084,
    kHarmAmpFirst = 0x8085,  // order 2; order n is + n - 2
    kHarmAmpLast = 0x8093,
    kHarmPhaseFirst = 0x8094,
    kHarmPhaseLast = 0x80a2,
    kModType = 0x8100,
    kModWave = 0x8101,
    kModFre = 0x8102,
    kAmDepth = 0x8104,
    kModSource = 0x8105,
    kFmDev = 0x8106,
    kPmDev = 0x8107,
    kFskHopFre = 0x8108,
    kPnCode = 0x8109,
    kPskPhase1 = 0x810a,
    kPskPhase2 = 0x810b,
    kPskPhase3 = 0x810c,
    kOskTime = 0x810d,
    kQamMap = 0x810e,
    kPwmDutyDev = 0x810f,
    kSweepType = 0x8200,
    kSweepSource = 0x8201,
    kSweepTime = 0x8202,
    kSweepStart = 0x8203,
    kSweepStop = 0x8204,
    kSweepMarker = 0x8205,
    kSweepTrigOut = 0x8206,
    kBurstType = 0x8300,
    kBurstSource = 0x8301,
    kBurstTrigOut = 0x8302,
    kBurstPeriod = 0x8303,
    kBurstPhase = 0x8304,
    kBurstCycles = 0x8305,
    kBurstGatePolarity = 0x8306,
    kPulseWidth = 0x8307,
};

}  // namespace RemoteParamCodes

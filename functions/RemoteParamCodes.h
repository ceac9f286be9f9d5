#pragma once
#include "core/record/CH_Num.h"
#include "core/state/GroupSlot.h"

#include <functional>
#include <initializer_list>
#include <vector>

class CSysParam;

// The 16-bit parameter codes through which SCPI and the PC link set and read
// a channel's parameters. The value always travels as a double. A code
// stores into the channel record, calls the state model, or hands the value
// to one entry of one of the channel's function groups, so that the entry's
// own range and conversions apply as for a value typed on the panel.
//
// Both calls belong to the GUI thread: the main window's remote slots make
// them, other threads reach those slots through a blocking queued call.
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
// a write and a read are taken, what it sets.
struct CodeInfo {
    unsigned first, last;
    bool writes, reads;
    const char* what;
};
std::vector<CodeInfo> Codes();

// Codes the PC link treats as parameter codes (bit 15); 0x904 is the factory
// reset, which only the write takes.
constexpr unsigned int kParamCodeBit = 0x8000;
constexpr int kFactoryReset = 0x904;
constexpr int kOutput = 0x8001;

}  // namespace RemoteParamCodes

// Key commands: the rows are made from the table of the 32 panel keys.
#include "remote/scpi/commands/ScpiContext.h"

#include "functions/RemoteFace.h"
#include "remote/pclink/CommHost.h"
#include "remote/scpi/worker/scpi_comm.h"

#include <deque>
#include <string>

namespace {

// One row yields a press command, a lock command and a lock query, plus an LED query when ledOrder
// is not -1.
struct PanelKey {
    const char* name;  // level of the pattern
    int code;          // KBD_KEY
    int ledOrder;      // place among the KEY:k:LED? rows, -1 without an LED row
};

// The row order is the order of the generated commands. The codes do not follow it: SQUare is 73
// while NOISe, four rows on, is 72.
const PanelKey kKeys[] = {
    {"NUM0", 48, -1},     {"NUM1", 49, -1},  {"NUM2", 50, -1},     {"NUM3", 51, -1},    {"NUM4", 52, -1},
    {"NUM5", 53, -1},     {"NUM6", 54, -1},  {"NUM7", 55, -1},     {"NUM8", 56, -1},    {"NUM9", 57, -1},
    {"DOT", 58, -1},      {"SYMBOL", 59, -1}, {"BACKspace", 61, -1}, {"MOD", 68, 2},      {"SWEep", 69, 3},
    {"BURSt", 70, 4},     {"SINe", 71, 5},   {"SQUare", 73, 6},    {"RAMP", 74, 7},     {"PULSe", 75, 8},
    {"ARB", 76, 9},       {"HARMonic", 77, 10}, {"NOISe", 72, 11}, {"DC", 78, 12},      {"CH1", 79, 0},
    {"CH2", 80, 1},       {"UTILity", 87, -1}, {"RIGHt", 60, -1},  {"LEFT", 61, -1},    {"OK", 62, -1},
    {"UP", 63, -1},       {"DOWN", 64, -1},
};
// Has to be one more than the highest ledOrder, now 12 for DC; a smaller number would leave the
// last LED queries out of the table.
constexpr int kLedRows = 13;
constexpr int kLockChars = 54;
constexpr int kLedBits = 16;

// Highest bit first: value 5 in 4 bits gives "0101".
std::string toBinaryString(unsigned value, int bits) {
    std::string s;
    for (int i = bits - 1; i >= 0; --i) s.push_back((value >> i) & 1 ? '1' : '0');
    return s;
}

scpi_result_t SCPI_KeyLed(scpi_t* context) {
    // The LED word holds 0 for a lit LED.
    const unsigned lit = ~ScpiAsk(context, [](RemoteFace& f) { return f.LitLeds(); }, ~0u);
    // The fallback ~0u turns into 0 after the inversion, so without a window the reply is sixteen
    // zeros, all LEDs dark.
    const std::string s = toBinaryString(lit, kLedBits);
    SCPI_ResultCharacters(context, s.data(), s.size());
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetAllKeyLock(scpi_t* context) {
    CommHost* host = ScpiHostOf(context);
    if (!host) return SCPI_RES_ERR;
    unsigned char flags[32] = {};
    host->GetRealKeyLockAll(flags);
    std::string s;
    // Lowest bit first, so the position in the text is the key code: character 10 is bit 2 of byte
    // 1. This runs opposite to the LED word, whose highest bit comes first.
    for (int i = 0; i < kLockChars; ++i) s.push_back((flags[i / 8] >> (i % 8)) & 1 ? '1' : '0');
    SCPI_ResultCharacters(context, s.data(), s.size());
    return SCPI_RES_OK;
}

scpi_result_t SCPI_Key(scpi_t* context) {
    scpi_comm* comm = ScpiComm(context);
    if (!comm) return SCPI_RES_ERR;
    // The row's tag carries the key code, so one handler serves all the press commands.
    comm->emitSendKey(SCPI_CmdTag(context));
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetKeyLock(scpi_t* context) {
    bool on = false;
    if (!SCPI_ParamBool(context, &on, true)) return SCPI_RES_ERR;
    CommHost* host = ScpiHostOf(context);
    if (!host) return SCPI_RES_ERR;
    // Set before the lock changes, so a lock made here has no running time limit. It is set for
    // OFF as well.
    host->SetKeyLocalTimer(kScpiLockForever);
    host->SetRealKeyLock(SCPI_CmdTag(context), on);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetKeyLock(scpi_t* context) {
    CommHost* host = ScpiHostOf(context);
    if (!host) return SCPI_RES_ERR;
    SCPI_ResultBool(context, host->GetRealKeyClock(SCPI_CmdTag(context)) != 0);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetKeyLed(scpi_t* context) {
    // Copied out first, so the lambda carries the plain code and not the context.
    const int code = SCPI_CmdTag(context);
    SCPI_ResultBool(context, ScpiAsk(context, [code](RemoteFace& f) { return f.KeyLit(code) != 0; }, false));
    return SCPI_RES_OK;
}

std::vector<scpi_command_t> BuildRows() {
    // The patterns live as long as the table.
    static std::deque<std::string> patterns;
    std::vector<scpi_command_t> rows;
    auto add = [&rows](const std::string& pattern, scpi_command_callback_t handler, int tag, const char* form,
                       const char* meaning) {
        // The row has to point at the deque's copy, since the caller's string is a temporary that
        // is gone after the call. Later push_backs do not move earlier strings.
        patterns.push_back(pattern);
        rows.push_back({patterns.back().c_str(), handler, tag, form, meaning});
    };
    add("KEY:LED?", SCPI_KeyLed, 0, "16 binary digits", "the panel's LED word, 1 for a lit LED");
    for (const PanelKey& k : kKeys) add(std::string("KEY:") + k.name, SCPI_Key, k.code, "", "presses the key");
    for (const PanelKey& k : kKeys)
        add(std::string("KEY:") + k.name + ":LOCK", SCPI_SetKeyLock, k.code, "ON|OFF|1|0", "locks (ON) or frees the key");
    add("KEY:LOCK?", SCPI_GetAllKeyLock, 0, "54 binary digits", "the lock of every key code from 0, 1 for locked");
    for (const PanelKey& k : kKeys)
        add(std::string("KEY:") + k.name + ":LOCK?", SCPI_GetKeyLock, k.code, "1|0", "whether the key is locked");
    // One pass over the keys for each place puts the LED queries in ledOrder and not in key order:
    // CH1 and CH2 come first, then MOD. Keys with -1 match no pass.
    for (int order = 0; order < kLedRows; ++order)
        for (const PanelKey& k : kKeys)
            if (k.ledOrder == order)
                add(std::string("KEY:") + k.name + ":LED?", SCPI_GetKeyLed, k.code, "1|0", "whether the key's LED is lit");
    return rows;
}

}  // namespace

const std::vector<scpi_command_t>& ScpiKeyRows() {
    static const std::vector<scpi_command_t> rows = BuildRows();
    return rows;
}

/*
 * Holds the process's one SCPI parser context and what the command handlers share. The command
 * table is joined from four family tables during static initialisation; scpiInit then hands it to
 * the parser with the units, the output callbacks and the input buffer, and hangs the worker on
 * the context. Handlers get from the context to worker, bridge and window through ScpiWorker,
 * ScpiComm and ScpiHostOf, which pass a null along, so scpiInit has to run first. Codes from the
 * parser's error callback and from direct Sys_Error calls end in one list under gErrLock.
 */
#include "remote/scpi/commands/ScpiContext.h"

#include "remote/scpi/ScpiLog.h"
#include "remote/scpi/worker/ScpiMessages.h"
#include "remote/scpi/worker/scpi_comm.h"
#include "remote/scpi/worker/scpi_thread.h"

#include <cstdio>
#include <cstring>
#include <mutex>

scpi_t scpi_context;

// Each row is a suffix, its unit kind and the factor to the base unit: 2 kHZ is 2000 Hz and 2 MIN
// is 120 s. Kind 0 is left to the end row, so 0 can stand for a number without a unit in
// ScpiReadNumber.
const scpi_unit_def_t scpi_units_def[] = {
    {"uV", 1, 1e-6},    {"mV", 1, 1e-3},    {"V", 1, 1},       {"kV", 1, 1e3},    {"uVpp", 2, 1e-6},
    {"mVpp", 2, 1e-3},  {"Vpp", 2, 1},      {"uVrms", 3, 1e-6}, {"mVrms", 3, 1e-3}, {"Vrms", 3, 1},
    {"dBm", 4, 1},      {"dB", 5, 1},       {"HZ", 7, 1},      {"kHZ", 7, 1e3},   {"MHZ", 7, 1e6},
    {"GHZ", 7, 1e9},    {"bps", 8, 1},      {"kbps", 8, 1e3},  {"Mbps", 8, 1e6},  {"Gbps", 8, 1e9},
    {"pS", 10, 1e-12},  {"nS", 10, 1e-9},   {"uS", 10, 1e-6},  {"mS", 10, 1e-3},  {"S", 10, 1},
    {"MIN", 10, 60},    {"HR", 10, 3600},   {nullptr, 0, 0},
};

// Kinds missing from the list, kAnyUnit among them, fall through to "any unit".
const char* ScpiUnitKindName(int kind) {
    static const struct {
        int kind;
        const char* name;
    } kNames[] = {{kVolt, "voltage unit"}, {kVpp, "Vpp unit"}, {kVrms, "Vrms unit"}, {kDbm, "dBm unit"},
                  {kDb, "dB unit"},          {kHertz, "frequency unit"}, {kBitRate, "bit-rate unit"}, {kSecond, "time unit"}};
    for (const auto& n : kNames)
        if (n.kind == kind) return n.name;
    return "any unit";
}

namespace {

std::vector<scpi_command_t> BuildTable() {
    std::vector<scpi_command_t> rows;
    for (const auto* family : {&ScpiSystemRows(), &ScpiChannelRows(), &ScpiDigitalRows(), &ScpiKeyRows()})
        rows.insert(rows.end(), family->begin(), family->end());
    // The null row marks the end for readers that get just the pointer scpi_commands and no
    // length.
    rows.push_back({nullptr, nullptr, 0});
    return rows;
}

// Built on the first call and not changed afterwards, so the data() pointer kept in scpi_commands
// stays valid.
const std::vector<scpi_command_t>& Table() {
    static const std::vector<scpi_command_t> rows = BuildTable();
    return rows;
}

char gInput[256];
char gSerial[32] = "noserial";
std::mutex gSerialLock;

// The error list belongs to the worker thread; the lock keeps readers of
// other threads (tests) in step.
std::mutex gErrLock;
int16_t gSCPI_Err[kScpiErrCapacity];
// Count of stored codes and also the next free slot; it stays within 0..kScpiErrCapacity.
int16_t gSCPI_ErrIndex = 0;

int ScpiError(scpi_t*, int_fast16_t code) {
    Sys_Error(int16_t(code));
    return 1;
}

size_t ScpiWrite(scpi_t*, const char* data, size_t len) {
    scpi_msg_reponse_write(data, int(len));
    return len;
}

int ScpiControl(scpi_t*, int control, int value) {
    if (control == 1) std::fprintf(stderr, "**SRQ: 0x%X (%d)\r\n", unsigned(value), value);
    else std::fprintf(stderr, "**CTRL %02x: 0x%X (%d)\r\n", unsigned(control), unsigned(value), value);
    return 1;
}

int ScpiFlush(scpi_t*) { return 1; }

int ScpiReset(scpi_t*) {
    std::fprintf(stderr, "**Reset\r\n");
    return 1;
}

// Positional: the order of the callbacks has to match the members of scpi_interface_t.
const scpi_interface_t kInterface = {ScpiError, ScpiWrite, ScpiControl, ScpiFlush, ScpiReset};

const struct {
    int16_t code;
    const char* text;
} kErrorTexts[] = {
    {0, "No error"},
    {-101, "Invalid character"},
    {-103, "Invalid separator"},
    {-104, "Data type error"},
    {-108, "Parameter not allowed"},
    {-109, "Missing parameter"},
    {-113, "Undefined header"},
    {-131, "Invalid suffix"},
    {-138, "Suffix not allowed"},
    {-151, "Invalid string data"},
    {-200, "Execution error"},
    {-222, "Data out of range"},
    {-223, "Too much data"},
    {-224, "Illegal parameter value"},
    {-310, "System error"},
    {-801, "Out of range!"},
    {-802, "Channel overload!"},
    {-803, "IP format error!"},
    {-804, "Mask format error!"},
    {-805, "Rename error!"},
    {-806, "delete error!"},
    {-807, "file save error!"},
    {-808, "NO USB disk!"},
    {-809, "No dBm at highZ!"},
    {-810, "IO confilict!"},
    {-811, "Models do not match!"},
};

}  // namespace

// Runs BuildTable before main. The digital and key tables are function-local statics built on
// first call, so the order in which source files are initialised does not matter to them.
const scpi_command_t* const scpi_commands = Table().data();

const char* ScpiSerialText() {
    std::lock_guard<std::mutex> guard(gSerialLock);
    return gSerial;
}

void ScpiSetSerialText(const char* sn) {
    std::lock_guard<std::mutex> guard(gSerialLock);
    std::snprintf(gSerial, sizeof gSerial, "%s", sn ? sn : "");
}

void scpiInit(scpi_thread* worker) {
    SCPI_Init(&scpi_context, scpi_commands, &kInterface, scpi_units_def, kScpiManufacturer, kScpiModel,
              gSerial, kScpiVersion, gInput, sizeof gInput);
    // Set after SCPI_Init has set up the context; ScpiWorker casts this pointer back to
    // scpi_thread.
    scpi_context.user_context = worker;
}

scpi_thread* ScpiWorker(scpi_t* context) { return static_cast<scpi_thread*>(context->user_context); }

scpi_comm* ScpiComm(scpi_t* context) {
    scpi_thread* worker = ScpiWorker(context);
    return worker ? worker->comm() : nullptr;
}

CommHost* ScpiHostOf(scpi_t* context) {
    scpi_comm* comm = ScpiComm(context);
    return comm ? comm->host() : nullptr;
}

void Sys_Error(int16_t code) {
    std::lock_guard<std::mutex> guard(gErrLock);
    // A full list drops its oldest code: with 100 stored, 99 move down one place, the index
    // becomes 99, and the new code lands in slot 99, which brings the count back to 100.
    if (gSCPI_ErrIndex >= kScpiErrCapacity) {
        std::memmove(gSCPI_Err, gSCPI_Err + 1, sizeof(int16_t) * (kScpiErrCapacity - 1));
        gSCPI_ErrIndex = kScpiErrCapacity - 1;
    }
    gSCPI_Err[gSCPI_ErrIndex++] = code;
}

int16_t ScpiTakeNewestError() {
    std::lock_guard<std::mutex> guard(gErrLock);
    // Last in, first out: after -109 and then -222, the first call gives -222, the second -109 and
    // the third 0.
    return gSCPI_ErrIndex > 0 ? gSCPI_Err[--gSCPI_ErrIndex] : int16_t(0);
}

void ScpiClearErrors() {
    std::lock_guard<std::mutex> guard(gErrLock);
    // Old codes stay in the array, but readers stop at the index and so do not see them.
    gSCPI_ErrIndex = 0;
}

std::vector<int16_t> ScpiErrors() {
    std::lock_guard<std::mutex> guard(gErrLock);
    // A copy made under the lock, oldest code first; the list itself is left as it was.
    return std::vector<int16_t>(gSCPI_Err, gSCPI_Err + gSCPI_ErrIndex);
}

const char* SCPI_ErrorTranslate(int16_t code) {
    for (const auto& e : kErrorTexts)
        if (e.code == code) return e.text;
    return "Unknown error";
}

const char* ScpiKeywordOf(const scpi_choice_def_t* table, int32_t tag) {
    // The walk ends at the null name, so a choice table without that last row would be read past
    // its end.
    for (; table->name; ++table)
        if (table->tag == tag) return table->name;
    return "";
}

scpi_result_t ScpiResultKeyword(scpi_t* context, const scpi_choice_def_t* table, int32_t tag) {
    const char* k = ScpiKeywordOf(table, tag);
    SCPI_ResultCharacters(context, k, std::strlen(k));
    return SCPI_RES_OK;
}

int getCh(scpi_t* context, int* ch) {
    // The last argument of SCPI_CommandNumbers is the default, so a header without a digit means
    // channel 1. A failed read becomes suffix 0, which the range check below turns into -108.
    int32_t suffix = 1;
    if (!SCPI_CommandNumbers(context, &suffix, 1, 1)) {
        SCPI_LOG("scpi-ERRO", "get channel number error \r\n");
        suffix = 0;
    }
    if (suffix != 1 && suffix != 2) {
        SCPI_ErrorPush(context, SCPI_ERROR_PARAMETER_NOT_ALLOWED);
        return -1;
    }
    *ch = suffix - 1;
    return 1;
}

scpi_result_t ScpiMissing(scpi_t* context) {
    SCPI_ErrorPush(context, SCPI_ERROR_MISSING_PARAMETER);
    return SCPI_RES_ERR;
}

bool ScpiReadNumber(scpi_t* context, int unit, double* value, int* gotUnit, int refusals, int16_t wrongUnit) {
    scpi_number_t n;
    if (!SCPI_ParamNumber(context, nullptr, &n, true)) {
        SCPI_ErrorPush(context, SCPI_ERROR_MISSING_PARAMETER);
        return false;
    }
    // Unit 0 is a plain number and passes. With kHertz asked for, "5 V" has kind 1 against 7 and
    // is refused; *value is then left untouched. A caller passing 0 as unit refuses a number with
    // any unit.
    if (unit != kAnyUnit && n.unit != 0 && n.unit != unit) {
        for (int i = 0; i < refusals; ++i) SCPI_ErrorPush(context, wrongUnit);
        return false;
    }
    *value = n.value;
    if (gotUnit) *gotUnit = n.unit;
    return true;
}

#pragma once
#include "remote/scpi/parser/ScpiParser.h"
#include "functions/RemoteParamCodes.h"
#include "remote/pclink/CommHost.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class scpi_thread;
class scpi_comm;
class CommHost;

// The one parser context of the process, with what every command handler
// shares: identification texts, unit table, the program's error list and the
// channel suffix.
extern scpi_t scpi_context;
extern const scpi_unit_def_t scpi_units_def[];
// The patterns with their handlers, and a null row at the end.
extern const scpi_command_t* const scpi_commands;

constexpr const char* kScpiManufacturer = "KOVAL Technologies";
constexpr const char* kScpiModel = "ZKR7XXX";
constexpr const char* kScpiVersion = "00.00.0001";
// The serial-number text of the identification replies.
const char* ScpiSerialText();
void ScpiSetSerialText(const char* sn);

// The *IDN? reply text for the product line of the system information.
QByteArray ScpiIdentificationText(const QByteArray& product);

// Sets up scpi_context for a worker (its user pointer).
void scpiInit(scpi_thread* worker);
// The worker and its bridge, nullptr without a worker.
scpi_thread* ScpiWorker(scpi_t* context);
scpi_comm* ScpiComm(scpi_t* context);
// The window behind the worker's bridge, nullptr without one.
CommHost* ScpiHostOf(scpi_t* context);
// The instrument through that window's one hand-off to the GUI thread:
// fn(face)'s result, fallback without a window.
template <typename F, typename R = std::invoke_result_t<F&, RemoteFace&>>
R ScpiAsk(scpi_t* context, F fn, R fallback) {
    CommHost* host = ScpiHostOf(context);
    return host ? host->Ask(std::move(fn), std::move(fallback)) : fallback;
}
inline void ScpiOnGui(scpi_t* context, const std::function<void(RemoteFace&)>& act) {
    if (CommHost* host = ScpiHostOf(context)) host->OnGui(act);
}

// A key lock that never runs out, and the pause after a panel key the
// commands press before they read what it changed.
constexpr unsigned kScpiLockForever = 0xFFFFFFFFu;
constexpr int kScpiPanelKeyPauseMs = 5;

// The program error list: at most 100 codes, the newest last.
constexpr int kScpiErrCapacity = 100;
void Sys_Error(int16_t code);
// Takes the newest code, 0 when the list is empty.
int16_t ScpiTakeNewestError();
void ScpiClearErrors();
std::vector<int16_t> ScpiErrors();
const char* SCPI_ErrorTranslate(int16_t code);

// The channel of a CHANnel# or WARB# header: 1 and the index 0/1 for suffix
// 1 or 2; else -108 queued and -1.
int getCh(scpi_t* context, int* ch);

// The long-form keyword of a choice table's tag (empty for none), and the
// reply of it.
const char* ScpiKeywordOf(const scpi_choice_def_t* table, int32_t tag);
scpi_result_t ScpiResultKeyword(scpi_t* context, const scpi_choice_def_t* table, int32_t tag);

// Unit kinds of scpi_units_def that handlers ask for; kAnyUnit takes any.
constexpr int kVolt = 1, kVpp = 2, kVrms = 3, kDbm = 4, kDb = 5, kHertz = 7, kBitRate = 8, kSecond = 10;
constexpr int kAnyUnit = -1;
// What a unit kind measures, for the command list ("any unit" for kAnyUnit).
const char* ScpiUnitKindName(int kind);

// A failed read of an argument: the reader's entry, then -109.
scpi_result_t ScpiMissing(scpi_t* context);
// A number without a unit or with the given kind. A missing number queues
// -109; a unit of another kind queues wrongUnit `refusals` times. gotUnit,
// when given, receives the unit kind read.
bool ScpiReadNumber(scpi_t* context, int unit, double* value, int* gotUnit = nullptr, int refusals = 1,
                    int16_t wrongUnit = SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);

// Family tables, in table order; each ends without a null row.
const std::vector<scpi_command_t>& ScpiSystemRows();
const std::vector<scpi_command_t>& ScpiChannelRows();
const std::vector<scpi_command_t>& ScpiDigitalRows();
const std::vector<scpi_command_t>& ScpiKeyRows();
// The channel family made from a list of the code table's SCPI parameters:
// how a parameter added to the table becomes its set and query.
std::vector<scpi_command_t> ScpiChannelRowsOf(const std::vector<RemoteParamCodes::ScpiParam>& params);

// Deliveries of an armed upload (the worker calls them with the message).
int SetConfig(scpi_t* context, const char* data, int size);
int SCPI_RecvDigitalData(scpi_t* context, const char* data, int len);

// Channel commands. Most rows are data: the parameter they read, the remote
// parameter code or record field a set goes to, and the field a query
// answers from; the few with rules of their own have handlers of their own.
#include "remote/scpi/commands/ScpiContext.h"

#include "core/record/ChannelState.h"
#include "core/record/StorePaths.h"
#include "functions/RemoteFace.h"
#include "Param/menu/KBD_KEY.h"
#include "platform/seams/Clock.h"
#include "platform/seams/Root.h"
#include "functions/RemoteParamCodes.h"
#include "remote/pclink/CommHost.h"
#include "remote/scpi/ScpiLog.h"
#include "remote/scpi/worker/scpi_comm.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace {

namespace Codes = RemoteParamCodes;
constexpr int kNoCode = 0;
constexpr int kNoSlot = -1;
constexpr int kBpsk = SLOT_MOD_FIRST + MOD_BPSK;
constexpr int kArbPauseMs = 100;
constexpr int kUserMaskBits = 0x7FFF;
constexpr int kOutputPauseMs = 150;

const scpi_choice_def_t AmpUnit_source[] = {{"VPP", 0}, {"DBM", 1}, {"VRMS", 2}, {nullptr, 0}};
const scpi_choice_def_t ChoiceMode[] = {{"CONTinue", 0}, {"MODulation", 1}, {"SWEep", 2}, {"BURSt", 3}, {nullptr, 0}};
const scpi_choice_def_t ChoiceModType[] = {{"AM", 0},   {"FM", 1},   {"PM", 2},   {"ASK", 3},  {"FSK", 4},
                                           {"PSK", 5},  {"BPSK", 6}, {"QPSK", 7}, {"OSK", 8},  {"QAM", 9},
                                           {"PWM", 10}, {"SUM", 11}, {nullptr, 0}};
const scpi_choice_def_t ChoiceSource[] = {{"INTernal", 0}, {"EXTernal", 1}, {nullptr, 0}};
const scpi_choice_def_t ChoiceXPSKPNCode[] = {{"PN7", 0}, {"PN9", 1}, {"PN15", 2}, {"PN21", 3}, {nullptr, 0}};
const scpi_choice_def_t ChoiceArbFrom[] = {{"INTernal", 0}, {"USER", 1}, {"EXTernal", 2}, {nullptr, 0}};
// The folders of the ChoiceArbFrom keywords, in tag order: the library, the
// user's store and the USB disk.
const QString kArbFolders[] = {QString(StorePaths::ArbWaveLib) + '/', QString(StorePaths::UserStore) + '/',
                               "/media/sda1/"};

// A parameter's keyword list as the parser reads choices, made once.
const scpi_choice_def_t* ChoicesOf(const Codes::Keyword* list) {
    // Lists are cached by their address. The returned pointer stays valid because a rehash does
    // not move the map's elements and a filled vector is not touched again. The closing null entry
    // makes even an empty keyword list non-empty, so the empty test means "not made yet".
    static std::mutex lock;
    static std::unordered_map<const Codes::Keyword*, std::vector<scpi_choice_def_t>> made;
    std::lock_guard<std::mutex> guard(lock);
    std::vector<scpi_choice_def_t>& choices = made[list];
    if (choices.empty()) {
        for (const Codes::Keyword* k = list; k && k->name; ++k) choices.push_back({k->name, k->tag});
        choices.push_back({nullptr, 0});
    }
    return choices.data();
}

// Translates the code table's unit into the kind ScpiReadNumber and ScpiUnitKindName take; 0
// stands for no unit.
int UnitKind(Codes::ScpiUnit unit) {
    switch (unit) {
    case Codes::ScpiUnit::None: return 0;
    case Codes::ScpiUnit::Volt: return kVolt;
    case Codes::ScpiUnit::Hertz: return kHertz;
    case Codes::ScpiUnit::Second: return kSecond;
    }
    return 0;
}

// The generic rows: one per parameter of the code table that SCPI offers,
// the set through its code, field or entry, the query from its field.
struct Row {
    // An empty set text marks a query-only parameter: MakeRow registers no set pattern for it and
    // ScpiChannelRowsOf lists none.
    std::string set, query;
    Codes::ScpiParam param;
    const scpi_choice_def_t* choices;
    int unit;
};

// Every generic row made, found by the pattern texts it owns; rows live as
// long as the process, so the command tables may point at their texts.
struct RowStore {
    // Guards both the deque and the map, since rows are added by MakeRow and looked up by RowOf. A
    // deque is used because adding at its end leaves existing rows, and so the character data of
    // their strings, where they are; a vector would move them and break the pointers in byPattern
    // and in the command tables.
    std::mutex lock;
    std::deque<Row> rows;
    std::unordered_map<const char*, const Row*> byPattern;
};
// Built at the first call, so it is ready whenever a table is first made, whatever the order of
// static initialization.
RowStore& Store() {
    static RowStore store;
    return store;
}

// Copies the parameter into a stored row and registers that row under its own texts. A second call
// for the same parameter makes a further row with pointers of its own, so tables built separately
// do not disturb each other.
const Row& MakeRow(const Codes::ScpiParam& p) {
    RowStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    store.rows.push_back({p.set == Codes::ScpiSet::None ? std::string() : p.header, std::string(p.header) + "?", p,
                          p.keywords ? ChoicesOf(p.keywords) : nullptr, UnitKind(p.unit)});
    // The pointers are taken from the row in its final place, not from the temporary: a short
    // string keeps its characters inside the object, so its c_str() changes when the string is
    // moved.
    const Row& r = store.rows.back();
    if (!r.set.empty()) store.byPattern[r.set.c_str()] = &r;
    store.byPattern[r.query.c_str()] = &r;
    return r;
}

#define F(name) offsetof(HWinfoParam, name)

// The channel record's bytes, on the GUI thread.
template <typename T>
T GetAt(scpi_t* context, int ch, size_t field) {
    // The field is a byte offset into HWinfoParam and carries no type, so T has to be the field's
    // own type: int32_t for choices, switches and counts, double for quantities. T{} is handed
    // over as the fallback answer.
    return ScpiAsk(context, [ch, field](RemoteFace& f) { return f.ChannelField<T>(ch, field); }, T{});
}
template <typename T>
void SetAt(scpi_t* context, int ch, size_t field, T v) {
    // Stores the value with no range test at this place; callers that take a value straight from
    // the command test it with InRange first where the field needs it.
    ScpiOnGui(context, [ch, field, v](RemoteFace& f) { f.SetChannelField(ch, field, v); });
}

// Finds the row by the address of the pattern, not by its characters, because the map's key is a
// plain pointer. This works as long as the command table holds the very pointers MakeRow
// registered; an equal text at another address finds nothing, and the handlers then return
// SCPI_RES_ERR.
const Row* RowOf(scpi_t* context) {
    RowStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    const auto it = store.byPattern.find(context->cmd->pattern);
    return it == store.byPattern.end() ? nullptr : it->second;
}

// Queues the error and gives back SCPI_RES_ERR, so a handler can refuse in one return statement.
// Without a code it queues -224.
scpi_result_t Refuse(scpi_t* context, int16_t code = SCPI_ERROR_ILLEGAL_PARAMETER_VALUE) {
    SCPI_ErrorPush(context, code);
    return SCPI_RES_ERR;
}

// A value the record's check of the field refuses queues -222: stored, it
// would make the next start refuse the whole record.
template <typename T>
bool InRange(scpi_t* context, size_t field, T v) {
    // The type of v matters as in SetAt: the check gets the offset and the value as it would be
    // stored. On false the error is already queued, so callers just return SCPI_RES_ERR.
    if (RemoteFace::ChannelFieldTakes(field, v)) return true;
    SCPI_ErrorPush(context, SCPI_ERROR_DATA_OUT_OF_RANGE);
    return false;
}

// A code the main window refuses (a value outside its field's range or
// list) changed nothing: -222.
void WriteCode(scpi_t* context, int ch, int code, double value) {
    scpi_comm* comm = ScpiComm(context);
    if (!comm) return;
    // Starts as refused, so a call that sets nothing counts as a refusal. ok and value are locals
    // passed by address, so the call must be done with both before it returns. The function
    // reports through the error queue alone: its callers go on to return SCPI_RES_OK.
    int ok = 0;
    comm->emitRemoteWriteParam(&ok, ch, code, &value);
    if (!ok) SCPI_ErrorPush(context, SCPI_ERROR_DATA_OUT_OF_RANGE);
}

// A set through entries of the channel's groups, on the GUI thread, as a
// parameter code is set: the channel comes on top, the entries take their
// values and the window refreshes, so the FPGA follows. `direct` writes the
// record first.
void WriteEntries(scpi_t* context, int ch, std::initializer_list<RemoteParamCodes::EntryWrite> writes,
                  const std::function<void()>& direct = {}) {
    // The closure captures everything by reference, including the caller's entry list and the
    // direct function. It therefore has to run before this call returns and cannot be turned into
    // a queued hand-off. Doing both writes in one hop also keeps other GUI work from coming
    // between the record and the entries.
    ScpiOnGui(context, [&](RemoteFace& f) {
        if (direct) direct();
        f.WriteEntries(ch, writes);
    });
}


// The three kinds of set that store into the record. FieldThenEntry is true here and in
// ThroughEntry as well, which is how SetParam comes to do both writes for it.
bool WritesField(Codes::ScpiSet set) {
    return set == Codes::ScpiSet::Field || set == Codes::ScpiSet::FieldThenCode || set == Codes::ScpiSet::FieldThenEntry;
}
bool ThroughEntry(Codes::ScpiSet set) { return set == Codes::ScpiSet::Entry || set == Codes::ScpiSet::FieldThenEntry; }

// A value read for a row goes where its set says: the field written first
// when it is, then the entry or the code.
template <typename T>
void SetParam(scpi_t* context, int ch, const Codes::ScpiParam& p, T v) {
    // An entry set ends in this branch and does not send p.code, even when the row has one. For
    // FieldThenEntry the field write is passed on as the direct step, so it happens before the
    // entry is written; for a plain Entry that step does nothing.
    if (ThroughEntry(p.set)) {
        WriteEntries(context, ch, {{p.slot, int(p.field), double(v)}},
                     [&] { if (WritesField(p.set)) SetAt<T>(context, ch, p.field, v); });
        return;
    }
    // What remains is Field, FieldThenCode or a set by code alone. A row with code 0 stops after
    // the field; otherwise the value is sent as a double, the one type codes carry, so a choice
    // with tag 2 goes out as 2.0.
    if (WritesField(p.set)) SetAt<T>(context, ch, p.field, v);
    if (p.code != 0) WriteCode(context, ch, p.code, double(v));
}

scpi_result_t SetRow(scpi_t* context) {
    // One handler serves all generic sets: the pattern that matched leads to the row, and the
    // row's value kind decides how the parameter is read and as which type it is stored. An
    // unknown pattern or channel ends before any parameter is read.
    const Row* r = RowOf(context);
    int ch = 0;
    if (!r || getCh(context, &ch) < 0) return SCPI_RES_ERR;
    const Codes::ScpiParam& p = r->param;
    switch (p.value) {
    case Codes::ScpiValue::Bool: {
        bool on = false;
        if (!SCPI_ParamBool(context, &on, true)) return ScpiMissing(context);
        // Switches are kept as int32_t 1 or 0, the same type QueryRow reads back.
        SetParam<int32_t>(context, ch, p, on ? 1 : 0);
        return SCPI_RES_OK;
    }
    case Codes::ScpiValue::Choice: {
        int32_t tag = 0;
        if (!SCPI_ParamChoice(context, r->choices, &tag, true)) return ScpiMissing(context);
        // The keyword list can be longer than what a set accepts. With a limit of 3, a keyword
        // with tag 4 is recognized but refused with -224, while a query can still answer it by
        // name.
        if (tag > p.limit) return Refuse(context);
        // What does not go through the code meets the field's check here.
        if (p.code == 0 && !InRange(context, p.field, tag)) return SCPI_RES_ERR;
        SetParam<int32_t>(context, ch, p, tag);
        return SCPI_RES_OK;
    }
    case Codes::ScpiValue::Number: {
        double v = 0;
        if (!ScpiReadNumber(context, r->unit, &v, nullptr, p.unitRefusals)) return SCPI_RES_ERR;
        // Only a value that goes into the record needs the field's check here. One sent by code
        // alone is judged by the main window, and WriteCode queues -222 when that refuses it.
        if (WritesField(p.set) && !InRange(context, p.field, v)) return SCPI_RES_ERR;
        SetParam<double>(context, ch, p, v);
        return SCPI_RES_OK;
    }
    case Codes::ScpiValue::Double: {
        double v = 0;
        if (!SCPI_ParamDouble(context, &v, true)) return ScpiMissing(context);
        // Unlike Number, this kind takes no unit and has no InRange test before SetParam.
        SetParam<double>(context, ch, p, v);
        return SCPI_RES_OK;
    }
    case Codes::ScpiValue::Int: {
        int32_t v = 0;
        if (!SCPI_ParamInt(context, &v, true)) return ScpiMissing(context);
        SetParam<int32_t>(context, ch, p, v);
        return SCPI_RES_OK;
    }
    }
    return SCPI_RES_ERR;
}

// The counterpart of SetRow: the same row lookup, then the field is read as the type its value
// kind implies. The set route plays no part, so even a parameter that is set by code or entry is
// answered from the record.
scpi_result_t QueryRow(scpi_t* context) {
    const Row* r = RowOf(context);
    int ch = 0;
    if (!r || getCh(context, &ch) < 0) return SCPI_RES_ERR;
    const size_t field = r->param.field;
    switch (r->param.value) {
    // Any non-zero value in the field counts as on.
    case Codes::ScpiValue::Bool: SCPI_ResultBool(context, GetAt<int32_t>(context, ch, field) != 0); return SCPI_RES_OK;
    case Codes::ScpiValue::Choice: {
        // The table's last tag stands for anything above it.
        int32_t last = 0;
        // Takes the largest tag rather than the last row's, so the list need not be sorted. With
        // tags 0 to 3, a stored 7 is answered as 3 and a stored -1 as 0.
        for (const scpi_choice_def_t* c = r->choices; c->name; ++c) last = std::max(last, c->tag);
        return ScpiResultKeyword(context, r->choices, std::clamp(GetAt<int32_t>(context, ch, field), 0, last));
    }
    case Codes::ScpiValue::Int: SCPI_ResultInt(context, GetAt<int32_t>(context, ch, field)); return SCPI_RES_OK;
    case Codes::ScpiValue::Number:
    case Codes::ScpiValue::Double: SCPI_ResultScientific(context, GetAt<double>(context, ch, field)); return SCPI_RES_OK;
    }
    return SCPI_RES_ERR;
}

scpi_result_t SCPI_SetChOutput(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    bool on = false;
    if (!SCPI_ParamBool(context, &on, true)) {
        SCPI_LOG("scpi-ERRO", " no param\r\n");
        return ScpiMissing(context);
    }
    // The switch goes out as a code value, and the pause that follows holds this command back for
    // 150 ms whether the code was taken or refused.
    WriteCode(context, ch, Codes::kOutput, on ? 1.0 : 0.0);
    Clock::SleepMs(kOutputPauseMs);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChOutput(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    // Asks the face for the output's state instead of reading a record field; false is the
    // fallback.
    SCPI_ResultBool(context, ScpiAsk(context, [ch](RemoteFace& f) { return f.ChannelOn(ch); }, false));
    return SCPI_RES_OK;
}

// Ohms: any number from high impedance up stores high impedance; what is
// left must lie in the field's range (a load below 1 ohm is out of range).
scpi_result_t SCPI_SetChLoad(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    scpi_number_t n;
    if (!SCPI_ParamNumber(context, nullptr, &n, true)) return ScpiMissing(context);
    // Ohms are taken as a bare number: one with any unit suffix is refused with -224.
    if (n.unit != 0) return Refuse(context);
    // The high-impedance test comes before the conversion, so a huge number is not cast to
    // int32_t, where it would not fit. 2000 becomes LOAD_HIGH_Z, 49.9 becomes 49, 0.5 becomes 0,
    // and a negative number or a NaN becomes -1, which InRange then judges.
    const int32_t load = n.value >= LOAD_HIGH_Z ? LOAD_HIGH_Z : n.value >= 0 ? int32_t(n.value) : -1;
    if (!InRange(context, F(Load), load)) return SCPI_RES_ERR;
    SetAt<int32_t>(context, ch, F(Load), load);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChLoad(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    SCPI_ResultInt(context, GetAt<int32_t>(context, ch, F(Load)));
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetChAmpUnit(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    int32_t tag = 0;
    if (!SCPI_ParamChoice(context, AmpUnit_source, &tag, true)) return ScpiMissing(context);
    // Goes through a function of the face instead of a plain field write, because the amplitude
    // has to stay the same and be shown in the new unit.
    ScpiOnGui(context, [ch, tag](RemoteFace& f) { f.ScpiSetAmpUnit(ch, tag); });
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChAmpUnit(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    // The field's values are the tags of AmpUnit_source; clamping to 0-2 makes sure a keyword is
    // found for whatever is stored.
    return ScpiResultKeyword(context, AmpUnit_source, std::clamp(GetAt<int32_t>(context, ch, F(AmpUnit)), 0, 2));
}

scpi_result_t SCPI_SetChBasePERiod(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    double v = 0;
    if (!ScpiReadNumber(context, kSecond, &v)) return SCPI_RES_ERR;
    // Written as a negation so that a NaN is refused along with zero and negative periods; the
    // division below then has a positive divisor.
    if (!(v > 0)) return Refuse(context);
    // The period has no code in use here, so its reciprocal is set as the frequency: 0.001 s is
    // sent as 1000 Hz. The frequency's range then decides, and a refusal is queued as -222.
    WriteCode(context, ch, Codes::kFrequency, 1 / v);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChBasePERiod(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    SCPI_ResultScientific(context, GetAt<double>(context, ch, F(Period)));
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetChBaseAMPLitude(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    double v = 0;
    int unit = 0;
    if (!ScpiReadNumber(context, kAnyUnit, &v, &unit)) return SCPI_RES_ERR;
    // The unit typed with the number picks the code, not the channel's current amplitude unit: "2"
    // and "2 Vpp" both use kAmpVpp. A unit of another kind, such as hertz, leaves 0 and is refused
    // before anything is written.
    const int code = unit == 0 || unit == kVpp ? Codes::kAmpVpp : unit == kVrms ? Codes::kAmpVrms : unit == kDbm ? Codes::kAmpDbm : 0;
    if (code == 0) return Refuse(context);
    // Selects the amplitude and offset pair, value 0, in place of high and low, value 1 (see
    // kLevels). It is written before the code, so the selection changes even when the code is then
    // refused.
    SetAt<int32_t>(context, ch, F(LevelSel), 0);
    WriteCode(context, ch, code, v);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChBaseAMPLitude(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    // Unit and amplitude are read in a single hop to the GUI thread, so the unit cannot change
    // between the two reads. The numbers are the tags of AmpUnit_source: 1 is dBm, 2 is Vrms, and
    // anything else answers Vpp.
    const double v = ScpiAsk(context, [ch](RemoteFace& f) {
        const HWinfoParam& p = f.Channel(ch);
        return p.AmpUnit == 1 ? p.AmpDbm : p.AmpUnit == 2 ? p.AmpVrms : p.AmpVpp;
    }, 0.0);
    SCPI_ResultScientific(context, v);
    return SCPI_RES_OK;
}

// Offset, high and low: a set through its code; a query also picks the pair
// the panel shows.
struct LevelRow {
    // The two patterns are also the row's identity: LevelOf compares their addresses with the
    // pattern of the running command.
    const char* set;
    const char* query;
    const char* what;
    int code;
    size_t field;
    // The value a query stores in LevelSel: 0 for amplitude and offset, 1 for high and low.
    int levelSel;
};
const LevelRow kLevels[] = {
    {"CHANnel#:BASe:OFFSet", "CHANnel#:BASe:OFFSet?", "CH#'s offset", Codes::kOffset, F(Offset), 0},
    {"CHANnel#:BASe:HIGH", "CHANnel#:BASe:HIGH?", "CH#'s high level", Codes::kHighLevel, F(HighLevel), 1},
    {"CHANnel#:BASe:LOW", "CHANnel#:BASe:LOW?", "CH#'s low level", Codes::kLowLevel, F(LowLevel), 1},
};
const LevelRow* LevelOf(scpi_t* context) {
    // These are pointer comparisons. They hold because ScpiChannelRowsOf puts l.set and l.query
    // themselves into the command table; a copied text there would match no row, and both level
    // handlers would return SCPI_RES_ERR.
    for (const LevelRow& l : kLevels)
        if (context->cmd->pattern == l.set || context->cmd->pattern == l.query) return &l;
    return nullptr;
}

scpi_result_t SCPI_SetChBaseLevel(scpi_t* context) {
    const LevelRow* l = LevelOf(context);
    int ch = 0;
    if (!l || getCh(context, &ch) < 0) return SCPI_RES_ERR;
    double v = 0;
    if (!ScpiReadNumber(context, kVolt, &v)) {
        SCPI_LOG("scpi-ERRO", "get param error!\r\n");
        return SCPI_RES_ERR;
    }
    // The field is left to the code: no InRange test and no SetAt here, and LevelSel is not
    // written by this handler either.
    WriteCode(context, ch, l->code, v);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChBaseLevel(scpi_t* context) {
    const LevelRow* l = LevelOf(context);
    int ch = 0;
    if (!l || getCh(context, &ch) < 0) return SCPI_RES_ERR;
    // Written before the value is read, so asking for HIGH or LOW switches the shown pair to high
    // and low, and asking for OFFSet switches it back.
    SetAt<int32_t>(context, ch, F(LevelSel), l->levelSel);
    SCPI_ResultScientific(context, GetAt<double>(context, ch, l->field));
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetChRampSYMMetry(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    double v = 0;
    if (!SCPI_ParamDouble(context, &v, true)) return ScpiMissing(context);
    WriteCode(context, ch, Codes::kSymmetry, v);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChRampSYMMetry(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    // Answered as an integer with the fraction cut off, not rounded: a symmetry of 49.9 reads as
    // 49, although a set takes fractions.
    SCPI_ResultInt(context, int32_t(GetAt<double>(context, ch, F(Symmetry))));
    return SCPI_RES_OK;
}

// The order of "ORDer#": orders 2-16 have entries; below 2 acts on order 2.
bool HarmonicIndex(scpi_t* context, int* i) {
    // The first number is the channel's, the second the order's; a missing one counts as 1. The
    // order becomes an index into arrays that begin at order 2: ORDer3 gives 1, ORDer1 gives 0,
    // and an order above the highest gives the last index, so the offsets built from it stay
    // inside the arrays.
    int32_t n[2] = {1, 1};
    if (!SCPI_CommandNumbers(context, n, 2, 1)) {
        SCPI_LOG("scpi-ERRO", "get harmonic sn error \r\n");
        SCPI_ErrorPush(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
        return false;
    }
    *i = std::clamp(n[1] - 2, 0, kHWinfoHarmonics - 1);
    return true;
}

// The codes of the orders follow one another, so the index from HarmonicIndex is added to these:
// order 4 has index 2 and uses the first code plus 2.
constexpr int kHarmAmpCode = Codes::kHarmAmpFirst;
constexpr int kHarmPhaseCode = Codes::kHarmPhaseFirst;

template <bool Amplitude>
scpi_result_t SCPI_SetChHarmOrder(scpi_t* context) {
    int ch = 0, i = 0;
    if (getCh(context, &ch) < 0 || !HarmonicIndex(context, &i)) return SCPI_RES_ERR;
    double v = 0;
    if (!ScpiReadNumber(context, kAnyUnit, &v)) return SCPI_RES_ERR;
    // Adds the element's place to the array's offset: order 4 has index 2 and lies 16 bytes into
    // HarmAmp or HarmPhase.
    const size_t field = (Amplitude ? F(HarmAmp) : F(HarmPhase)) + sizeof(double) * size_t(i);
    // Tested before either write, so a refused value leaves the record alone and sends no code.
    if (!InRange(context, field, v)) return SCPI_RES_ERR;
    SetAt<double>(context, ch, field, v);
    WriteCode(context, ch, (Amplitude ? kHarmAmpCode : kHarmPhaseCode) + i, v);
    return SCPI_RES_OK;
}

template <bool Amplitude>
scpi_result_t SCPI_GetChHarmOrder(scpi_t* context) {
    int ch = 0, i = 0;
    if (getCh(context, &ch) < 0 || !HarmonicIndex(context, &i)) return SCPI_RES_ERR;
    // Uses the same index and offset as the set, so an order that was clamped there reads back the
    // element it wrote.
    SCPI_ResultScientific(context, GetAt<double>(context, ch, (Amplitude ? F(HarmAmp) : F(HarmPhase)) + sizeof(double) * size_t(i)));
    return SCPI_RES_OK;
}

// "TOTal:ORDer" goes to the harmonic group's Order entry; "ORDer" sends its code.
template <size_t Field, int Code>
scpi_result_t SCPI_SetChHarmCount(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    int32_t n = 0;
    if (!SCPI_ParamInt(context, &n, true)) return ScpiMissing(context);
    // Two checks with different errors: an integer outside 1-16 gives -224 here, and one the
    // field's own check refuses gives -222 below.
    if (n < 1 || n > 16) {
        SCPI_LOG("scpi-ERRO", "set order out of range\r\n");
        return Refuse(context);
    }
    if (!InRange(context, Field, n)) return SCPI_RES_ERR;
    // Code is a template argument, so each instance uses one branch. Both store the field before
    // the code or entry follows; in the entry case the store is the direct step, inside the same
    // hop to the GUI thread.
    if (Code != kNoCode) {
        SetAt<int32_t>(context, ch, Field, n);
        WriteCode(context, ch, Code, n);
    } else {
        WriteEntries(context, ch, {{SLOT_HARMONIC, int(Field), double(n)}}, [&] { SetAt<int32_t>(context, ch, Field, n); });
    }
    return SCPI_RES_OK;
}

// A plain integer query for a field fixed at compile time; the harmonic counts use it.
template <size_t Field>
scpi_result_t SCPI_GetChInt(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    SCPI_ResultInt(context, GetAt<int32_t>(context, ch, Field));
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetChMode(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    int32_t tag = 0;
    if (!SCPI_ParamChoice(context, ChoiceMode, &tag, true)) return ScpiMissing(context);
    // The keyword's tag is the value the mode code takes, so the order of ChoiceMode is part of
    // the meaning: BURSt is sent as 3.
    WriteCode(context, ch, Codes::kMode, tag);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChMode(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    // The mode is worked out by the face instead of being read from a field; its answer is looked
    // up as a tag of ChoiceMode, with 0, CONTinue, as the fallback.
    const int32_t mode = ScpiAsk(context, [ch](RemoteFace& f) { return f.ModeKind(ch); }, 0);
    return ScpiResultKeyword(context, ChoiceMode, mode);
}

scpi_result_t SCPI_SetChModType(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    int32_t tag = 0;
    if (!SCPI_ParamChoice(context, ChoiceModType, &tag, true)) return ScpiMissing(context);
    // The preparation has to come before the code, which makes the switch; both get the same
    // channel and tag, in two separate hops.
    ScpiOnGui(context, [ch, tag](RemoteFace& f) { f.ScpiPrepareModType(ch, tag); });
    WriteCode(context, ch, Codes::kModType, tag);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChModType(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    // 0 to 11 are the tags of ChoiceModType, AM to SUM; a stored value outside them is answered as
    // the nearer end.
    return ScpiResultKeyword(context, ChoiceModType, std::clamp(GetAt<int32_t>(context, ch, F(ModType)), 0, 11));
}

scpi_result_t SCPI_SetChModSource(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    int32_t tag = 0;
    if (!SCPI_ParamChoice(context, ChoiceSource, &tag, true)) return ScpiMissing(context);
    WriteCode(context, ch, Codes::kModSource, tag);
    return SCPI_RES_OK;
}

// The field holds the Source choice's position; every modulation's choice
// has External at position 1, whatever code it stands for.
scpi_result_t SCPI_GetChModSource(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    return ScpiResultKeyword(context, ChoiceSource, GetAt<int32_t>(context, ch, F(Source)) == 1 ? 1 : 0);
}

// PSK phases 1-3 by the second suffix.
int PskPhase(scpi_t* context) {
    // Reads both suffixes of the pattern; a missing one counts as 1. The result is the phase
    // number as typed, so callers must still test it for 1-3 before using it as an index. -1 means
    // the suffixes could not be read.
    int32_t n[2] = {1, 1};
    if (!SCPI_CommandNumbers(context, n, 2, 1)) {
        SCPI_LOG("scpi-ERRO", "error \r\n");
        return -1;
    }
    return n[1];
}
// In order of the phase number, for index n - 1. Phase 1 has no field of its own for PSK but lives
// in BpskPhase.
const size_t kPskFields[] = {F(BpskPhase), F(QpskPhase2), F(QpskPhase3)};

scpi_result_t SCPI_SetChPskPhase(scpi_t* context) {
    const int n = PskPhase(context);
    int ch = 0;
    if (n < 0 || getCh(context, &ch) < 0) return SCPI_RES_ERR;
    double v = 0;
    if (!SCPI_ParamDouble(context, &v, true)) return ScpiMissing(context);
    // The number is tested after the parameter is read, so a command lacking its parameter reports
    // that first. The test also protects the code below: phase 3 is kPskPhase1 + 2, and a 4 would
    // reach a code beyond the PSK phases.
    if (n < 1 || n > 3) return Refuse(context);
    WriteCode(context, ch, Codes::kPskPhase1 + n - 1, v);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChPskPhase(scpi_t* context) {
    const int n = PskPhase(context);
    int ch = 0;
    if (n < 0 || getCh(context, &ch) < 0) return SCPI_RES_ERR;
    if (n < 1 || n > 3) return ScpiMissing(context);
    SCPI_ResultScientific(context, GetAt<double>(context, ch, kPskFields[n - 1]));
    return SCPI_RES_OK;
}

// The User mask goes in as its 15 bits: the entry holds no more.
scpi_result_t SCPI_SetChHarmUserType(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    int32_t n = 0;
    if (!SCPI_ParamInt(context, &n, true)) return ScpiMissing(context);
    // Choosing a mask implies the USER type, so type 3 is set first and the mask second. Bit
    // 0x4000 stands for harmonic 2 and bit 1 for harmonic 16: 0x6000 picks harmonics 2 and 3, and
    // 0x8001 is cut to 1. The type is also stored directly before the entries are written.
    WriteEntries(context, ch,
                 {{SLOT_HARMONIC, F(HarmType), 3}, {SLOT_HARMONIC, F(HarmUserMask), double(n & kUserMaskBits)}},
                 [&] { SetAt<int32_t>(context, ch, F(HarmType), 3); });
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetChHarmUserType(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    // Masked like the set, so bits above the 15 do not show in the answer.
    SCPI_ResultInt(context, GetAt<int32_t>(context, ch, F(HarmUserMask)) & kUserMaskBits);
    return SCPI_RES_OK;
}

// BPSK and QPSK offer four codes of the one eight-code list the field indexes.
scpi_result_t SCPI_SetChPskPnCode(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    int32_t tag = 0;
    if (!SCPI_ParamChoice(context, ChoiceXPSKPNCode, &tag, true)) return ScpiMissing(context);
    if (tag < 0 || tag > 3) return Refuse(context);
    // The entry takes its own position; the field holds the code's place in the whole list.
    WriteEntries(context, ch, {{kBpsk, F(PnCode), double(tag)}},
                 [&] { SetAt<int32_t>(context, ch, F(PnCode), RemoteFace::PnCodeOfChoice(tag)); });
    return SCPI_RES_OK;
}

// A code that only QAM offers is answered with its own name.
scpi_result_t SCPI_GetChPskPnCode(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    // The field counts in the whole eight-code list, hence 0-7, while the BPSK/QPSK keywords have
    // tags of their own. PnChoiceOfCode translates back and gives a negative number for a code
    // they do not offer; the answer then comes from QAM's list, which is indexed by the position
    // itself.
    const int position = std::clamp(GetAt<int32_t>(context, ch, F(PnCode)), 0, 7);
    const int offered = RemoteFace::PnChoiceOfCode(position);
    if (offered < 0) return ScpiResultKeyword(context, ChoicesOf(Codes::ChoiceQAMPNCode), position);
    return ScpiResultKeyword(context, ChoiceXPSKPNCode, int32_t(offered));
}

// Both TRIGger patterns: a manual trigger while the sweep source is Manual.
scpi_result_t SCPI_SetHandlTriger(scpi_t* context) {
    int ch = 0;
    const int got = getCh(context, &ch);
    SCPI_LOG("scpi-ERRO", "######### ret : %d #########\n\r\r\n", got);
    if (got < 0) return SCPI_RES_ERR;
    // This one call both asks for the trigger and tells whether it was taken. A false, also the
    // fallback, is reported as an execution error, -200, and not as a bad parameter, since the
    // command has none.
    const bool manual = ScpiAsk(context, [ch](RemoteFace& f) { return f.ManualTrigger(ch); }, false);
    if (!manual) return Refuse(context, SCPI_ERROR_EXECUTION_ERROR);
    SCPI_LOG("scpi-ERRO", "######### SetManualTrig #########\n\r\r\n");
    return SCPI_RES_OK;
}

// The board path of the first file of that name below the folder, in name
// order without regard to case; links are not followed.
QString searchFromDir(const QString& dir, const QString& name) {
    // Paths stay in the board's form throughout and are mapped by Root::Path just for listing, so
    // the result can be handed on as a board path. dir must end in '/', because names are appended
    // to it directly.
    const QFileInfoList entries = QDir(Root::Path(dir)).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& e : entries) {
        // Skipping links keeps the search below the starting folder and free of endless loops.
        if (e.isSymLink()) continue;
        if (e.isDir()) {
            // A folder is searched at its place in the name order, before later files beside it:
            // with a folder "A" holding b.arb and a file b.arb next to it, the one in "A" is
            // found.
            const QString found = searchFromDir(dir + e.fileName() + '/', name);
            if (!found.isEmpty()) return found;
        } else if (e.fileName() == name) {
            return dir + e.fileName();
        }
    }
    return {};
}

// A name that stays in its folder: not empty, no '/', no "..".
bool IsPlainName(const QString& name) { return !name.isEmpty() && !name.contains('/') && !name.contains(".."); }

// Shared by the carrier and the modulating wave. Gives 1 when the file was loaded and -1
// otherwise; a missing name, a missing file and a refused file have queued their error by then, so
// the caller adds none.
int SCPI_SetChArb(scpi_t* context, const QString& dir, bool carrier) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return -1;
    char text[100] = {};
    size_t len = 0;
    if (!SCPI_ParamCopyText(context, text, sizeof text, &len, true)) {
        ScpiMissing(context);
        return -1;
    }
    const QString name = QString::fromLocal8Bit(text, int(len));
    // A name with a '/' or ".." is not searched for at all and ends in the same refusal as a file
    // that does not exist.
    const QString path = IsPlainName(name) ? searchFromDir(dir, name) : QString();
    if (path.isEmpty()) {
        SCPI_LOG("scpi-ERRO", "CAN Not FinD\r\n");
        Refuse(context);
        return -1;
    }
    // A file the reader refuses is refused as a missing one is.
    if (!ScpiAsk(context, [&](RemoteFace& f) { return f.ScpiLoadWaveFile(ch, carrier, path); }, false)) {
        Refuse(context);
        return -1;
    }
    return 1;
}

template <bool Carrier>
scpi_result_t SCPI_SetChArbFile(scpi_t* context) {
    // The folder keyword is the first parameter and has to be read here, before SCPI_SetChArb
    // reads the file name that follows it.
    int32_t tag = 0;
    if (!SCPI_ParamChoice(context, ChoiceArbFrom, &tag, true)) return ScpiMissing(context);
    if (tag < 0 || tag > 2) return Refuse(context);
    // The tag is used as the index of kArbFolders, so the order of the folders has to match the
    // tags of ChoiceArbFrom. The 0-2 test above keeps it inside the array.
    const int r = SCPI_SetChArb(context, kArbFolders[tag], Carrier);
    Clock::SleepMs(kArbPauseMs);
    return r > 0 ? SCPI_RES_OK : SCPI_RES_ERR;
}

template <bool Carrier>
scpi_result_t SCPI_GetChArbFile(scpi_t* context) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    const QString file = ScpiAsk(context, [ch](RemoteFace& f) { return f.WaveFile(ch, Carrier); }, QString());
    const QString path = file.isEmpty() ? QString() : Root::BoardPath(file);
    // Starts as EXTernal and is changed only when the path begins with the library's or the user
    // store's folder. A path elsewhere, and an empty one, thus answers EXTernal.
    int32_t from = 2;
    for (int32_t i = 0; i < 2; ++i)
        if (path.startsWith(kArbFolders[i])) from = i;
    // Builds keyword, comma and quoted file name without its folders, the form the set command
    // reads. For a path with no '/', lastIndexOf gives -1 and mid(0) keeps the whole text.
    const QByteArray text = (QString(ScpiKeywordOf(ChoiceArbFrom, from)) + ",\"" +
                             path.mid(path.lastIndexOf('/') + 1) + '"').toLocal8Bit();
    SCPI_ResultCharacters(context, text.constData(), size_t(text.size()));
    return SCPI_RES_OK;
}

// The command list's texts of a row, made once and kept as long as the table.
const char* ListedText(std::string text) {
    // The command rows hold bare character pointers, so their built texts need an owner. A deque
    // keeps stored strings in place as more are added. Texts are not compared, so equal ones are
    // stored again and the store grows with every table built.
    static std::mutex lock;
    static std::deque<std::string> texts;
    std::lock_guard<std::mutex> guard(lock);
    texts.push_back(std::move(text));
    return texts.back().c_str();
}

// Joins the keywords with '|' and leaves out those above the limit. Set rows pass the parameter's
// limit, so the list shows just what SetRow accepts; query rows pass none, since a query can
// answer any of them.
std::string ListedKeywords(const scpi_choice_def_t* choices, int limit = INT32_MAX) {
    std::string s;
    for (const scpi_choice_def_t* c = choices; c->name; ++c)
        if (c->tag <= limit) s += (s.empty() ? "" : "|") + std::string(c->name);
    return s;
}

std::string Hex(int code) {
    // Room enough for the eight hex digits of a 32-bit value and the closing NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%x", unsigned(code));
    return text;
}

// Empty for a parameter without a code, so it can be appended to any description unconditionally;
// code 31 would read " (code 1f)".
std::string ListedCode(int code) { return code == kNoCode ? std::string() : " (code " + Hex(code) + ")"; }
std::string ListedCodes(int first, int last) { return "codes " + Hex(first) + "-" + Hex(last); }

std::string NumberForm(int unit) { return std::string("number [") + ScpiUnitKindName(unit) + "]"; }

// Has to follow SetRow: the text of a value kind describes what that handler reads for it.
std::string ListedSetForm(const Row& r) {
    switch (r.param.value) {
    case Codes::ScpiValue::Bool: return "ON|OFF|1|0";
    case Codes::ScpiValue::Choice: return ListedKeywords(r.choices, r.param.limit);
    case Codes::ScpiValue::Number: return NumberForm(r.unit);
    case Codes::ScpiValue::Double: return "number";
    case Codes::ScpiValue::Int: return "integer";
    }
    return {};
}

// Has to follow QueryRow in the same way: Number and Double give the same form there, so they
// share one text here, and no unit is listed because answers carry none.
std::string ListedQueryForm(const Row& r) {
    switch (r.param.value) {
    case Codes::ScpiValue::Bool: return "1|0";
    case Codes::ScpiValue::Choice: return ListedKeywords(r.choices);
    case Codes::ScpiValue::Int: return "integer";
    case Codes::ScpiValue::Number:
    case Codes::ScpiValue::Double: return "number";
    }
    return {};
}

// The rows with handlers of their own, their texts made from the tables.
std::vector<scpi_command_t> HandWrittenRows() {
    // Texts put together at run time go through T, because the strings here are gone when the
    // function returns while the rows keep pointers. Literals need no copy.
    const auto T = [](const std::string& text) { return ListedText(text); };
    const std::string modes = ListedKeywords(ChoiceMode), modTypes = ListedKeywords(ChoiceModType);
    const std::string sources = ListedKeywords(ChoiceSource), pnCodes = ListedKeywords(ChoiceXPSKPNCode);
    const std::string units = ListedKeywords(AmpUnit_source);
    const std::string arbFile = ListedKeywords(ChoiceArbFrom) + ",\"name\"";
    // The arrays begin at order 2, so the highest order is one more than their length: 15 elements
    // give 16. The two ranges differ as a count may be 1, whereas a single harmonic's values start
    // at order 2.
    const std::string highest = std::to_string(kHWinfoHarmonics + 1);
    const std::string orders = "1-" + highest, harmonics = "2-" + highest;
    // The columns are pattern, handler, 0, the form of the parameter or answer, the description
    // and, for some sets, the accepted range. A range taken from RangeOf follows the code table;
    // the others are written here and must be kept in step with their handlers.
    return {
        {"CHANnel#:OUTPut?", SCPI_GetChOutput, 0, "1|0", "whether CH#'s output is on"},
        {"CHANnel#:OUTPut", SCPI_SetChOutput, 0, "ON|OFF|1|0", T("CH#'s output on or off" + ListedCode(Codes::kOutput))},
        {"CHANnel#:LOAD?", SCPI_GetChLoad, 0, "integer", "CH#'s load, ohms (1000: high impedance)"},
        {"CHANnel#:LOAD", SCPI_SetChLoad, 0, "number", "CH#'s load, ohms; 1000 and above: high impedance",
         T(std::to_string(LOAD_MIN) + " ohm and above (from " + std::to_string(LOAD_HIGH_Z) + ": high impedance); below: -222")},
        {"CHANnel#:AMPLitude:UNIT?", SCPI_GetChAmpUnit, 0, T(units), "CH#'s amplitude unit"},
        {"CHANnel#:AMPLitude:UNIT", SCPI_SetChAmpUnit, 0, T(units), "CH#'s amplitude unit; the amplitude stays, shown in the new unit"},
        {"CHANnel#:BASe:PERiod?", SCPI_GetChBasePERiod, 0, "number", "CH#'s period, s"},
        {"CHANnel#:BASe:PERiod", SCPI_SetChBasePERiod, 0, T(NumberForm(kSecond)),
         T("CH#'s period, above 0 (the frequency, code " + Hex(Codes::kFrequency) + ", is set to 1 / period)"),
         T("above 0 (else -224), the frequency 1 / period then meeting " + Codes::RangeOf(Codes::kFrequency))},
        {"CHANnel#:BASe:AMPLitude?", SCPI_GetChBaseAMPLitude, 0, "number", "CH#'s amplitude in its amplitude unit"},
        {"CHANnel#:BASe:AMPLitude", SCPI_SetChBaseAMPLitude, 0, "number [Vpp, Vrms or dBm unit]",
         T("CH#'s amplitude; the unit picks code " + Hex(Codes::kAmpVpp) + ", " + Hex(Codes::kAmpVrms) + " or " +
           Hex(Codes::kAmpDbm) + " (none: Vpp)"),
         T(Codes::RangeOf(Codes::kAmpVpp))},
        {"CHANnel#:RAMP:SYMMetry?", SCPI_GetChRampSYMMetry, 0, "integer", "CH#'s ramp symmetry, %"},
        {"CHANnel#:RAMP:SYMMetry", SCPI_SetChRampSYMMetry, 0, "number", T("CH#'s ramp symmetry, %" + ListedCode(Codes::kSymmetry)),
         T(Codes::RangeOf(Codes::kSymmetry))},
        {"CHANnel#:HARMonic:TOTal:ORDer?", SCPI_GetChInt<F(HarmOrder)>, 0, "integer", "CH#'s number of harmonics"},
        {"CHANnel#:HARMonic:TOTal:ORDer", SCPI_SetChHarmCount<F(HarmOrder), kNoCode>, 0, T(orders), "CH#'s number of harmonics",
         T(orders + " (else -224)")},
        {"CHANnel#:HARMonic:ORDer?", SCPI_GetChInt<F(HarmEditOrder)>, 0, "integer", "CH#'s harmonic being edited"},
        {"CHANnel#:HARMonic:ORDer", SCPI_SetChHarmCount<F(HarmEditOrder), Codes::kHarmEditOrder>, 0, T(orders),
         T("CH#'s harmonic being edited" + ListedCode(Codes::kHarmEditOrder)), T(orders + " (else -224)")},
        {"CHANnel#:HARMonic:ORDer#:AMPLitude?", SCPI_GetChHarmOrder<true>, 0, "number", T("CH#'s amplitude of harmonic # (" + harmonics + ")")},
        {"CHANnel#:HARMonic:ORDer#:AMPLitude", SCPI_SetChHarmOrder<true>, 0, "number",
         T("CH#'s amplitude of harmonic # (" + harmonics + "; " +
           ListedCodes(Codes::kHarmAmpFirst, Codes::kHarmAmpLast) + ")"),
         T(Codes::RangeOf(Codes::kHarmAmpFirst))},
        {"CHANnel#:HARMonic:ORDer#:PHASe?", SCPI_GetChHarmOrder<false>, 0, "number", T("CH#'s phase of harmonic # (" + harmonics + ")")},
        {"CHANnel#:HARMonic:ORDer#:PHASe", SCPI_SetChHarmOrder<false>, 0, "number",
         T("CH#'s phase of harmonic # (" + harmonics + "; " +
           ListedCodes(Codes::kHarmPhaseFirst, Codes::kHarmPhaseLast) + ")"),
         T(Codes::RangeOf(Codes::kHarmPhaseFirst))},
        {"CHANnel#:MODE?", SCPI_GetChMode, 0, T(modes), "CH#'s mode"},
        {"CHANnel#:MODE", SCPI_SetChMode, 0, T(modes), T("CH#'s mode" + ListedCode(Codes::kMode))},
        {"CHANnel#:MODulate:TYPe?", SCPI_GetChModType, 0, T(modTypes), "CH#'s modulation"},
        {"CHANnel#:MODulate:TYPe", SCPI_SetChModType, 0, T(modTypes), T("CH#'s modulation, switched on" + ListedCode(Codes::kModType))},
        {"CHANnel#:MODulate:SOURce?", SCPI_GetChModSource, 0, T(sources), "CH#'s modulation source"},
        {"CHANnel#:MODulate:SOURce", SCPI_SetChModSource, 0, T(sources), T("CH#'s modulation source" + ListedCode(Codes::kModSource))},
        {"CHANnel#:PSK:PHASe#?", SCPI_GetChPskPhase, 0, "number", "CH#'s PSK phase # (1-3)"},
        {"CHANnel#:PSK:PHASe#", SCPI_SetChPskPhase, 0, "number",
         T("CH#'s PSK phase # (1-3; " + ListedCodes(Codes::kPskPhase1, Codes::kPskPhase3) + ")"),
         T(Codes::RangeOf(Codes::kPskPhase1) + "; a phase # other than 1-3: -224")},
        {"CHANnel#:HARMonic:USEr:TYPe?", SCPI_GetChHarmUserType, 0, "integer", "CH#'s mask of the user's harmonics (15 bits)"},
        {"CHANnel#:HARMonic:USEr:TYPe", SCPI_SetChHarmUserType, 0, "integer", "CH#'s mask of the user's harmonics (15 bits); the harmonic type becomes USER",
         "any integer: its low 15 bits are taken (bit 0x4000 >> i is harmonic i + 2)"},
        {"CHANnel#:PSK:PNCode?", SCPI_GetChPskPnCode, 0, T(pnCodes + " (QAM's own codes by name)"), "CH#'s BPSK/QPSK PN code"},
        {"CHANnel#:PSK:PNCode", SCPI_SetChPskPnCode, 0, T(pnCodes), "CH#'s BPSK/QPSK PN code"},
        {"CHANnel#:BASe:ARB?", SCPI_GetChArbFile<true>, 0, T(arbFile), "where CH#'s arbitrary wave comes from, and its file"},
        {"CHANnel#:BASe:ARB", SCPI_SetChArbFile<true>, 0, T(arbFile), "CH#'s arbitrary wave: the first file of that name in the library, the store or the USB disk "
         "(none found, or one the wave reader refuses: -224)"},
        {"CHANnel#:MODulate:ARB?", SCPI_GetChArbFile<false>, 0, T(arbFile), "where CH#'s modulating wave comes from, and its file"},
        {"CHANnel#:MODulate:ARB", SCPI_SetChArbFile<false>, 0, T(arbFile), "CH#'s modulating wave: the first file of that name in the library, the store or the USB disk "
         "(none found, or one the wave reader refuses: -224)"},
        {"CHANnel#:SWEep:TRIGger", SCPI_SetHandlTriger, 0, "", "a manual trigger of CH#'s sweep, while its source is manual (else -200)"},
        {"CHANnel#:BURSt:TRIGger", SCPI_SetHandlTriger, 0, "", "a manual trigger of CH#'s burst, while its source is manual (else -200)"},
    };
}

}  // namespace

// Joins the rows with handlers of their own, the level rows and a pair of generic rows for the
// given parameters. The result may outlive params, since MakeRow copies the parameter and
// ListedText keeps the built texts.
std::vector<scpi_command_t> ScpiChannelRowsOf(const std::vector<RemoteParamCodes::ScpiParam>& params) {
    std::vector<scpi_command_t> r = HandWrittenRows();
    // Patterns are passed as the pointers of kLevels themselves, because LevelOf recognizes the
    // command by them.
    for (const LevelRow& l : kLevels) {
        r.push_back({l.query, SCPI_GetChBaseLevel, 0, "number", l.what});
        r.push_back({l.set, SCPI_SetChBaseLevel, 0, ListedText(NumberForm(kVolt)), ListedText(l.what + ListedCode(l.code)),
                     ListedText(Codes::RangeOf(unsigned(l.code)))});
    }
    for (const Codes::ScpiParam& p : params) {
        // The row must be taken by reference: its strings are the ones RowOf knows by address, and
        // a copy would put other pointers into the table.
        const Row& row = MakeRow(p);
        r.push_back({row.query.c_str(), QueryRow, 0, ListedText(ListedQueryForm(row)), ListedText(p.what)});
        // A query-only parameter has no set row.
        if (!row.set.empty())
            r.push_back({row.set.c_str(), SetRow, 0, ListedText(ListedSetForm(row)), ListedText(p.what + ListedCode(p.code)),
                         ListedText(p.range)});
    }
    return r;
}

const std::vector<scpi_command_t>& ScpiChannelRows() {
    // Made at the first call and shared from then on, so the generic rows and texts behind this
    // table are stored once.
    static const std::vector<scpi_command_t> rows = ScpiChannelRowsOf(RemoteParamCodes::ScpiParams());
    return rows;
}
#undef F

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
#include "functions/mod/CPnCodeStr.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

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

struct Row {
    unsigned first, last;  // code range
    const char* what;      // for the code list
    WriteOp write;
    ReadOp read;
    int slot;       // group slot of the entry
    Locate locate;
    int field;      // channel-record byte of the field or entry
    int arg;        // W_BASE_SEL: the entry the base group selects
    Preset writePre[4];
    Preset readPre[2];
};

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
    {0x904, 0x904, "factory reset (the LAN settings kept); any value", W_RESET, R_NONE, -1, L_NONE, 0, 0, {kEnd}, {kEnd}},
    {0x8000, 0x8000, "mode: 0 continuous, 1 modulation, 2 sweep, 3 burst", W_MODE, R_MODE, -1, L_NONE, 0, 0, {kEnd}, {kEnd}},
    {0x8001, 0x8001, "output: 1 on, 0 off", W_OUTPUT, R_OUTPUT, -1, L_NONE, 0, 0, {kEnd}, {kEnd}},
    {0x8002, 0x8002, "sync output: 0 off, 1 on, 2 inverted", W_INT, R_INT, -1, L_NONE, F(SyncOut), 0, {kEnd}, {kEnd}},
    {0x8003, 0x8003, "output inversion: 1 inverted, anything else normal", W_FLAG, R_INT, -1, L_NONE, F(Invert), 0, {kEnd}, {kEnd}},
    {0x8004, 0x8004, "output inversion, the integer as given", W_INT, R_INT, -1, L_NONE, F(Invert), 0, {kEnd}, {kEnd}},
    {0x8005, 0x8005, "amplitude limit: 1 on, anything else off", W_FLAG, R_INT, -1, L_NONE, F(AmpLimitOn), 0, {kEnd}, {kEnd}},
    {0x8006, 0x8006, "upper amplitude limit, V", W_DOUBLE, R_DOUBLE, -1, L_NONE, F(AmpLimitHigh), 0, {kEnd}, {kEnd}},
    {0x8007, 0x8007, "lower amplitude limit, V", W_DOUBLE, R_DOUBLE, -1, L_NONE, F(AmpLimitLow), 0, {kEnd}, {kEnd}},
    {0x8008, 0x8008, "wave: 0 sine, 1 square, 3 ramp, 4 pulse, 5 noise, 6 arbitrary, 7 harmonic, 8 DC", W_BASE_WAVE, R_INT, -1, L_NONE, F(BaseWave), 0, {kEnd}, {kEnd}},
    // Written through the sine group (its range), read through the square group.
    {0x8009, 0x8009, "frequency, Hz", W_ENTRY, R_ENTRY, SLOT_SINE, L_TIME_PAIR, 0, 0, {kEnd}, {kEnd}},
    {0x800a, 0x800a, "phase, degrees", W_ENTRY, R_ENTRY, SLOT_SQUARE, L_FIELD, F(Phase), 0, {kEnd}, {kEnd}},
    {0x800b, 0x800b, "amplitude, Vpp (the unit becomes Vpp)", W_ENTRY, R_ENTRY, SLOT_SQUARE, L_AMP_PAIR, F(AmpVpp), 0,
     {{kLevelSel, 0}, {kAmpUnit, 0}, kEnd}, {{kLevelSel, 0}, kEnd}},
    {0x800c, 0x800c, "amplitude, Vrms (the unit becomes Vrms)", W_DOUBLE, R_ENTRY, SLOT_SQUARE, L_AMP_PAIR, F(AmpVrms), 0,
     {{kLevelSel, 0}, {kAmpUnit, 2}, kEnd}, {{kLevelSel, 0}, kEnd}},
    {0x800d, 0x800d, "amplitude, dBm (the unit becomes dBm, the load 50 ohms)", W_DOUBLE, R_ENTRY, SLOT_SQUARE, L_AMP_PAIR, F(AmpDbm), 0,
     {{kLevelSel, 0}, {kAmpUnit, 1}, {kLoad, kDbmLoad}, kEnd}, {{kLevelSel, 0}, kEnd}},
    {0x800e, 0x800e, "offset, V", W_ENTRY, R_ENTRY, SLOT_SQUARE, L_OFFSET_PAIR, 0, 0,
     {{kLevelSel, 0}, {kAmpUnit, 0}, kEnd}, {{kLevelSel, 0}, kEnd}},
    {0x800f, 0x800f, "high level, V", W_BASE_SEL, R_ENTRY, SLOT_SQUARE, L_FIELD, F(HighLevel), 1, {{kLevelSel, 1}, kEnd},
     {{kLevelSel, 1}, kEnd}},
    {0x8010, 0x8010, "low level, V", W_BASE_SEL, R_ENTRY, SLOT_SQUARE, L_FIELD, F(LowLevel), 2, {{kLevelSel, 1}, kEnd},
     {{kLevelSel, 1}, kEnd}},
    {0x8011, 0x8011, "duty cycle, %", W_ENTRY, R_ENTRY, SLOT_SQUARE, L_FIELD, F(Duty), 0, {{kPulseKeep, 0}, kEnd}, {kEnd}},
    {0x8012, 0x8013, "pulse rise and fall times, s: a write is taken and changes nothing, a read gives the shortest edge", W_EDGE, R_EDGE, -1, L_NONE, 0, 0, {kEnd}, {kEnd}},
    {0x8014, 0x8014, "arbitrary-wave play mode: 0 DDS, 1 point by point", W_ENTRY, R_ENTRY, SLOT_ARB, L_FIELD, F(ArbPlayMode), 0, {kEnd}, {kEnd}},
    {0x8015, 0x8015, "ramp symmetry, %", W_ENTRY, R_ENTRY, SLOT_RAMP, L_FIELD, F(Symmetry), 0, {kEnd}, {kEnd}},
    {0x8080, 0x8080, "harmonic type: 0 odd, 1 even, 2 all, 3 user", W_ENTRY, R_ENTRY, SLOT_HARMONIC, L_FIELD, F(HarmType), 0, {kEnd}, {kEnd}},
    {0x8081, 0x8081, "the user's harmonics as a mask (the type becomes user)", W_HARM_USER, R_ENTRY, SLOT_HARMONIC, L_FIELD, F(HarmUserMask), 0, {kEnd}, {kEnd}},
    {0x8082, 0x8082, "the harmonic being edited (its order)", W_ENTRY, R_ENTRY, SLOT_HARMONIC, L_FIELD, F(HarmEditOrder), 0, {kEnd}, {kEnd}},
    {0x8083, 0x8083, "amplitude of the harmonic being edited", W_HARM_SN, R_HARM_SN, SLOT_HARMONIC, L_FIELD_RANGE, F(HarmAmp), 0, {kEnd}, {kEnd}},
    {0x8084, 0x8084, "phase of the harmonic being edited", W_HARM_SN, R_HARM_SN, SLOT_HARMONIC, L_FIELD_RANGE, F(HarmPhase), 0, {kEnd}, {kEnd}},
    {0x8085, 0x8093, "amplitude of harmonics 2 to 16", W_HARM_ORDER, R_HARM_ORDER, SLOT_HARMONIC, L_FIELD_RANGE, F(HarmAmp), 0, {kEnd}, {kEnd}},
    {0x8094, 0x80a2, "phase of harmonics 2 to 16", W_HARM_ORDER, R_HARM_ORDER, SLOT_HARMONIC, L_FIELD_RANGE, F(HarmPhase), 0, {kEnd}, {kEnd}},
    {0x8100, 0x8100, "modulation, switched on: 0 AM, 1 FM, 2 PM, 3 ASK, 4 FSK, 5 PSK, 6 BPSK, 7 QPSK, 8 OSK, 9 QAM, 10 PWM, 11 SUM", W_MOD_TYPE, R_INT, -1, L_NONE, F(ModType), 0, {kEnd}, {kEnd}},
    {0x8101, 0x8101, "modulating wave: 0 sine, 1 square, 2 up ramp, 3 down ramp, 4 noise, 5 arbitrary", W_ENTRY, R_ENTRY, kAm, L_FIELD, F(ModWave), 0, {kEnd}, {kEnd}},
    {0x8102, 0x8102, "modulating frequency, Hz", W_ENTRY, R_ENTRY, kAm, L_FIELD, F(ModFre), 0, {kEnd}, {kEnd}},
    {0x8104, 0x8104, "AM depth, %", W_ENTRY, R_ENTRY, kAm, L_FIELD, F(AmDepth), 0, {kEnd}, {kEnd}},
    {0x8105, 0x8105, "modulation source: 0 internal, 1 external", W_ENTRY, R_ENTRY, kAm, L_FIELD, F(Source), 0, {kEnd}, {kEnd}},
    {0x8106, 0x8106, "FM deviation, Hz", W_ENTRY, R_ENTRY, kFm, L_FIELD, F(FmDev), 0, {kEnd}, {kEnd}},
    {0x8107, 0x8107, "PM deviation, degrees", W_ENTRY, R_ENTRY, kPm, L_FIELD, F(PmDev), 0, {kEnd}, {kEnd}},
    {0x8108, 0x8108, "FSK hop frequency, Hz", W_ENTRY, R_ENTRY, kFsk, L_FIELD, F(FskHopFre), 0, {kEnd}, {kEnd}},
    {0x8109, 0x8109, "BPSK/QPSK PN code: 0 PN7, 1 PN9, 2 PN15, 3 PN21", W_ENTRY, R_ENTRY, kBpsk, L_FIELD, F(PnCode), 0, {kEnd}, {kEnd}},
    {0x810a, 0x810a, "PSK phase 1, degrees", W_ENTRY, R_ENTRY, kQpsk, L_FIELD, F(BpskPhase), 0, {kEnd}, {kEnd}},
    {0x810b, 0x810b, "QPSK phase 2, degrees", W_ENTRY, R_ENTRY, kQpsk, L_FIELD, F(QpskPhase2), 0, {kEnd}, {kEnd}},
    {0x810c, 0x810c, "QPSK phase 3, degrees", W_ENTRY, R_NONE, kQpsk, L_FIELD, F(QpskPhase3), 0, {kEnd}, {kEnd}},
    {0x810d, 0x810d, "OSK time, s", W_ENTRY, R_ENTRY, kOsk, L_FIELD, F(OskTime), 0, {kEnd}, {kEnd}},
    {0x810e, 0x810e, "QAM constellation: 0 QAM4, 1 QAM8 ... 6 QAM256", W_ENTRY, R_ENTRY, kQam, L_FIELD, F(QamMap), 0, {kEnd}, {kEnd}},
    {0x810f, 0x810f, "PWM duty deviation, %", W_ENTRY, R_ENTRY, kPwm, L_FIELD, F(PwmDutyDev), 0, {kEnd}, {kEnd}},
    {0x8200, 0x8200, "sweep type: 0 linear, 1 logarithmic", W_ENTRY, R_ENTRY, SLOT_SWEEP, L_FIELD, F(SweepType), 0, {kEnd}, {kEnd}},
    {0x8201, 0x8201, "sweep trigger source: 0 internal, 1 external, 2 manual", W_ENTRY, R_ENTRY, SLOT_SWEEP, L_FIELD, F(Source), 0, {kEnd}, {kEnd}},
    {0x8202, 0x8202, "sweep time, s", W_ENTRY, R_ENTRY, SLOT_SWEEP, L_FIELD, F(SweepTime), 0, {kEnd}, {kEnd}},
    {0x8203, 0x8203, "sweep start frequency, Hz", W_ENTRY, R_ENTRY, SLOT_SWEEP, L_FIELD, F(Frequency), 0, {kEnd}, {kEnd}},
    {0x8204, 0x8204, "sweep stop frequency, Hz", W_ENTRY, R_ENTRY, SLOT_SWEEP, L_FIELD, F(SweepStopFre), 0, {kEnd}, {kEnd}},
    {0x8205, 0x8205, "sweep marker frequency, Hz", W_ENTRY, R_ENTRY, SLOT_SWEEP, L_FIELD, F(SweepMarkerFre), 0, {kEnd}, {kEnd}},
    {0x8206, 0x8206, "sweep trigger output: 0 off, 1 rising, 2 falling", W_ENTRY, R_ENTRY, SLOT_SWEEP, L_FIELD, F(TrigOut), 0, {kEnd}, {kEnd}},
    {0x8300, 0x8300, "burst type: 0 N cycles, 1 gated, 2 infinite", W_ENTRY, R_ENTRY, SLOT_BURST_NCYC, L_FIELD, F(BurstType), 0, {kEnd}, {kEnd}},
    {0x8301, 0x8301, "burst trigger source: 0 internal, 1 external, 2 manual", W_ENTRY, R_ENTRY, SLOT_BURST_NCYC, L_FIELD, F(Source), 0, {kEnd}, {kEnd}},
    {0x8302, 0x8302, "burst trigger output: 0 off, 1 rising, 2 falling", W_ENTRY, R_ENTRY, SLOT_BURST_NCYC, L_FIELD, F(TrigOut), 0, {kEnd}, {kEnd}},
    {0x8303, 0x8303, "burst period, s", W_ENTRY, R_ENTRY, SLOT_BURST_NCYC, L_FIELD, F(SweepTime), 0, {kEnd}, {kEnd}},
    {0x8304, 0x8304, "burst start phase, degrees", W_ENTRY, R_ENTRY, SLOT_BURST_NCYC, L_FIELD, F(Phase), 0, {kEnd}, {kEnd}},
    {0x8305, 0x8305, "burst cycles", W_ENTRY, R_ENTRY, SLOT_BURST_NCYC, L_FIELD, F(BurstCycles), 0, {kEnd}, {kEnd}},
    {0x8306, 0x8306, "gate polarity: 0 negative, 1 positive", W_ENTRY, R_ENTRY, SLOT_BURST_NCYC, L_FIELD, F(TrigEdge), 0, {kEnd}, {kEnd}},
    {0x8307, 0x8307, "pulse width, s", W_ENTRY, R_NONE, SLOT_SQUARE, L_FIELD, F(PulseWidth), 0, {{kPulseKeep, 1}, kEnd}, {kEnd}},
};
#undef F

const Row* Find(unsigned code) {
    for (const Row& r : kRows)
        if (code >= r.first && code <= r.last) return &r;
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

// The setting an entry edits: a value's field, a choice's or a selector's
// selection. Pairs are found by their kind instead.
const void* Bound(CParam* p) {
    if (dynamic_cast<CParamDoubleMultiple*>(p)) return nullptr;
    if (dynamic_cast<CDirectory*>(p)) return p->SelectionField();
    if (CData* d = p->GetData()) {
        if (auto* dd = dynamic_cast<CDataDouble*>(d)) return dd->GetDouble();
        if (auto* dn = dynamic_cast<CDataNum*>(d)) return dn->GetInt();
        return nullptr;
    }
    return p->SelectionField();
}

bool Matches(CParam* p, const Row& row, CH_Num ch) {
    switch (row.locate) {
    case L_TIME_PAIR: return dynamic_cast<CParamDMTime*>(p) != nullptr;
    case L_AMP_PAIR: return dynamic_cast<CParamAmplitude*>(p) != nullptr;
    case L_OFFSET_PAIR: return dynamic_cast<CParamOffset*>(p) != nullptr;
    case L_FIELD: return Bound(p) == Field(ch, row.field);
    case L_FIELD_RANGE: {
        const unsigned char* b = static_cast<const unsigned char*>(Bound(p));
        const unsigned char* lo = Field(ch, row.field);
        return b && b >= lo && b < lo + kHWinfoHarmonics * sizeof(double) && dynamic_cast<CParamDouble*>(p);
    }
    case L_NONE: return false;
    }
    return false;
}

// Depth first through the group's items, the members of pairs and sub-menus.
CParam* Search(CParam* node, const Row& row, CH_Num ch, int depth) {
    if (!node || depth > 4) return nullptr;
    const int n = node->Size();
    const bool multiple = dynamic_cast<CParamDoubleMultiple*>(node) != nullptr;
    auto* dir = dynamic_cast<CDirectory*>(node);
    if (!multiple && !dir) return nullptr;
    for (int i = 0; i < n; ++i) {
        CParam* c = multiple ? node->GetMember(i) : dir->Children().value(i);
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

// The entry's own set, by its kind; false for a value it cannot take.
bool SetEntry(CParam* e, double v) {
    if (auto* t = dynamic_cast<CParamDMTime*>(e)) {
        // The entry refuses 0 and below, so nothing changed: the write is refused.
        if (!(v > 0)) return false;
        t->SetValueAndUint(UINT_FREQUENCY, v);
        return true;
    }
    if (auto* a = dynamic_cast<CParamAmplitude*>(e)) {
        a->SetValueAndUint(UINT_VPP, v);
        return true;
    }
    if (dynamic_cast<CParamDoubleMultiple*>(e) || dynamic_cast<CParamDouble*>(e)) {
        e->SetValue(v);
        return true;
    }
    if (dynamic_cast<CParamNum*>(e)) {
        e->SetValue(Truncated(v));
        return true;
    }
    // Choices and selectors: a position outside the list is refused.
    int pos = Truncated(v);
    if (dynamic_cast<CPnCodeStr*>(e)) {
        // Its positions are those of the codes it offers, in the one list the field indexes.
        constexpr int offered = int(sizeof CPnCodeStr::kOffered / sizeof CPnCodeStr::kOffered[0]);
        if (pos < 0 || pos >= offered) return false;
        pos = CPnCodeStr::kOffered[pos];
    }
    if (pos < 0 || pos >= e->Size()) return false;
    if (dynamic_cast<CParamStr*>(e))
        e->SetValue(pos);
    else
        e->Sel(pos);
    return true;
}

double GetEntry(CParam* e) {
    if (auto* a = dynamic_cast<CParamAmplitude*>(e)) {
        double v = 0;
        a->GetValue(v);
        // The amplitude member answers in Vpp; the code answers in the unit on show.
        if (auto* amp = dynamic_cast<CParamAmp*>(a->GetMember(-1))) return amp->UintVppToView(v, -1);
        return v;
    }
    if (dynamic_cast<CParamDoubleMultiple*>(e) || dynamic_cast<CParamDouble*>(e)) {
        double v = 0;
        e->GetValue(v);
        return v;
    }
    if (dynamic_cast<CParamNum*>(e)) {
        int v = 0;
        e->GetValue(v);
        return v;
    }
    if (dynamic_cast<CParamStr*>(e)) return e->IntValue();  // the entry's value, not its position
    return e->Sel();
}

// The SN entry pointed at order index i (0 for order 2).
CParam* PointedHarmonic(CSysParam& sys, CH_Num ch, const Row& row, int i) {
    auto* e = dynamic_cast<CParamDouble*>(Entry(sys, ch, row));
    if (e) e->SetDataHand(&DoubleField(ch, row.field + int(sizeof(double)) * i));
    return e;
}

int EditOrderIndex(CH_Num ch) {
    int n = ChRecord(ch).HarmEditOrder;
    if (n < 2) n = 2;
    if (n > kHWinfoHarmonics + 1) n = kHWinfoHarmonics + 1;
    return n - 2;
}

bool SetBaseWave(CSysParam& sys, CH_Num ch, int wave) {
    switch (wave) {
    case WAVE_SINE: sys.SetSine(ch); return true;
    case WAVE_SQUARE: sys.SetSquare(ch); return true;
    case WAVE_RAMP: sys.SetRamp(ch); return true;
    case WAVE_PULSE: sys.SetPulse(ch); return true;
    case WAVE_NOISE: sys.SetNoise(ch); return true;
    case WAVE_ARB: sys.SetArb(ch); return true;
    case WAVE_HARMONIC: sys.SetHarmonic(ch); return true;
    case WAVE_DC: sys.SetDC(ch); return true;
    default: return false;
    }
}

// Carries out a write; false when the code or value is refused.
bool DoWrite(CSysParam& sys, CH_Num ch, unsigned code, double v) {
    const Row* row = Find(code);
    if (!row || row->write == W_NONE) return false;
    if (!std::isfinite(v)) return false;
    const int n = Truncated(v);
    const int count = int(sizeof row->writePre / sizeof row->writePre[0]);
    switch (row->write) {
    case W_NONE: return false;
    case W_RESET: sys.ResetToFactory(2); return true;
    case W_MODE:
        switch (n) {
        case 0: sys.SetMod(ch, OPT_OFF); return true;
        case 1: sys.SetMod(ch, OPT_ON); return true;
        case 2: sys.SetSweep(ch, OPT_ON); return true;
        case 3: sys.SetBurst(ch, OPT_ON); return true;
        default: return false;
        }
    case W_OUTPUT: sys.SetAnalogCH(ch, v >= 1.0 ? OPT_ON : OPT_OFF); return true;
    case W_FLAG: IntField(ch, row->field) = n == 1 ? 1 : 0; return true;
    case W_INT:
        // A value the record's check refuses would make the next start refuse the record.
        if (!HWinfoCheck::ChannelFieldTakes(size_t(row->field), int32_t(n))) return false;
        IntField(ch, row->field) = n;
        return true;
    case W_DOUBLE:
        if (!HWinfoCheck::ChannelFieldTakes(size_t(row->field), v)) return false;
        ApplyPresets(ch, row->writePre, count);
        DoubleField(ch, row->field) = v;
        return true;
    case W_BASE_WAVE: return SetBaseWave(sys, ch, n);
    case W_MOD_TYPE:
        if (n < 0 || n >= MOD_TYPE_COUNT) return false;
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
        if (!e || !SetEntry(e, w.value)) return false;
    }
    if (refresh) refresh();
    return true;
}

std::vector<CodeInfo> Codes() {
    std::vector<CodeInfo> codes;
    for (const Row& r : kRows) codes.push_back({r.first, r.last, r.write != W_NONE, r.read != R_NONE, r.what});
    return codes;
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

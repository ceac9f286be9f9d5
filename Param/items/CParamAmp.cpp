/*
 * Edits one amplitude through three numeric members, one per unit, each bound to its own field of
 * the channel record. Reading converts the shown member's number to Vpp and writing converts Vpp
 * to its unit, so the hidden fields may hold older numbers. A unit change therefore reads the
 * value in Vpp first, moves the selector, then writes the value back through the new member. The
 * allowed window is converted for all three members, and the dBm conversions also depend on the
 * load.
 */
#include "Param/items/CParamAmp.h"

#include "Param/data/CData.h"
#include "Param/data/CDataDouble.h"
#include "Param/fields/CIndicator.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CUnit.h"
#include "Param/screen/PreviewFrame.h"
#include "Param/menu/MenuRegistry.h"
#include "core/record/ChRecord.h"

#include <QColor>

namespace {

constexpr int kAmpText = 23;  // "Amp"
constexpr int kDigits = 5;
constexpr double kResolution = 0.001;
constexpr double kHighZ = LOAD_HIGH_Z;
constexpr double kDbmLoad = 50.0;

// The members in selector order: 0 Vpp, 1 dBm, 2 Vrms.
struct AmpMember {
    UintType unit;
    double HWinfoParam::*field;
    double min, max;
};
constexpr AmpMember kMembers[] = {
    {UINT_VPP, &HWinfoParam::AmpVpp, 0.002, 20.0},
    {UINT_DBM, &HWinfoParam::AmpDbm, -40.0, 20.0},
    {UINT_VRMS, &HWinfoParam::AmpVrms, 0.001, 14.0},
};

// Gives -1 for a unit that no member has; callers test for it before they move the selector or
// convert.
int MemberOf(UintType type) {
    for (int i = 0; i < int(sizeof kMembers / sizeof kMembers[0]); ++i)
        if (kMembers[i].unit == type) return i;
    return -1;
}

UintType UnitOf(CParam* member) {
    UintType t = UINT_NONE;
    member->GetDispMode(t);
    return t;
}

}  // namespace

CParamAmp::CParamAmp(CH_Num ch, int& unitSelection) : CParamDoubleMultiple(ch, unitSelection) {
    SetMenuType(MT_FLOAT);
    for (const AmpMember& m : kMembers)
        Add(new CParamDouble(ch, CLan::MStr(MSTR_INDEX(kAmpText)), ChRecord(ch).*m.field, m.unit, kDigits, m.min,
                             m.max, kResolution, true),
            -1);
}

// The item lives until the program ends; freeing its own members here only
// matters to short-lived items (tests).
CParamAmp::~CParamAmp() {
    // The base destructor leaves the pointers in m_items alone, so this loop has to free them.
    for (CParam* m : m_items) delete m;
}

double CParamAmp::UintVppToView(double vpp, int index) {
    const BASE_WAVE_TYPE wave = BASE_WAVE_TYPE(ChRecord(CH()).BaseWave);
    switch (UnitOf(GetMember(index))) {
    case UINT_DBM: return CUnit::VppToDbm(CH(), wave, vpp, GetLoad());
    case UINT_VRMS: return CUnit::VppToVrms(CH(), wave, vpp);
    default: return vpp;
    }
}

double CParamAmp::UintViewToVpp(double value, int index) {
    const BASE_WAVE_TYPE wave = BASE_WAVE_TYPE(ChRecord(CH()).BaseWave);
    switch (UnitOf(GetMember(index))) {
    case UINT_DBM: return CUnit::DbmToVpp(CH(), wave, value, GetLoad());
    case UINT_VRMS: return CUnit::VrmsToVpp(CH(), wave, value);
    default: return value;
    }
}

RUN_INFO CParamAmp::GetValue(double& vpp) {
    CParam* m = GetMember(-1);
    // Without members GetMember(-1) is this item itself and its unit stays UINT_NONE; returning
    // here keeps GetValue from calling itself.
    if (MemberOf(UnitOf(m)) < 0) return RUN_METHOD_ERR;
    double v = 0;
    m->GetValue(v);
    vpp = UintViewToVpp(v, -1);
    return RUN_OK;
}

RUN_INFO CParamAmp::SetValue(double vpp) { return GetMember(-1)->SetValue(UintVppToView(vpp, -1)); }

RUN_INFO CParamAmp::SetUint(UintType type) {
    double v = 0;
    // Read before at(i), because the conversion follows the selected member. For an unknown unit
    // the selector stays and the value goes back to the same member.
    GetValue(v);
    const int i = MemberOf(type);
    if (i >= 0) at(i);
    SetValue(v);
    return RUN_OK;
}

RUN_INFO CParamAmp::SetValueAndUint(UintType type, double value) {
    if (MemberOf(type) < 0) return RUN_NOT_HANDLED;
    // The unit goes first so that the value, already given in that unit, can go to its member
    // unconverted.
    SetUint(type);
    CheckRange();
    return GetMember(-1)->SetValue(value);
}

int CParamAmp::enter(int) {
    // The flag is ignored: each call moves one unit on, 0 to 1 to 2 and back to 0.
    ShowUnit((at() + 1) % Size());
    return 0;
}

void CParamAmp::ShowUnit(int index) {
    if (index < 0 || index >= Size()) return;
    double v = 0;
    GetValue(v);
    at(index);
    const double load = GetLoad();
    if (UnitOf(GetMember(-1)) == UINT_DBM && load != kDbmLoad) {
        // The load changes before SetRang because the dBm ends of the window are worked out from
        // GetLoad().
        SetLoad(kDbmLoad);
        double lo = 0, hi = 0;
        GetMember(0)->GetData()->Get(lo, hi);
        // The 50 ohm divider (one half) over the old load's R / (R + 50).
        const double f = load == kHighZ ? 0.5 : (load + kDbmLoad) / (load + load);
        // From 100 ohm f is 150 / 200 = 0.75, so 0.002 to 20 Vpp becomes 0.0015 to 15 Vpp; from
        // high Z it becomes 0.001 to 10 Vpp.
        SetRang(lo * f, hi * f);
        MenuRegistry::EnUpdateBackground();
    }
    // Stored last so that the new window clamps it: 15 Vpp under a top of 10 Vpp ends as the dBm
    // value of 10 Vpp.
    SetValue(v);
}

int CParamAmp::enter(UintType) { return enter(1); }

RUN_INFO CParamAmp::SetRang(double minVpp, double maxVpp) {
    for (int i = 0; i < Size(); ++i) {
        double lo = UintVppToView(minVpp, i);
        CData* data = GetMember(i)->GetData();
        // A positive minimum below half a resolution would print as 0 and
        // allow an amplitude of 0 (0.002 Vpp of a sine is 0.000707 Vrms).
        if (auto* d = dynamic_cast<CDataDouble*>(data))
            if (lo > 0 && d->VerifyPrecision(lo) == 0) lo = kResolution;
        data->Set(lo, UintVppToView(maxVpp, i), -1.0, -1);
    }
    CheckRange();
    return RUN_OK;
}

// Kept as part of the class's interface; nothing in the program calls it.
RUN_INFO CParamAmp::GetRang(double& minVpp, double& maxVpp) {
    double lo = 0, hi = 0;
    GetMember(-1)->GetData()->Get(lo, hi);
    minVpp = UintViewToVpp(lo, -1);
    maxVpp = UintViewToVpp(hi, -1);
    return RUN_OK;
}

// Clamps the hidden members too, where the base class checks the shown one alone. The result is
// RUN_OK even after a clamp.
RUN_INFO CParamAmp::CheckRange() {
    for (int i = 0; i < Size(); ++i) GetMember(i)->CheckRange();
    return RUN_OK;
}

void CParamAmp::DrawIndicator(QPaintDevice* device) {
    const PreviewFrame f = PreviewFrame::Of(CH());
    CIndicator().DrawArrowsVertical(device, QColor(Qt::white), f.topY, f.bottomY, f.arrowX);
    f.DrawCentreLine(device);
}

/*
 * Shows the amplitude or the high level and passes most operations to whichever is selected,
 * adding the selector moves, the load change for dBm and the marker for the high level.
 */
#include "Param/items/CParamAmplitude.h"

#include "Param/fields/CMyLineEdit.h"
#include "Param/screen/PreviewFrame.h"
#include "Param/menu/MenuRegistry.h"

namespace {
constexpr double kAmplitudeDbmLoad = 50.0;
}

CParamAmplitude::CParamAmplitude(CH_Num ch, int& levelSelection) : CParamDoubleMultiple(ch, levelSelection, Paired{}) {}

CParamAmplitude::~CParamAmplitude() = default;

void CParamAmplitude::init() { GetMember(-1)->init(); }

int CParamAmplitude::enter(int flag) {
    if (flag) {
        // Back from high/low level to amplitude, which then moves on to its
        // next unit.
        if (at() == 1) at(0);
        GetMember(-1)->enter(flag);
    }
    if (pLEParam) pLEParam->SetOwner(CH(), m_row, this);
    return 0;
}

RUN_INFO CParamAmplitude::Onkey(KBD_KEY key, int count) {
    const RUN_INFO r = IsSoftKey(key) ? RUN_INFO(enter(count)) : GetMember(-1)->Onkey(key, count);
    CheckRange();
    return r;
}

RUN_INFO CParamAmplitude::SetValueAndUint(UintType type, double value) {
    if (type == UINT_DBM) {
        // The load goes first because the amplitude member converts to dBm with the channel's
        // load.
        SetLoad(kAmplitudeDbmLoad);
        MenuRegistry::EnUpdateBackground();
    }
    return GetMember(-1)->SetValueAndUint(type, value);
}

RUN_INFO CParamAmplitude::GetValue(double& value) { return GetMember(-1)->GetValue(value); }

// Clamps nothing, unlike the base version; CheckRange(double&) still goes to the shown member.
RUN_INFO CParamAmplitude::CheckRange() { return RUN_OK; }

void CParamAmplitude::DrawIndicator(QPaintDevice* device) {
    if (at() == 0) return GetMember(0)->DrawIndicator(device);
    const double a = GetMember(0)->DoubleValue();
    if (a == 0) return;
    // The offset is the high level less half the amplitude: 4 Vpp with a high level of 3 V gives 1
    // V.
    const double o = GetMember(1)->DoubleValue() - a / 2;
    const PreviewFrame f = PreviewFrame::Of(CH());
    f.DrawZeroMarker(device, f.topY, f.MarkerY(a, o));
}


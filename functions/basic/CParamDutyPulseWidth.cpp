#include "functions/basic/CParamDutyPulseWidth.h"

#include "core/record/ChRecord.h"

namespace {
constexpr int kDuty = 0;
constexpr int kWidth = 1;
}  // namespace

CParamDutyPulseWidth::CParamDutyPulseWidth(CH_Num ch, int& selection)
    : CParamDoubleMultiple(ch, selection, Paired{}) {}

CParamDutyPulseWidth::~CParamDutyPulseWidth() = default;

double CParamDutyPulseWidth::GetPeriod() {
    const double t = ChRecord(CH()).Period;
    return t > 0 ? t : 1.0;
}

double CParamDutyPulseWidth::DoubleValue() { return GetMember(kDuty)->DoubleValue(); }

RUN_INFO CParamDutyPulseWidth::SetValue(double value) { return GetMember(-1)->SetValue(value); }

RUN_INFO CParamDutyPulseWidth::SetValueAndUint(UintType type, double value) {
    return GetMember(type == UINT_RATIO ? kDuty : kWidth)->SetValueAndUint(type, value);
}

// The member about to show is brought in step first: the range check that
// follows keeps the shown one and would otherwise move the other to a stale value.
int CParamDutyPulseWidth::enter(int) {
    DeriveHidden();
    at((at() + 1) % Size());
    return GetMember(-1)->enter(1);
}

void CParamDutyPulseWidth::DeriveHidden() {
    const double t = GetPeriod();
    if (at() == kWidth)
        GetMember(kDuty)->SetValue(GetMember(kWidth)->DoubleValue() * 100 / t);
    else
        GetMember(kWidth)->SetValue(GetMember(kDuty)->DoubleValue() * t / 100);
}

RUN_INFO CParamDutyPulseWidth::Onkey(KBD_KEY key, int count) {
    return KeyThenFollow(key, count, [this] { DeriveHidden(); });
}

#pragma once
#include "Param/items/CParamDoubleMultiple.h"

// The pulse's duty cycle (member 0, %) or pulse width (member 1, s), one
// shown at a time by the selector; the hidden one follows the shown one
// over the channel's period. Its value is always the duty.
class CParamDutyPulseWidth : public CParamDoubleMultiple {
public:
    CParamDutyPulseWidth(CH_Num ch, int& selection);
    ~CParamDutyPulseWidth() override;

    // Unit 7 (ratio) sets the duty, any other the width.
    RUN_INFO SetValueAndUint(UintType type, double value) override;
    // Shows the other member and enters it.
    int enter(int flag) override;
    RUN_INFO SetValue(double value) override;
    double DoubleValue() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;

    // The channel's period: the record's when above 0, else 1 s.
    double GetPeriod();

    using CParamDoubleMultiple::SetValue;

private:
    void DeriveHidden();
};

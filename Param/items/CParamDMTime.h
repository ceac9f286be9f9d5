#pragma once
#include "Param/items/CParamDoubleMultiple.h"

// Two-line pair of the frequency (member 0, Hz) and the period (member 1,
// s), kept reciprocal. Its value is always the frequency.
class CParamDMTime : public CParamDoubleMultiple {
public:
    CParamDMTime(CH_Num ch, int& timeSelection);
    ~CParamDMTime() override;

    RUN_INFO SetValueAndUint(UintType type, double value) override;
    int enter(int flag) override;
    RUN_INFO SetValue(double frequency) override;
    double DoubleValue() override;
    RUN_INFO CheckRange() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void DrawIndicator(QPaintDevice* device) override;

    using CParamDoubleMultiple::CheckRange;
    using CParamDoubleMultiple::SetValue;

private:
    // The hidden member from the shown one.
    void DeriveOther();
};

#pragma once
#include "Param/data/CDataNum.h"
#include "Param/items/CParamNumeric.h"

// Menu item editing one int setting with the knob, the arrows and OK; digit
// keys are left to the menu, which opens the numeric input dialog.
class CParamNum : public CParamNumeric<CDataNum, int> {
public:
    CParamNum(CH_Num ch, const _MenuTEXT* text, int& setting, UintType type, int min, int max, int radix,
              int lowestDigit, int unused = 0);
    ~CParamNum() override;

    RUN_INFO SetValueAndUint(UintType type, double value) override;
    RUN_INFO SetValue(int value) override;
    RUN_INFO CheckRange() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    int ShowParam(MyLineEdit* field, int focused, const char* label) override;

    using CParamNumeric::CheckRange;
    using CParamNumeric::SetValue;
    using CParamNumeric::ShowParam;
};

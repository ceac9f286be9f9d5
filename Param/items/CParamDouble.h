#pragma once
#include "Param/data/CDataDouble.h"
#include "Param/items/CParamNumeric.h"

// Menu item editing one double setting with the knob, the arrows and OK;
// digit keys are left to the menu, which opens the numeric input dialog.
class CParamDouble : public CParamNumeric<CDataDouble, double> {
public:
    CParamDouble(CH_Num ch, const _MenuTEXT* text, double& setting, UintType type, int digits, double min,
                 double max, double resolution, bool keepSign = false);
    ~CParamDouble() override;

    RUN_INFO SetValueAndUint(UintType type, double value) override;
    RUN_INFO SetValue(double value) override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    int ShowParam(MyLineEdit* field, int focused, const char* label) override;
    virtual void SetDataHand(double* setting);

    using CParamNumeric::SetValue;
    using CParamNumeric::ShowParam;
};

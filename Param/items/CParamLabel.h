#pragma once
#include "Param/items/CParam.h"

// A label or action button with one int. Its key handler sets the int to 1
// and passes the key on, so that the item's owner acts on it.
class CParamLabel : public CParam {
public:
    CParamLabel(CH_Num ch, const _MenuTEXT* text, int value);
    CParamLabel();

    RUN_INFO SetValueAndUint(UintType type, double value) override;
    RUN_INFO GetDispMode(UintType& type) override;
    RUN_INFO ChangeValue(int step) override;
    RUN_INFO SetValue(char* text) override;
    RUN_INFO SetValue(int value) override;
    RUN_INFO SetValue(double value) override;
    RUN_INFO GetValue(int& value) override;
    RUN_INFO GetValue(double& value) override;
    RUN_INFO CheckRange() override;
    RUN_INFO CheckRange(double& value) override;
    RUN_INFO CheckRange(int& value) override;
    RUN_INFO Execute() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    RUN_INFO Add(CParam* item, int row) override;
    int ShowParam(MyLineEdit* field, int focused, const char* label) override;
    QString GetParamStr() override;
    CData* GetData() override;

    using CParam::ShowParam;

protected:
    int m_value = 0;
};

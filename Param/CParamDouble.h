/*
 * Joins the menu item interface of CParam to a double owned elsewhere, reached through the pointer
 * in m_data. Keys and value calls change that double directly, so there is no separate commit
 * step, and Execute has nothing to do. The int overloads answer RUN_TYPE_ERR, and Add and Remove
 * answer RUN_METHOD_ERR.
 */
#pragma once
#include "Param/CDataDouble.h"
#include "Param/CParam.h"

// Menu item editing one double setting with the knob, the arrows and OK;
// digit keys are left to the menu, which opens the numeric input dialog.
class CParamDouble : public CParam {
public:
    // The setting is kept by address, so it must outlive the item or be replaced through
    // SetDataHand.
    CParamDouble(CH_Num ch, const _MenuTEXT* text, double& setting, UintType type, int digits, double min,
                 double max, double resolution, bool keepSign = false);
    ~CParamDouble() override;

    bool IsNumber() override;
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
    int ShowParam(QPainter* painter, QRect& rect, int flags, const char* text) override;
    QString GetParamStr() override;
    CData* GetData() override;
    virtual RUN_INFO Remove();
    virtual int GetNumber();
    virtual void SetDataHand(double* setting);

    RUN_INFO MoveCur(int step) { return m_data.MoveCur(step); }

protected:
    // Follows the pointer on each call, so it must not be null.
    double& Setting() { return *m_data.GetDouble(); }
    QString Text(int& pos, int& len) { return m_data.tostr(Setting(), pos, len, Separator()); }

    CDataDouble m_data;
};

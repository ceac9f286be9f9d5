/*
 * Joins the menu item interface of CParam to an int owned elsewhere, reached through the pointer
 * in m_data. Changes land in that int at once, so Execute has nothing left to do. The plain double
 * overloads answer RUN_TYPE_ERR, while SetValueAndUint and text entry accept fractions and
 * truncate them.
 */
#pragma once
#include "Param/CDataNum.h"
#include "Param/CParam.h"

// Menu item editing one int setting with the knob, the arrows and OK; digit
// keys are left to the menu, which opens the numeric input dialog.
class CParamNum : public CParam {
public:
    // The setting is kept by address and must outlive the item. The last argument is ignored.
    CParamNum(CH_Num ch, const _MenuTEXT* text, int& setting, UintType type, int min, int max, int radix,
              int lowestDigit, int unused = 0);
    ~CParamNum() override;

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

    RUN_INFO MoveCur(int step) { return m_data.MoveCur(step); }

protected:
    int& Setting() { return *m_data.GetInt(); }
    // pos and len are outputs, which ShowParam hands on to the drawing.
    QString Text(int& pos, int& len) { return m_data.tostr(Setting(), pos, len, Separator()); }

    CDataNum m_data;
};

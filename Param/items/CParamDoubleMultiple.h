#pragma once
#include "Param/items/CParam.h"

#include <QVector>

#include <functional>

// One soft-key cell and value field standing for two or more value items of
// which one, chosen by an int of the settings, is shown and edited; every
// value operation goes to that member.
class CParamDoubleMultiple : public CParam {
public:
    CParamDoubleMultiple(CH_Num ch, int& selection);
    ~CParamDoubleMultiple() override;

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
    void ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea area, QString text = QString()) override;
    RUN_INFO Add(CParam* item, int row) override;
    void SetID(int cell, int row) override;
    int ShowParam(MyLineEdit* field, int focused, const char* label) override;
    QString GetParamStr() override;
    CData* GetData() override;
    const char* GetName() override;
    const char* GetAlias() override;
    const char* GetHelp() override;
    CParam* operator[](int i) override;
    int Size() override;
    CParam* GetMember(int i) override;

    void at(int index);
    int at();

    using CParam::ShowParam;

protected:
    // The two-line paired editors: a selecting soft key is not passed on,
    // so each further press reaches the pair, which switches its members.
    struct Paired {};
    CParamDoubleMultiple(CH_Num ch, int& selection, Paired);

    // The keys of a pair whose hidden member follows the shown one: a soft
    // key switches the members; any other goes to the shown member, then
    // follow brings the hidden one in step, handled or not.
    RUN_INFO KeyThenFollow(KBD_KEY key, int count, const std::function<void()>& follow);

    QVector<CParam*> m_items;

private:
    // The current member; null (after the diagnostic) when there is none.
    CParam* Current();
};

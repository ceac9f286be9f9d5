#include "Param/CGroupParam.h"

CGroupParam::CGroupParam(CH_Num ch, const _MenuTEXT* text, int* selection) : CParam(ch, text) {
    m_type = MT_GROUP;
    m_sel = selection;
}

int CGroupParam::DrawWave(QWidget* widget) {
    DrawBaseWave(widget);
    DrawModWave(widget);
    return 0;
}

int CGroupParam::DrawBaseWave(QWidget*) { return 0; }
int CGroupParam::DrawModWave(QWidget*) { return 0; }
CParam* CGroupParam::StateItem(GroupItem) { return nullptr; }

RUN_INFO CGroupParam::SetValueAndUint(UintType, double) { return RUN_OK; }
RUN_INFO CGroupParam::GetDispMode(UintType&) { return RUN_OK; }
RUN_INFO CGroupParam::ChangeValue(int) { return RUN_OK; }
RUN_INFO CGroupParam::SetValue(char*) { return RUN_OK; }
RUN_INFO CGroupParam::SetValue(int) { return RUN_OK; }
RUN_INFO CGroupParam::SetValue(double) { return RUN_OK; }
RUN_INFO CGroupParam::GetValue(int&) { return RUN_OK; }
RUN_INFO CGroupParam::GetValue(double&) { return RUN_OK; }
RUN_INFO CGroupParam::CheckRange() { return RUN_OK; }
RUN_INFO CGroupParam::CheckRange(double&) { return RUN_OK; }
RUN_INFO CGroupParam::CheckRange(int&) { return RUN_OK; }
RUN_INFO CGroupParam::Execute() { return RUN_OK; }
RUN_INFO CGroupParam::Onkey(KBD_KEY, int) { return RUN_NOT_HANDLED; }
RUN_INFO CGroupParam::Add(CParam*, int) { return RUN_OK; }
int CGroupParam::ShowParam(MyLineEdit*, int, const char*) { return 0; }
QString CGroupParam::GetParamStr() { return QString(); }
CData* CGroupParam::GetData() { return nullptr; }

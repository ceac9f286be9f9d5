#include "Param/items/CParamDouble.h"

#include <cmath>

CParamDouble::CParamDouble(CH_Num ch, const _MenuTEXT* text, double& setting, UintType type, int digits,
                           double min, double max, double resolution, bool keepSign)
    : CParamNumeric(ch, text, setting, MT_FLOAT, type, digits, min, max, resolution, keepSign) {}

CParamDouble::~CParamDouble() = default;

RUN_INFO CParamDouble::SetValueAndUint(UintType, double value) { return SetValue(value); }

RUN_INFO CParamDouble::SetValue(double value) {
    if (!std::isfinite(value)) return RUN_INVALID;  // never into the record
    const RUN_INFO r = Store(value);
    // An edit in progress stays when the value was in range.
    if (r != RUN_OK) m_data.SetActive(false);
    return r;
}

RUN_INFO CParamDouble::Onkey(KBD_KEY key, int count) {
    if (key != KEY_OK) return CParamNumeric::Onkey(key, count);
    m_data.AlterActive();
    // The cursor never stays above the value's top digit.
    if (m_data.Cur() > m_data.CurMaxBit(Setting())) m_data.MoveCur2MaxBit(Setting());
    return RUN_OK;
}

// The caption is always the item's own alias.
int CParamDouble::ShowParam(MyLineEdit* field, int focused, const char*) {
    return ShowInField(field, focused, GetAlias(), QString());
}

void CParamDouble::SetDataHand(double* setting) { m_data.SetHand(setting); }

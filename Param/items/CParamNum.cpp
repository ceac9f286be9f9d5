#include "Param/items/CParamNum.h"

#include <cmath>

CParamNum::CParamNum(CH_Num ch, const _MenuTEXT* text, int& setting, UintType type, int min, int max, int radix,
                     int lowestDigit, int)
    : CParamNumeric(ch, text, setting, MT_INT, type, min, max, radix, lowestDigit) {}

CParamNum::~CParamNum() = default;

RUN_INFO CParamNum::SetValueAndUint(UintType, double value) {
    if (!std::isfinite(value)) return RUN_INVALID;
    return SetValue(ToSetting(value));
}

RUN_INFO CParamNum::SetValue(int value) {
    const RUN_INFO r = Store(value);
    m_data.SetActive(false);
    return r;
}

RUN_INFO CParamNum::CheckRange() {
    const RUN_INFO r = CParamNumeric::CheckRange();
    if (r != RUN_OK) m_data.MoveCur2MaxBit(Setting());
    return r;
}

RUN_INFO CParamNum::Onkey(KBD_KEY key, int count) {
    // One step per knob key; the count is not used.
    if (key == KEY_KNOB_UP) return ChangeValue(+1);
    if (key == KEY_KNOB_DOWN) return ChangeValue(-1);
    return CParamNumeric::Onkey(key, count);
}

int CParamNum::ShowParam(MyLineEdit* field, int focused, const char* label) {
    // A bit mask reads X0101 in the field only, not in the drawn form.
    return ShowInField(field, focused, label ? label : GetAlias(), m_data.Radix() == 2 ? "X" : "");
}

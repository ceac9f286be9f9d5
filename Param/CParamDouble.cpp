/*
 * Edits a double setting in place: m_data keeps the pointer, limits, cursor and edit flag, and the
 * methods here route keys and values to it. Knob steps go through m_data.Addvaule, while direct
 * entry is clamped by CheckRange against m_data's limits. ShowParam does more than draw: without
 * focus it also ends the edit and puts the cursor back on the top digit.
 */
#include "Param/CParamDouble.h"

#include "Param/CursorText.h"
#include "Param/MyLineEdit.h"

#include <cmath>
#include <cstdlib>

CParamDouble::CParamDouble(CH_Num ch, const _MenuTEXT* text, double& setting, UintType type, int digits,
                           double min, double max, double resolution, bool keepSign)
    : CParam(ch, text), m_data(type, digits, min, max, resolution, keepSign) {
    m_cell = 0;
    SetMenuType(MT_FLOAT);
    m_data.SetHand(&setting);
    m_data.MoveCur2MaxBit(setting);
}

CParamDouble::~CParamDouble() = default;

bool CParamDouble::IsNumber() { return true; }

// The unit is ignored and the number is stored as it comes, so the caller must have scaled it.
RUN_INFO CParamDouble::SetValueAndUint(UintType, double value) { return SetValue(value); }

RUN_INFO CParamDouble::GetDispMode(UintType& type) {
    type = m_data.Uint();
    return RUN_OK;
}

RUN_INFO CParamDouble::ChangeValue(int step) { return m_data.Addvaule(Setting(), step); }

RUN_INFO CParamDouble::SetValue(char* text) {
    if (!text) return RUN_NULL_PTR;
    // Text without a leading number reads as 0, which is then stored and clamped like any other
    // entry.
    const double v = std::strtod(text, nullptr);
    if (!std::isfinite(v)) return RUN_INVALID;  // never into the record
    Setting() = v;
    const RUN_INFO r = CheckRange();
    m_data.SetActive(false);
    return r;
}

RUN_INFO CParamDouble::SetValue(int) { return RUN_TYPE_ERR; }

RUN_INFO CParamDouble::SetValue(double value) {
    if (!std::isfinite(value)) return RUN_INVALID;  // never into the record
    // Clamps the local copy first, so the setting gets a value within limits: with 1 to 10, a 25
    // is stored as 10 and RUN_OUT_OF_RANGE is returned.
    const RUN_INFO r = CheckRange(value);
    Setting() = value;
    m_data.MoveCur2MaxBit(value);
    // An edit in progress stays when the value was in range.
    if (r != RUN_OK) m_data.SetActive(false);
    return r;
}

RUN_INFO CParamDouble::GetValue(int&) { return RUN_TYPE_ERR; }

RUN_INFO CParamDouble::GetValue(double& value) {
    value = Setting();
    return RUN_OK;
}

RUN_INFO CParamDouble::CheckRange() { return CheckRange(Setting()); }

RUN_INFO CParamDouble::CheckRange(double& value) {
    double min, max;
    m_data.Get(min, max);
    if (value > max) {
        value = max;
        return RUN_OUT_OF_RANGE;
    }
    // Below the minimum, or not a number at all.
    if (value < min || std::isnan(value)) {
        value = min;
        return RUN_OUT_OF_RANGE;
    }
    return RUN_OK;
}

RUN_INFO CParamDouble::CheckRange(int&) { return RUN_TYPE_ERR; }
RUN_INFO CParamDouble::Execute() { return RUN_OK; }

RUN_INFO CParamDouble::Onkey(KBD_KEY key, int count) {
    if (IsSoftKey(key)) return RUN_INFO(enter(count));
    if (key >= KEY_0 && key <= KEY_SIGN) return RUN_OK;
    switch (key) {
    // The cursor is a power of ten, so moving right lowers it by one.
    case KEY_RIGHT: return MoveCur(-1);
    case KEY_LEFT: return MoveCur(+1);
    case KEY_OK:
        m_data.AlterActive();
        // A cursor left above the value's top digit is pulled back to it.
        if (m_data.Cur() > m_data.CurMaxBit(Setting())) m_data.MoveCur2MaxBit(Setting());
        return RUN_OK;
    case KEY_KNOB_UP: return ChangeValue(count);
    case KEY_KNOB_DOWN: return ChangeValue(-count);
    case KEY_NONE: return RUN_OK;
    default: return RUN_NOT_HANDLED;
    }
}

RUN_INFO CParamDouble::Add(CParam*, int) { return RUN_METHOD_ERR; }

int CParamDouble::ShowParam(MyLineEdit* field, int focused, const char*) {
    if (!focused) {
        m_data.SetActive(false);
        m_data.MoveCur2MaxBit(Setting());
    }
    field->setname(QString::fromUtf8(GetAlias()));
    int pos, len;
    const QString text = Text(pos, len);
    field->setText(text, pos, len);
    return 0;
}

int CParamDouble::ShowParam(QPainter* painter, QRect& rect, int flags, const char*) {
    // Bit 0 of flags plays the part that focused has in the other overload.
    if (!(flags & 1)) {
        m_data.SetActive(false);
        m_data.MoveCur2MaxBit(Setting());
    }
    int pos, len;
    const QString text = Text(pos, len);
    DrawCursorText(painter, rect, flags, text, pos, len);
    return 0;
}

QString CParamDouble::GetParamStr() {
    const bool active = m_data.IsActive();
    // The edit flag is off only while the text is made, so reading the string does not end an
    // edit.
    m_data.SetActive(false);
    int pos, len;
    const QString text = Text(pos, len);
    m_data.SetActive(active);
    return text;
}

CData* CParamDouble::GetData() { return &m_data; }
RUN_INFO CParamDouble::Remove() { return RUN_METHOD_ERR; }
int CParamDouble::GetNumber() { return 0; }
// Only the pointer changes: the new value is not clamped and the cursor stays where it was.
void CParamDouble::SetDataHand(double* setting) { m_data.SetHand(setting); }

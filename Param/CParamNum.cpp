/*
 * Edits an int setting in place, with limits, cursor and edit flag held by m_data. Entries that
 * arrive as text or double pass through ToInt, then the limits. Storing through SetValue ends an
 * edit in progress, and drawing without focus does so too and resets the cursor.
 */
#include "Param/CParamNum.h"

#include "Param/CursorText.h"
#include "Param/MyLineEdit.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// A double as an int, clamped as a double first so no conversion overflows.
int ToInt(double v) {
    // Drops the fraction toward zero: 3.9 gives 3 and -2.7 gives -2. A NaN would pass both
    // comparisons below, so callers must reject it first.
    v = std::trunc(v);
    if (v > double(INT_MAX)) return INT_MAX;
    if (v < double(INT_MIN)) return INT_MIN;
    return int(v);
}

}  // namespace

CParamNum::CParamNum(CH_Num ch, const _MenuTEXT* text, int& setting, UintType type, int min, int max, int radix,
                     int lowestDigit, int)
    : CParam(ch, text), m_data(type, min, max, radix, lowestDigit) {
    m_cell = 0;
    SetMenuType(MT_INT);
    m_data.SetHand(&setting);
    m_data.MoveCur2MaxBit(setting);
}

CParamNum::~CParamNum() = default;

bool CParamNum::IsNumber() { return true; }

RUN_INFO CParamNum::SetValueAndUint(UintType, double value) {
    // Keeps NaN and infinity away from ToInt, whose final cast is undefined for NaN.
    if (!std::isfinite(value)) return RUN_INVALID;
    return SetValue(ToInt(value));
}

RUN_INFO CParamNum::GetDispMode(UintType& type) {
    type = m_data.Uint();
    return RUN_OK;
}

RUN_INFO CParamNum::ChangeValue(int step) { return m_data.Addvaule(Setting(), step); }

RUN_INFO CParamNum::SetValue(char* text) {
    if (!text) return RUN_NULL_PTR;
    const double v = std::strtod(text, nullptr);
    if (!std::isfinite(v)) return RUN_INVALID;
    // The setting briefly holds the unclamped number; CheckRange then corrects it by reference and
    // moves the cursor if it had to.
    Setting() = ToInt(v);
    const RUN_INFO r = CheckRange();
    m_data.SetActive(false);
    return r;
}

RUN_INFO CParamNum::SetValue(int value) {
    // Clamps the parameter before it is stored, so with limits 0 to 7 a 9 becomes 7 and the result
    // still reports RUN_OUT_OF_RANGE.
    const RUN_INFO r = CheckRange(value);
    Setting() = value;
    m_data.MoveCur2MaxBit(value);
    m_data.SetActive(false);
    return r;
}

// A double is refused here; SetValueAndUint is the way in for one, as it truncates and clamps.
RUN_INFO CParamNum::SetValue(double) { return RUN_TYPE_ERR; }

RUN_INFO CParamNum::GetValue(int& value) {
    value = Setting();
    return RUN_OK;
}

RUN_INFO CParamNum::GetValue(double&) { return RUN_TYPE_ERR; }

RUN_INFO CParamNum::CheckRange() {
    const RUN_INFO r = CheckRange(Setting());
    // The cursor follows only when the value was changed; an in-range value leaves it alone.
    if (r != RUN_OK) m_data.MoveCur2MaxBit(Setting());
    return r;
}

RUN_INFO CParamNum::CheckRange(double&) { return RUN_TYPE_ERR; }

RUN_INFO CParamNum::CheckRange(int& value) {
    int min, max;
    m_data.Get(min, max);
    if (value > max) {
        value = max;
        return RUN_OUT_OF_RANGE;
    }
    if (value < min) {
        value = min;
        return RUN_OUT_OF_RANGE;
    }
    return RUN_OK;
}

RUN_INFO CParamNum::Execute() { return RUN_OK; }

RUN_INFO CParamNum::Onkey(KBD_KEY key, int count) {
    if (IsSoftKey(key)) return RUN_INFO(enter(count));
    if (key >= KEY_0 && key <= KEY_SIGN) return RUN_OK;
    switch (key) {
    // Cursor positions count up from the lowest digit, so right is a step down.
    case KEY_RIGHT: return MoveCur(-1);
    case KEY_LEFT: return MoveCur(+1);
    case KEY_OK: m_data.AlterActive(); return RUN_OK;
    case KEY_KNOB_UP: return ChangeValue(+1);  // one step per key; the count is not used
    case KEY_KNOB_DOWN: return ChangeValue(-1);
    case KEY_NONE: return RUN_OK;
    default: return RUN_NOT_HANDLED;
    }
}

RUN_INFO CParamNum::Add(CParam*, int) { return RUN_METHOD_ERR; }

int CParamNum::ShowParam(MyLineEdit* field, int focused, const char* label) {
    if (!focused) {
        m_data.SetActive(false);
        m_data.MoveCur2MaxBit(Setting());
    }
    field->setname(QString::fromUtf8(label ? label : GetAlias()));
    int pos, len;
    QString text = Text(pos, len);
    if (m_data.Radix() == 2) {
        text.prepend('X');
        // The prefix shifts the text by one character, so a position of 3 becomes 4.
        ++pos;
    }
    field->setText(text, pos, len);
    return 0;
}

int CParamNum::ShowParam(QPainter* painter, QRect& rect, int flags, const char*) {
    // Bit 0 clear means not focused, which ends the edit as in the other overload.
    if (!(flags & 1)) {
        m_data.SetActive(false);
        m_data.MoveCur2MaxBit(Setting());
    }
    int pos, len;
    const QString text = Text(pos, len);
    DrawCursorText(painter, rect, flags, text, pos, len);
    return 0;
}

QString CParamNum::GetParamStr() {
    const bool active = m_data.IsActive();
    // The flag is put back afterwards, so asking for the text leaves an edit running.
    m_data.SetActive(false);
    int pos, len;
    const QString text = Text(pos, len);
    m_data.SetActive(active);
    return text;
}

CData* CParamNum::GetData() { return &m_data; }
RUN_INFO CParamNum::Remove() { return RUN_METHOD_ERR; }
int CParamNum::GetNumber() { return 0; }

#pragma once
#include "Param/items/CParam.h"
#include "Param/fields/CursorText.h"
#include "Param/fields/MyLineEdit.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <type_traits>

// What the integer and the floating-point item share: a value holder of type
// Data bound to one setting of type T, the knob, arrow and OK keys, the drawn
// value and the plain text. Operations on the other kind of value return
// RUN_TYPE_ERR and change nothing. Each item adds its own stores and keys.
template <class Data, class T>
class CParamNumeric : public CParam {
public:
    ~CParamNumeric() override = default;

    bool IsNumber() override { return true; }

    RUN_INFO GetDispMode(UintType& type) override {
        type = m_data.Uint();
        return RUN_OK;
    }

    RUN_INFO ChangeValue(int step) override { return m_data.Addvaule(Setting(), step); }

    // Read as a double; the number is stored unclamped, then checked in place.
    RUN_INFO SetValue(char* text) override {
        if (!text) return RUN_NULL_PTR;
        const double v = std::strtod(text, nullptr);
        if (!std::isfinite(v)) return RUN_INVALID;  // never into the record
        Setting() = ToSetting(v);
        const RUN_INFO r = CheckRange();
        m_data.SetActive(false);
        return r;
    }
    RUN_INFO SetValue(int) override { return RUN_TYPE_ERR; }
    RUN_INFO SetValue(double) override { return RUN_TYPE_ERR; }

    RUN_INFO GetValue(int& value) override { return Read(value); }
    RUN_INFO GetValue(double& value) override { return Read(value); }

    RUN_INFO CheckRange() override { return CheckRange(Setting()); }
    RUN_INFO CheckRange(double& value) override { return Clamp(value); }
    RUN_INFO CheckRange(int& value) override { return Clamp(value); }

    RUN_INFO Execute() override { return RUN_OK; }  // the group executes, not the item

    RUN_INFO Onkey(KBD_KEY key, int count) override {
        if (IsSoftKey(key)) return RUN_INFO(enter(count));
        if (key >= KEY_0 && key <= KEY_SIGN) return RUN_OK;  // the directory opens the input dialog
        switch (key) {
        case KEY_RIGHT: return MoveCur(-1);
        case KEY_LEFT: return MoveCur(+1);
        case KEY_OK: m_data.AlterActive(); return RUN_OK;
        case KEY_KNOB_UP: return ChangeValue(count);
        case KEY_KNOB_DOWN: return ChangeValue(-count);
        case KEY_NONE: return RUN_OK;
        default: return RUN_NOT_HANDLED;
        }
    }

    RUN_INFO Add(CParam*, int) override { return RUN_METHOD_ERR; }  // a leaf has no children

    int ShowParam(QPainter* painter, QRect& rect, int flags, const char*) override {
        if (!(flags & 1)) LeaveEdit();
        int pos, len;
        const QString text = Text(pos, len);
        DrawCursorText(painter, rect, flags, text, pos, len);
        return 0;
    }

    QString GetParamStr() override {
        const bool active = m_data.IsActive();
        m_data.SetActive(false);
        int pos, len;
        const QString text = Text(pos, len);
        m_data.SetActive(active);
        return text;
    }

    CData* GetData() override { return &m_data; }
    virtual RUN_INFO Remove() { return RUN_METHOD_ERR; }
    virtual int GetNumber() { return 0; }

    RUN_INFO MoveCur(int step) { return m_data.MoveCur(step); }

protected:
    // The holder is built from holderArgs, bound to the setting, and its
    // cursor put on the top digit of the setting's value.
    template <class... HolderArgs>
    CParamNumeric(CH_Num ch, const _MenuTEXT* text, T& setting, MenuTypes type, HolderArgs... holderArgs)
        : CParam(ch, text), m_data(holderArgs...) {
        m_cell = 0;  // the directory sets the cell when it adds the item
        SetMenuType(type);
        m_data.SetHand(&setting);
        m_data.MoveCur2MaxBit(setting);
    }

    T& Setting() {
        if constexpr (std::is_integral_v<T>)
            return *m_data.GetInt();
        else
            return *m_data.GetDouble();
    }
    QString Text(int& pos, int& len) { return m_data.tostr(Setting(), pos, len, Separator()); }

    // Without focus the item is not being edited and the cursor is back on
    // the top digit.
    void LeaveEdit() {
        m_data.SetActive(false);
        m_data.MoveCur2MaxBit(Setting());
    }

    // The value-field form: caption, then the text with its cursor, after an
    // optional prefix that the cursor index skips.
    int ShowInField(MyLineEdit* field, int focused, const char* caption, const QString& prefix) {
        if (!focused) LeaveEdit();
        field->setname(QString::fromUtf8(caption));
        int pos, len;
        const QString text = prefix + Text(pos, len);
        field->setText(text, pos + prefix.length(), len);
        return 0;
    }

    // The value clamped into the window, stored, and the cursor put on its
    // top digit; the clamp's result.
    RUN_INFO Store(T value) {
        const RUN_INFO r = CheckRange(value);
        Setting() = value;
        m_data.MoveCur2MaxBit(value);
        return r;
    }

    // A double as the setting's kind: an int is truncated toward zero,
    // clamped as a double first so no conversion overflows.
    static T ToSetting(double v) {
        if constexpr (std::is_integral_v<T>) {
            v = std::trunc(v);
            if (v > double(INT_MAX)) return INT_MAX;
            if (v < double(INT_MIN)) return INT_MIN;
            return T(v);
        } else {
            return v;
        }
    }

    Data m_data;

private:
    template <class U>
    RUN_INFO Read(U& value) {
        if constexpr (!std::is_same_v<U, T>) {
            return RUN_TYPE_ERR;
        } else {
            value = Setting();
            return RUN_OK;
        }
    }

    template <class U>
    RUN_INFO Clamp(U& value) {
        if constexpr (!std::is_same_v<U, T>) {
            return RUN_TYPE_ERR;
        } else {
            T min, max;
            m_data.Get(min, max);
            if (value > max) {
                value = max;
                return RUN_OUT_OF_RANGE;
            }
            // Below the minimum, or not a number at all.
            if (value < min || std::isnan(double(value))) {
                value = min;
                return RUN_OUT_OF_RANGE;
            }
            return RUN_OK;
        }
    }
};

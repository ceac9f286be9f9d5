#pragma once
#include "Param/menu/KBD_KEY.h"
#include "Param/menu/RunInfo.h"
#include "Param/texts/UnitStruct.h"

#include <QString>
#include <string>

// A value holder: points at the setting it edits (it owns no value) and adds
// what editing needs: limits, resolution, a digit cursor for the knob, the
// text form with unit, the range text and the keys the input dialog takes.
// The cursor is a power of the radix: 0 the units digit, -1 the tenths.
class CData {
public:
    static constexpr int KeyCount = 12;
    static constexpr int NoKey = 255;

    CData();
    virtual ~CData();
    virtual void Set(double min, double max, double resolution, int digits);
    virtual void Set(int min, int max, int unused1, int unused2);
    // The form callers use to change limits only: Set(min, max, -1, -1).
    void Set(double min, double max, int resolution, int digits) { Set(min, max, double(resolution), digits); }
    virtual void Get(double& min, double& max);
    virtual void Get(int& min, int& max);
    virtual RUN_INFO MoveCur(int step) = 0;
    virtual void MoveCurAt(int pos);
    virtual RUN_INFO Addvaule(double& value, int step);
    virtual RUN_INFO Addvaule(int& value, int step);
    virtual int CurMaxBit(double value);
    virtual int CurMaxBit(int value);
    virtual bool IsCur2left();
    virtual bool IsCur2right();
    virtual int CurLeft();
    virtual int CurRight();
    virtual void MoveCur2MaxBit(double value);
    virtual void MoveCur2MaxBit(int value);
    virtual QString tostr(char sep) = 0;
    virtual QString tostr(double value, int& pos, char sep);
    virtual QString tostr(int value, int& pos, char sep);
    virtual QString GetRangeStr();

    void SetActive(bool on) { m_active = on; }
    void AlterActive() { m_active = !m_active; }
    bool IsActive() const { return m_active; }
    void SetHand(int* value) { m_value = value; }
    void SetHand(double* value) { m_value = value; }
    bool KeyFilter(KBD_KEY key) const;
    int SetKFilter(KBD_KEY first, KBD_KEY last);
    int ClearKFilter(KBD_KEY first, KBD_KEY last);

    int Cur() const { return m_cur; }
    int Digits() const { return m_digits; }
    int Radix() const { return m_radix; }
    UintType Uint() const { return m_unit; }

    // Unit tables and number texts.
    static bool GetUintStruct(UnitStruct const** table, int& rows, UintType type);
    static int GetUint(UnitStruct const* table, int rows, double value, UintType type);
    static QString DoubleToStr(double value, int digits, double resolution, UintType type, char sep,
                               double* shown = nullptr);
    static int MaxBit(double value);

protected:
    // The range text "min~max": the minimum with the cursor on the lowest
    // digit, the maximum with it on its top digit; text(v) is the text form.
    template <class T, class TextOf>
    QString RangeText(T min, T max, TextOf text) {
        MoveCurAt(CurLeft());
        const QString low = text(min);
        MoveCur2MaxBit(max);
        return low + "~" + text(max);
    }

    bool m_active = false;
    void* m_value = nullptr;
    int m_cur = 0;
    int m_curLeft = 0;   // lowest cursor position: the digit of the resolution
    int m_curRight = 0;  // highest: the top digit of the maximum
    int m_digits = 0;
    int m_radix = 0;
    UintType m_unit = UINT_NONE;
    int m_keys[KeyCount];
};

// 10^n as the nearest double.
double Pow10(int n);
// The value as printf's "%0*.*f" prints it: decimals fraction digits,
// zero-padded on the left to width characters (0: no padding).
std::string FixedPoint(double value, int decimals, int width = 0);
// Decimal exponent of |value|: 10^e <= |value| < 10^(e+1); 0 for 0 and for
// values that are not finite.
int DecimalExponent(double value);

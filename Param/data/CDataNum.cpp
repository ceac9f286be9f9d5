/*
 * Keeps an int setting with a digit cursor, in decimal or as a row of bits. Cursor positions are
 * exponents of m_radix, which CurMaxBit finds by repeated division. Addvaule steps the value at
 * the cursor, and tostr prints it through sprintfint, with a sign and unit only in decimal. Unlike
 * decimal text, which grows with the value, other radices are padded to m_digits.
 */
#include "Param/data/CDataNum.h"

#include "Param/items/CParam.h"

#include <QDebug>
#include <cstdlib>

CDataNum::CDataNum(UintType type, int min, int max, int radix, int lowestDigit) {
    // The radix comes first because CurMaxBit, used here and in Set, divides by it.
    m_radix = radix;
    m_unit = type;
    m_curLeft = CurMaxBit(lowestDigit);
    Set(min, max, 0, 0);
    // Admits the digit keys from 0 to radix - 1: up to 9 for radix 10, and only 0 and 1 for radix
    // 2.
    SetKFilter(KEY_0, KBD_KEY(KEY_0 - 1 + radix));
    m_cur = m_curRight;
}

void CDataNum::Set(int min, int max, int, int) {
    m_min = min;
    m_max = max;
    // The maximum alone fixes the digit count: 255 in radix 2 has its highest digit at position 7
    // and so takes 8 digits.
    m_digits = CurMaxBit(max) + 1;
    m_curRight = CurMaxBit(max);
}

void CDataNum::Get(int& min, int& max) {
    min = m_min;
    max = m_max;
}

RUN_INFO CDataNum::MoveCur(int step) {
    if (!m_active) return RUN_NOT_HANDLED;
    MoveCurAt(m_cur + step);
    return RUN_OK;
}

long long CDataNum::POWINT(int a, int n) {
    long long p = 1;
    for (int i = 0; i < n && i < 64; ++i) p *= a;
    return n > 0 ? p : 1;
}

RUN_INFO CDataNum::Addvaule(int& value, int step) {
    if (!m_active) return RUN_NOT_HANDLED;
    // The sum is formed in long long, so a value near the int limits is compared with the range
    // before it is narrowed.
    const long long v = (long long)value + (long long)step * POWINT(m_radix, m_cur);
    if (v < m_min || v > m_max) return RUN_OK;  // a step off the range is refused
    value = int(v);
    // Stepping 120 down at the hundreds gives 20 and moves the cursor to the tens. Other radices
    // show every position, so there the cursor stays on its digit.
    if (step < 0 && m_radix == 10 && CurMaxBit(value) < m_cur) --m_cur;
    return RUN_OK;
}

int CDataNum::CurMaxBit(int value) {
    // A radix of 1 would loop forever below and 0 would divide by zero.
    if (m_radix < 2) {
        qDebug() << "scale seting is erro!";
        return 0;
    }
    long long a = std::llabs((long long)value);
    int n = 0;
    while (a >= m_radix) {
        a /= m_radix;
        ++n;
    }
    return n;
}

void CDataNum::MoveCur2MaxBit(int value) { m_cur = m_radix == 10 ? CurMaxBit(value) : m_curRight; }

int CDataNum::sprintfint(char* buf, int value, int radix, int width) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (radix < 2 || radix > 16) radix = 10;
    if (width > 64) width = 64;
    // Widening before llabs keeps the most negative int representable. The sign is lost here;
    // tostr adds it for decimal.
    unsigned long long a = (unsigned long long)std::llabs((long long)value);
    char rev[65];
    int n = 0;
    // The loop body runs at least once, so 0 yields one digit.
    do {
        rev[n++] = kDigits[a % radix];
        a /= radix;
    } while (a > 0 && n < 64);
    while (n < width) rev[n++] = '0';
    for (int i = 0; i < n; ++i) buf[i] = rev[n - 1 - i];
    buf[n] = 0;
    return n;
}

QString CDataNum::tostr(int value, int& pos, int& len, char sep) {
    pos = len = 0;
    const UnitStruct* table;
    int rows;
    const bool decimal = m_radix == 10;
    if (decimal && !GetUintStruct(&table, rows, m_unit)) return QString();
    int top = CurMaxBit(value);
    const int cur = m_active ? m_cur : top;
    const int low = std::max(cur, m_curLeft);
    top = std::max(top, low);
    char digits[66];
    const int n = sprintfint(digits, value, m_radix, decimal ? top + 1 : m_digits);
    const int groupSize = decimal ? 3 : 4;
    // Decimal text starts at position top: 5 with the cursor at 2 prints as 005 and marks index 0.
    // Other radices count back from the end, so position 7 of 8 digits is index 0.
    const int cursorDigit = decimal ? top - cur : n - cur - 1;
    QString text;
    if (decimal && value < 0) text += '-';
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % groupSize == 0 && sep != 0) text += QChar(sep);
        if (i == cursorDigit) pos = text.length();
        text += QChar(digits[i]);
    }
    len = m_active ? 1 : 0;
    if (!decimal) return text;
    return text + ' ' + QString::fromUtf8(table[0].unit);
}

QString CDataNum::tostr(char sep) {
    int pos, len;
    if (!GetInt()) return QString();
    return tostr(*GetInt(), pos, len, sep);
}

QString CDataNum::GetRangeStr() {
    return RangeText(m_min, m_max, [this](int v) {
        int pos, len;
        return tostr(v, pos, len, CParam::Separator());
    });
}

int* CDataNum::GetInt() { return static_cast<int*>(m_value); }
// Kept as part of the class's interface; nothing in the program calls it.
void CDataNum::SetInt(int value) { *GetInt() = value; }

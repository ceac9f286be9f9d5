/*
 * Supplies what value holders share: cursor limits, the key filter, unit tables and the number
 * text with its unit. DoubleToStr finds the table with GetUintStruct, picks a row with GetUint,
 * scales the value and then chooses the decimals. The typed virtuals here are neutral defaults, so
 * a holder overrides just those for its own number type.
 */
#include "Param/data/CData.h"

#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

double Pow10(int n) { return std::pow(10.0, n); }

std::string FixedPoint(double value, int decimals, int width) {
    // A huge double has over 300 digits before the point; snprintf cuts whatever exceeds the
    // buffer.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%0*.*f", width, decimals, value);
    return buf;
}

int DecimalExponent(double value) {
    const double a = std::fabs(value);
    if (a == 0.0 || !std::isfinite(a)) return 0;
    // log10 gives the exponent up to one step; the comparisons settle the
    // exact powers of ten, so 1e-6 gives -6 and 999 gives 2.
    int e = int(std::floor(std::log10(a)));
    if (a < Pow10(e))
        --e;
    else if (a >= Pow10(e + 1))
        ++e;
    return e;
}

CData::CData() {
    // Accepts KEY_0 through KEY_SIGN at first; leftover slots hold NoKey.
    for (int j = 0; j < KeyCount; ++j) m_keys[j] = KEY_0 + j <= KEY_SIGN ? KEY_0 + j : NoKey;
}

CData::~CData() = default;

void CData::Set(double, double, double, int) {}
void CData::Set(int, int, int, int) {}
// Leaves the outputs unset, so call the overload that matches the holder's number type.
void CData::Get(double&, double&) {}
void CData::Get(int&, int&) {}

void CData::MoveCurAt(int pos) {
    if (pos > m_curRight) pos = m_curRight;
    // Tested last, so the left limit wins if the two limits ever cross.
    if (pos < m_curLeft) pos = m_curLeft;
    m_cur = pos;
}

RUN_INFO CData::Addvaule(double&, int) { return RUN_OK; }
RUN_INFO CData::Addvaule(int&, int) { return RUN_OK; }
int CData::CurMaxBit(double) { return 0; }
int CData::CurMaxBit(int) { return 0; }
// Kept as part of the class's interface; nothing in the program calls the two
// edge tests or CurRight.
bool CData::IsCur2left() { return m_cur <= m_curLeft; }
bool CData::IsCur2right() { return m_cur >= m_curRight; }
int CData::CurLeft() { return m_curLeft; }
int CData::CurRight() { return m_curRight; }
void CData::MoveCur2MaxBit(double) {}
void CData::MoveCur2MaxBit(int) {}
QString CData::tostr(double, int&, char) { return QString(); }
QString CData::tostr(int, int&, char) { return QString(); }
QString CData::GetRangeStr() { return QString(); }

bool CData::KeyFilter(KBD_KEY key) const {
    for (int k : m_keys)
        if (k == key) return true;
    return false;
}

int CData::SetKFilter(KBD_KEY first, KBD_KEY last) {
    // NoKey as last means a single key. A range longer than KeyCount is cut at the end of the
    // array.
    const int end = last == NoKey ? first : last;
    for (int j = 0; j < KeyCount; ++j) m_keys[j] = first + j <= end ? first + j : NoKey;
    return 0;
}

int CData::ClearKFilter(KBD_KEY first, KBD_KEY last) {
    const int end = last == NoKey ? first : last;
    for (int& k : m_keys)
        if (k >= first && k <= end) k = NoKey;
    return 0;
}

bool CData::GetUintStruct(UnitStruct const** table, int& rows, UintType type) {
    struct Entry {
        const UnitStruct* table;
        int rows;
    };
    // Indexed by the UintType value, so the entry order must match the enum and each row count
    // must fit its table.
    static const Entry kTables[] = {
        {FrequencyUint, 5},  {FrequencyUintInt, 3}, {PeriodUint, 5},     {VoltageUint, 2},
        {VoltageAmpUint, 5}, {VoltageAmpUint, 5},   {VoltageAmpUint, 5}, {RatioUint, 5},
        {AngleUint, 5},      {NumUint, 4},          {NumFrequencyUint, 3}, {OhmUint, 5},
    };
    const int count = int(sizeof kTables / sizeof kTables[0]);
    if (type < 0 || type >= count) return false;
    *table = kTables[type].table;
    rows = kTables[type].rows;
    return true;
}

int CData::GetUint(UnitStruct const* table, int rows, double value, UintType type) {
    if (rows <= 0) return 0;
    // Starts at the last row, so the scales of a type must rise with the index for the largest
    // fitting unit to win. With scales 0.001, 1 and 1000, a value of 50 skips 1000 and takes 1.
    int i = rows - 1;
    const double a = std::fabs(value);
    while (table[i].type != type && i > 1) --i;
    // Scan down the run of rows of the type for the first scale not above |value|.
    while (i > 0) {
        if (table[i].scale <= a && table[i].type == type) break;
        // The first row of the run is the floor: zero, or a value below its scale, is shown in
        // that unit.
        if (table[i - 1].type != type) break;
        --i;
    }
    return i;
}

int CData::MaxBit(double value) { return DecimalExponent(value); }

namespace {

// Inserts sep after every third fraction digit, counted from the point.
std::string GroupFraction(const std::string& text, char sep) {
    const size_t point = text.find('.');
    if (point == std::string::npos) return text;
    std::string out = text.substr(0, point + 1);
    for (size_t i = point + 1, n = 0; i < text.size(); ++i, ++n) {
        // Skipping n = 0 avoids a separator right after the point: with a space, 0.1234567 becomes
        // 0.123 456 7.
        if (n > 0 && n % 3 == 0) out += sep;
        out += text[i];
    }
    return out;
}

}  // namespace

QString CData::DoubleToStr(double value, int digits, double resolution, UintType type, char sep,
                           double* shown) {
    const UnitStruct* table;
    int rows;
    // An unknown type or a value that is not finite gives an empty string and leaves shown
    // unwritten.
    if (!GetUintStruct(&table, rows, type) || !std::isfinite(value)) return QString();
    const UnitStruct& row = table[GetUint(table, rows, value, type)];
    const double x = value / row.scale;
    const double r = resolution / row.scale;
    // Larger figures get fewer decimals: with digits 6, 123.4 gets 3, 12.34 gets 4 and 1.234 gets
    // 5.
    int d = x >= 100 ? digits - 3 : x >= 10 ? digits - 2 : digits - 1;
    const int m = MaxBit(r);
    std::string number;
    double figure;
    if (d <= 0) {
        // Clamped as a double first, so a huge figure cannot overflow the int.
        const double t = std::trunc(x);
        const long long whole = t > 9e18 ? 9000000000000000000LL : t < -9e18 ? -9000000000000000000LL : (long long)t;
        number = std::to_string(whole);
        figure = double(whole);
    } else {
        // Decimals finer than the resolution are dropped: a resolution of 0.01 in the shown unit
        // gives m = -2, so 4 decimals become 2.
        if (m < 0 && -m < d) d = -m;
        number = FixedPoint(x, d);
        // Read back before grouping, because strtod would stop at a separator.
        figure = std::strtod(number.c_str(), nullptr);
        if (d > 3 && sep != 0) number = GroupFraction(number, sep);
    }
    // Hands back the number as displayed, in the unscaled unit: 1.23456 printed with 2 decimals
    // returns 1.23 times the scale.
    if (shown) *shown = figure * row.scale;
    return QString::fromStdString(number) + ' ' + QString::fromUtf8(row.unit);
}

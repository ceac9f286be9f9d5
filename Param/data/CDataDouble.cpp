/*
 * Keeps a double setting together with a digit cursor and turns both into text. Positions are
 * exponents of ten: m_curLeft belongs to the resolution, m_curRight to the maximum, and MoveCur
 * holds m_cur between them or one below m_curLeft, where it stands on the unit. Addvaule steps the
 * value at that position, and tostr prints it and reports which characters to highlight. Since the
 * cursor limits derive from the resolution and the maximum, Set recomputes them along with the
 * limits.
 */
#include "Param/data/CDataDouble.h"

#include "Param/items/CParam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int64_t Si64Power10[19] = {
    1LL,
    10LL,
    100LL,
    1000LL,
    10000LL,
    100000LL,
    1000000LL,
    10000000LL,
    100000000LL,
    1000000000LL,
    10000000000LL,
    100000000000LL,
    1000000000000LL,
    10000000000000LL,
    100000000000000LL,
    1000000000000000LL,
    10000000000000000LL,
    100000000000000000LL,
    1000000000000000000LL,
};

struct Ch {
    char c;
    bool cursor;
};

// Appends chars [begin, end) of w to out, a separator before every group of
// three counted from the right end (fromRight) or from the left.
void Group(const std::vector<Ch>& w, size_t begin, size_t end, bool fromRight, char sep, std::vector<Ch>& out) {
    const size_t n = end - begin;
    for (size_t k = 0; k < n; ++k) {
        const bool boundary = fromRight ? (n - k) % 3 == 0 : k % 3 == 0;
        if (k > 0 && boundary && sep != 0) out.push_back({sep, false});
        out.push_back(w[begin + k]);
    }
}

}  // namespace

CDataDouble::CDataDouble(UintType type, int digits, double min, double max, double resolution, bool keepSign) {
    m_radix = 10;
    m_unit = type;
    m_digits = digits;
    m_min = min;
    m_max = max;
    m_resolution = resolution;
    // CurMaxBit compares with m_resolution and falls back on m_curLeft, so the resolution is
    // stored first and m_curLeft is set before m_curRight.
    m_curLeft = CurMaxBit(resolution);
    m_curRight = CurMaxBit(max);
    m_cur = 0;
    if (!keepSign && min > 0) ClearKFilter(KEY_SIGN, KBD_KEY(NoKey));
}

void CDataDouble::Set(double min, double max, double resolution, int digits) {
    m_min = VerifyPrecision(min);
    m_max = VerifyPrecision(max);
    // A resolution or digit count of 0 or less keeps the present one.
    if (resolution > 0) {
        m_resolution = resolution;
        m_curLeft = CurMaxBit(resolution);
    }
    if (digits > 0) m_digits = digits;
    m_curRight = CurMaxBit(m_max);
}

void CDataDouble::Get(double& min, double& max) {
    min = m_min;
    max = m_max;
}

RUN_INFO CDataDouble::MoveCur(int step) {
    if (!m_active) return RUN_NOT_HANDLED;
    // One below the resolution's digit is the unit position.
    int cur = m_cur + step;
    if (cur > m_curRight) cur = m_curRight;
    if (cur < m_curLeft - 1) cur = m_curLeft - 1;
    m_cur = cur;
    return RUN_OK;
}

RUN_INFO CDataDouble::Addvaule(double& value, int step) {
    if (!m_active) return RUN_NOT_HANDLED;
    // On the unit a step multiplies, so one step up turns 5 into 50; on a digit it adds, so with
    // the cursor at 1 the same step gives 15.
    double v = m_cur < m_curLeft ? value * Pow10(step) : value + step * Pow10(m_cur);
    // An overshoot of up to one resolution snaps to the limit. With a maximum of 10 and a
    // resolution of 0.1, 10.05 becomes 10, while stepping 9.5 by 1 gives 10.5 and leaves the value
    // at 9.5.
    const double r = Pow10(m_curLeft);
    if (v >= m_min && v <= m_max) {
    } else if (v > m_min - r && v < m_min) {
        v = m_min;
    } else if (v > m_max && v <= m_max + r) {
        v = m_max;
    } else {
        return RUN_OK;  // a coarser step off the range is refused
    }
    value = VerifyPrecision(v);
    // Stepping 120 down at the hundreds gives 20, so the cursor drops to the tens instead of
    // staying on a leading zero. It stays if the minimum itself reaches up to the cursor's digit.
    if (step < 0 && m_cur > CurMaxBit(value) && m_cur > CurMaxBit(m_min)) --m_cur;
    return RUN_OK;
}

int CDataDouble::CurMaxBit(double value) {
    if (m_resolution == 0) return 0;
    const double a = std::fabs(value);
    // Zero, values below the resolution and non-finite values have no usable highest digit and
    // count as the resolution's digit.
    if (!std::isfinite(a) || a < m_resolution) return m_curLeft;
    return DecimalExponent(a);
}

void CDataDouble::MoveCur2MaxBit(double value) { m_cur = CurMaxBit(value); }

int64_t CDataDouble::GetSi64Power10(int n) {
    // The sign of n is dropped, so callers choose between multiplying and dividing. Exponents past
    // 18 are capped there, because 10^19 does not fit in an int64_t.
    n = std::abs(n);
    return Si64Power10[std::min(n, 18)];
}

double CDataDouble::roundingBit(double value, int n) {
    if (value == 0) return 0;
    // For n = -1, 1.25 becomes 12.5, then 13 after adding 0.5 and truncating, then 1.3. For n = 2,
    // 1250 becomes 1300. Negative values subtract the half, since trunc cuts towards zero.
    const double p = double(GetSi64Power10(n));
    if (n < 0) return value > 0 ? std::trunc(p * value + 0.5) / p : std::trunc(p * value - 0.5) / p;
    return value > 0 ? std::trunc((value + p / 2) / p) * p : std::trunc((value - p / 2) / p) * p;
}

double CDataDouble::VerifyPrecision(double value) {
    if (!std::isfinite(value)) return value;
    if (std::fabs(value) < Pow10(m_curLeft)) return 0.0;
    // Printing and parsing again yields the double nearest to the decimal text, so repeated steps
    // do not pile up binary error: 0.1 + 0.2 comes back as 0.3.
    return std::strtod(FixedPoint(value, std::abs(m_curLeft)).c_str(), nullptr);
}

QString CDataDouble::tostr(double value, int& pos, int& len, char sep) {
    pos = len = 0;
    const UnitStruct* table;
    int rows;
    if (!GetUintStruct(&table, rows, m_unit) || !std::isfinite(value)) return QString();
    const double v = roundingBit(value, m_curLeft);
    const bool onUnit = m_active && m_cur < m_curLeft;
    int top = CurMaxBit(v);
    const int cur = m_active ? m_cur : top;
    const int low = std::max(cur, m_curLeft);
    // A cursor above the value's highest digit raises top, which makes room for leading zeros up
    // to the cursor.
    top = std::max(top, low);
    // The unit follows the highest digit shown, the value's or the cursor's.
    const UnitStruct& row = table[GetUint(table, rows, Pow10(top), m_unit)];
    const double x = v / row.scale;
    const int ue = CurMaxBit(row.scale);
    if (top < ue) top = ue;
    // With a unit scale of 1000 and a resolution of 1, 1500 is printed with 3 decimals as 1.500,
    // so the last digit shown is still the resolution's.
    const int decimals = std::max(0, ue - m_curLeft);
    const std::string printed = FixedPoint(std::fabs(x), decimals, (top - m_curLeft) + 1 + (decimals > 0 ? 1 : 0));

    std::vector<size_t> digitAt;  // char index of each digit
    for (size_t i = 0; i < printed.size(); ++i)
        if (printed[i] >= '0' && printed[i] <= '9') digitAt.push_back(i);
    const int ndig = int(digitAt.size());
    if (ndig == 0) return QString();
    // A rounding carry may add a leading digit; the cursor keeps its digit.
    const int carry = std::max(0, ndig - ((top - m_curLeft) + 1));
    const int cursorDigit = std::min(ndig - 1, top - low + carry);

    // Window of at most m_digits digits, ending on the cursor when needed.
    const int limit = m_digits > 0 ? m_digits : ndig;
    // With 7 digits, a limit of 4 and the cursor on digit index 5, the window starts at 2 and
    // shows digits 2 to 5.
    int start = 0;
    if (!onUnit && ndig > limit && cursorDigit + 1 > limit) start = cursorDigit - limit + 1;
    const int end = std::min(ndig, start + limit);  // digit index past the window

    // Copying by character index takes the decimal point along only when it lies between two kept
    // digits.
    std::vector<Ch> w;
    for (size_t i = digitAt[start]; i <= digitAt[end - 1]; ++i)
        w.push_back({printed[i], i == digitAt[cursorDigit]});
    std::vector<Ch> grouped;
    size_t point = w.size();
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i].c == '.') point = i;
    if (point < w.size()) {
        Group(w, 0, point, true, sep, grouped);
        grouped.push_back(w[point]);
        Group(w, point + 1, w.size(), false, sep, grouped);
    } else {
        Group(w, 0, w.size(), true, sep, grouped);
    }

    QString text;
    // The sign is taken after rounding, so a value that rounds to zero shows no minus.
    if (x < 0) text += '-';
    for (const Ch& c : grouped) {
        // Group marks its separators as non-cursor, so pos counts them but lands on the digit
        // itself.
        if (c.cursor) pos = text.length();
        text += QChar(c.c);
    }
    text += ' ';
    const QString unit = QString::fromUtf8(row.unit);
    if (onUnit) {
        pos = text.length();
        len = unit.length();
    } else {
        len = m_active ? 1 : 0;
        if (!m_active) pos = 0;
    }
    return text + unit;
}

QString CDataDouble::tostr(double value, char sep) {
    int pos, len;
    return tostr(value, pos, len, sep);
}

QString CDataDouble::tostr(char sep) {
    if (!GetDouble()) return QString();
    return tostr(*GetDouble(), sep);
}

QString CDataDouble::GetRangeStr() {
    return RangeText(m_min, m_max, [this](double v) { return tostr(v, CParam::Separator()); });
}

double* CDataDouble::GetDouble() { return static_cast<double*>(m_value); }
// Writes straight through the pointer, so m_value must be set beforehand.
void CDataDouble::SetDouble(double value) { *GetDouble() = value; }

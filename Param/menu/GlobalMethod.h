#pragma once
#include <QString>

#include <algorithm>
#include <cstddef>
#include <type_traits>

// Small shared functions.
namespace GlobalMethod {

// Copies the low byte of each UTF-16 unit (QChar::cell) and a NUL, stopping
// at the end of the buffer: at most N - 1 units are copied and the text is
// always terminated. Returns the number of units copied.
template <std::size_t N>
int QstrCpyToStr(char (&buffer)[N], const QString& text) {
    static_assert(N > 0, "no room for the terminator");
    const int n = text.size() < static_cast<int>(N) - 1 ? text.size() : static_cast<int>(N) - 1;
    for (int i = 0; i < n; ++i) buffer[i] = static_cast<char>(text.at(i).cell());
    buffer[n] = '\0';
    return n;
}

// Copies at most n bytes of the text's UTF-8 form, as strncpy does: a NUL
// follows only when fewer than n bytes were copied, and a multi-byte character
// may be cut at the limit. Returns the number of bytes copied.
int QstrCpyToStr(char* buffer, int n, const QString& text);

// Greatest common divisor; 1 when either argument is below 1.
int gcd(int a, int b);

// The larger of two values.
template <typename T>
T Max(T a, T b) {
    return a > b ? a : b;
}

// The smaller of two values; the second one when they are equal.
template <typename T>
T Min(T a, T b) {
    return a < b ? a : b;
}

// The largest of the first count values (count at least 1).
template <typename T>
T Max(const T* values, int count) {
    T m = values[0];
    for (int i = 1; i < count; ++i)
        if (values[i] > m) m = values[i];
    return m;
}

// The smallest of the first count values (count at least 1).
template <typename T>
T Min(const T* values, int count) {
    T m = values[0];
    for (int i = 1; i < count; ++i)
        if (values[i] < m) m = values[i];
    return m;
}

// The smallest and largest of the first count values in one pass (count at
// least 1): what Min and Max give.
template <typename T>
void MinMax(const T* values, int count, T& lo, T& hi) {
    constexpr int kLanes = 16;
    T low[kLanes], high[kLanes];
    for (int j = 0; j < kLanes; ++j) low[j] = high[j] = values[0];
    const int whole = count / kLanes * kLanes;
    // Fixed-length inner loops: the compiler turns them into vector code.
    for (int i = 0; i < whole; i += kLanes)
        for (int j = 0; j < kLanes; ++j) {
            low[j] = values[i + j] < low[j] ? values[i + j] : low[j];
            high[j] = values[i + j] > high[j] ? values[i + j] : high[j];
        }
    for (int i = whole; i < count; ++i) {
        low[0] = values[i] < low[0] ? values[i] : low[0];
        high[0] = values[i] > high[0] ? values[i] : high[0];
    }
    lo = Min<T>(low, kLanes);
    hi = Max<T>(high, kLanes);
}

namespace detail {

// Applies one[](v) to every value, in blocks of a fixed length that the
// compiler turns into vector code; dst may be src.
template <typename T, typename F>
void MapBlocks(T* dst, const T* src, int count, F one) {
    constexpr int kBlock = 16;
    // Counted from the number of whole blocks: an index that could step
    // past count would let the compiler assume a wrap.
    const int whole = count / kBlock * kBlock;
    for (int i = 0; i < whole; i += kBlock) {
        T out[kBlock];
        for (int j = 0; j < kBlock; ++j) out[j] = one(src[i + j]);
        for (int j = 0; j < kBlock; ++j) dst[i + j] = out[j];
    }
    for (int i = whole; i < count; ++i) dst[i] = one(src[i]);
}

}  // namespace detail

// Maps src (range srcMin..srcMax) onto lo..hi into dst, for short and float.
// A flat source becomes the middle of lo..hi. When both ranges are centred
// on zero, zero stays at zero (v * hi / srcMax). For short the product of the
// general form is truncated before the middle is added.
// The middles are truncated, so a narrow source (0 and -1) would overshoot
// by half the range: results are kept within lo..hi.
template <typename T>
void SNormalize(T* dst, const T* src, int count, T lo, T hi, T srcMin, T srcMax) {
    static_assert(std::is_same<T, short>::value || std::is_same<T, float>::value, "short or float tables");
    const T dstMid = T((double(hi) + double(lo)) / 2);
    const T srcMid = T((double(srcMax) + double(srcMin)) / 2);
    if (srcMax == srcMin) {
        for (int i = 0; i < count; ++i) dst[i] = dstMid;
        return;
    }
    const T bottom = lo < hi ? lo : hi, top = lo < hi ? hi : lo;
    auto keep = [bottom, top](T v) { return v < bottom ? bottom : v > top ? top : v; };
    const int dm = int(dstMid), sm = int(srcMid);
    // A source whose top is 0 cannot be scaled by its top: the general form.
    if (dm >= -1 && dm <= 1 && sm >= -1 && sm <= 1 && srcMax != 0) {
        if constexpr (std::is_same<T, short>::value) {
            // The integer quotient, in double: |v * hi| < 2^31, so the
            // rounded quotient never reaches the next whole number, and
            // truncating it gives what integer division gives.
            const double h = hi, m = srcMax;
            const int b = bottom, t = top;
            detail::MapBlocks(dst, src, count, [h, m, b, t](short s) {
                const int v = int(double(s) * h / m);
                return short(std::min(std::max(v, b), t));
            });
        } else {
            // in double, so a table already at full scale comes back unchanged
            for (int i = 0; i < count; ++i) dst[i] = keep(T(double(src[i]) * hi / srcMax));
        }
        return;
    }
    const float k = float((double(hi) - double(lo)) / (double(srcMax) - double(srcMin)));
    if constexpr (std::is_same<T, short>::value) {
        const int mid = dstMid, from = srcMid, b = bottom, t = top;
        // min and max rather than chained conditions: the same values, in
        // code without branches that the compiler schedules far better.
        detail::MapBlocks(dst, src, count, [k, mid, from, b, t](short s) {
            const float f = std::min(std::max(float(int(s) - from) * k, -65536.0f), 65536.0f);
            return short(std::min(std::max(int(f) + mid, b), t));
        });
    } else {
        for (int i = 0; i < count; ++i) dst[i] = keep(T((src[i] - srcMid) * k + dstMid));
    }
}

// In place, from the given source range.
template <typename T>
void NormalizeMultiple(T* values, int count, T lo, T hi, T srcMin, T srcMax) {
    SNormalize<T>(values, values, count, lo, hi, srcMin, srcMax);
}

// In place, from the array's own range.
template <typename T>
void Normalize(T* values, int count, T lo, T hi) {
    T low, high;
    MinMax<T>(values, count, low, high);
    SNormalize<T>(values, values, count, lo, hi, low, high);
}

}  // namespace GlobalMethod

#pragma once
#include <QString>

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
            for (int i = 0; i < count; ++i) {
                const int v = int(src[i]) * int(hi) / int(srcMax);
                dst[i] = v < bottom ? bottom : v > top ? top : T(v);
            }
        } else {
            // in double, so a table already at full scale comes back unchanged
            for (int i = 0; i < count; ++i) dst[i] = keep(T(double(src[i]) * hi / srcMax));
        }
        return;
    }
    const float k = float((double(hi) - double(lo)) / (double(srcMax) - double(srcMin)));
    if constexpr (std::is_same<T, short>::value) {
        for (int i = 0; i < count; ++i) {
            const float f = (src[i] - srcMid) * k;
            const int v = (f >= 65536.0f ? 65536 : f <= -65536.0f ? -65536 : int(f)) + dstMid;
            dst[i] = v < bottom ? bottom : v > top ? top : T(v);
        }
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
    SNormalize<T>(values, values, count, lo, hi, Min<T>(values, count), Max<T>(values, count));
}

}  // namespace GlobalMethod

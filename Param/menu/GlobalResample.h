#pragma once
#include <cmath>
#include <cstdint>

// The resamplers of the arbitrary-wave reader.
namespace GlobalMethod {

// Linear interpolation of a whole wave of n samples onto m points.
template <typename T>
void SampleLine(T* dst, int m, T* src, int n) {
    if (m < 1 || n < 1) return;
    const double step = m > 1 ? double(n - 1) / double(m - 1) : 0.0;
    for (int i = 0; i < m; ++i) {
        const double x = step * i;
        int a = int(x);
        int b = int(std::ceil(x));
        // Rounding may put the last point a hair past the end.
        if (a > n - 1) a = n - 1;
        if (b > n - 1) b = n - 1;
        const float frac = float(x - a);
        dst[i] = T(int(float(src[a]) + float(src[b] - src[a]) * frac));
    }
}

// Point picking over a wave of waveLen samples that arrives in frames of
// bufLen samples (a power of two): fills dst from cursor on while the
// wanted sample lies in the frame that starts at total and holds frame
// samples.
template <typename T>
void SampleMultiple(T* dst, int& cursor, int m, T* src, int total, int frame, int waveLen, int bufLen) {
    if (m < 2) return;
    const int64_t end = int64_t(total) + frame;
    while (cursor < m) {
        const int64_t h = int64_t(cursor) * (int64_t(waveLen) - 1) / (m - 1);
        if (h >= end) break;
        dst[cursor] = src[h & (int64_t(bufLen) - 1)];
        ++cursor;
    }
}

}  // namespace GlobalMethod

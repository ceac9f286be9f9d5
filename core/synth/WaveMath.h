#pragma once
#include <climits>
#include <cmath>

// Conversions the wave synthesis shares.
namespace WaveMath {

// Truncation toward zero that saturates at the int range; NaN gives 0, so a
// setting far outside its range never makes the conversion undefined.
inline int Trunc(double v) {
    if (!(v == v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}

// v mod n in 0..n-1 (n > 0), for table indexes of negative values too.
inline int Wrap(int v, int n) {
    const int r = v % n;
    return r < 0 ? r + n : r;
}

}  // namespace WaveMath

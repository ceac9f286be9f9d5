#pragma once
#include <QString>

#include <cstddef>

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

}  // namespace GlobalMethod

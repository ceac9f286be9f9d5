/*
 * Copies text into byte buffers as UTF-8 and finds common divisors by Euclid's method.
 */
#include "Param/menu/GlobalMethod.h"

#include <QByteArray>
#include <cstring>

namespace GlobalMethod {

int QstrCpyToStr(char* buffer, int n, const QString& text) {
    if (n <= 0) return 0;
    const QByteArray utf8 = text.toUtf8();
    const int copied = utf8.size() < n ? utf8.size() : n;
    std::memcpy(buffer, utf8.constData(), static_cast<std::size_t>(copied));
    if (copied < n) buffer[copied] = '\0';
    return copied;
}

int gcd(int a, int b) {
    if (a < 1 || b < 1) return 1;
    // For 48 and 18 the remainders are 12, 6 and 0, leaving 6.
    while (b != 0) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

}  // namespace GlobalMethod

/*
 * Turns typed text into bytes in the caller's buffer, by parsing number tokens or by taking
 * character codes.
 */
#include "Param/CKeyBoard.h"

void CKeyBoard::StrToData(QString text, unsigned char* buffer, int size, int* count, int base) {
    int n = 0;
    while (!text.isEmpty() && buffer && n < size) {
        const int space = text.indexOf(' ');
        const int length = space < 0 ? text.size() : space + 1;
        bool ok = false;
        // The token keeps its trailing space, which toInt ignores; a doubled space leaves a blank
        // token that fails and is skipped. In base 16, "1FF" is stored as 0xFF.
        const int value = text.left(length).toInt(&ok, base);
        text.remove(0, length);
        if (ok) buffer[n++] = static_cast<unsigned char>(value & 0xFF);
    }
    if (count) *count = n;
}

void CKeyBoard::StrToBin(const QString& text, unsigned char* buffer, int size, int* count, int type) {
    if (type == 0 || type == 1) {
        StrToData(text, buffer, size, count, type == 0 ? 10 : 16);
        return;
    }
    int n = 0;
    for (; buffer && n < size && n < text.size(); ++n) buffer[n] = static_cast<unsigned char>(text.at(n).unicode() & 0xFF);
    if (count) *count = n;
}

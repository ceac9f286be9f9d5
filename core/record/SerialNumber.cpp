/*
 * Keeps one serial number in a static buffer that stays NUL-terminated; Get returns the buffer
 * itself, so a later Set shows through an earlier pointer.
 */
#include "core/record/SerialNumber.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace SerialNumber {
namespace {
char gSN[SN_SIZE] = "0000000000";
}  // namespace

const char* Get() { return gSN; }

void Set(const char* sn) {
    std::memset(gSN, 0, sizeof gSN);
    if (sn) std::strncpy(gSN, sn, sizeof gSN - 1);
}

void Set(const QString& sn) {
    std::memset(gSN, 0, sizeof gSN);
    const QByteArray text = sn.toUtf8();
    // If byte 31 continues a UTF-8 character, the loop backs up to that character's start.
    int n = std::min<int>(text.size(), sizeof gSN - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(gSN, text.constData(), size_t(n));
}

}  // namespace SerialNumber

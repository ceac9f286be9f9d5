#pragma once
#include <QString>

constexpr int SN_SIZE = 32;  // 31 characters and the terminator

// A serial number from outside (a calibration file, a remote command) is
// taken only when it has 1-31 characters, each a letter, a digit, '.', '_'
// or '-': it is written into calibration lines and driver load arguments.
inline bool IsValidSerialNumber(const QString& sn) {
    if (sn.isEmpty() || sn.size() > 31) return false;
    for (QChar c : sn) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '_' || u == '-';
        if (!ok) return false;
    }
    return true;
}

// The instrument's serial number, held once for the calibration file, the
// writers and the remote links (CSysParam::GetSN and SetSN forward here).
namespace SerialNumber {
const char* Get();
// Cut to 31 bytes, never inside a character.
void Set(const char* sn);
void Set(const QString& sn);
}  // namespace SerialNumber

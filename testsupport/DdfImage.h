#pragma once
// A ".ddf" pattern image with a right head; the CRC comes from zlib, not from
// the code under test.
#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <zlib.h>

inline QByteArray Ddf(int dataBytes, uint32_t mask = 0x0003) {
    QByteArray f(64 + dataBytes, '\0');
    auto put = [&](int at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); };
    std::memcpy(f.data(), "ddf", 4);
    put(8, uint32_t(f.size() - 12));
    put(12, 0xA1B2C3D4);
    put(16, mask);
    put(20, uint32_t(dataBytes));
    for (int i = 0; i < dataBytes; ++i) f[64 + i] = char(i * 7 + 1);
    QByteArray even;
    for (int i = 12; i + 1 < f.size(); i += 2) even.append(f[i]);
    put(4, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(even.constData()), uInt(even.size()))));
    return f;
}

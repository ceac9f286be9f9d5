// The header parser of arbitrary-wave files on any bytes.
#include "core/synth/CArbReader.h"
#include "core/fuzz/ArbFuzzSetup.h"

#include <QBuffer>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ArbFuzz::Setup();
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ArbParam p;
    if (CArbReader::LoadArbHead(buffer, p)) {
        // An accepted header holds a count the reader may load, and finite values.
        if (p.count < 9 || p.count > ARB_MAX_POINTS) abort();
        if (!std::isfinite(p.Vpp) || !std::isfinite(p.frequency) || !std::isfinite(p.offset)) abort();
        if (p.count > 1048576 && !p.fileScale) abort();
    }
    return 0;
}

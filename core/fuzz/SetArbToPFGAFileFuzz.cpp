// A wave file on the instrument's store, loaded by its path into both tables.
#include "core/synth/CArbReader.h"
#include "core/fuzz/ArbFuzzSetup.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ArbFuzz::Setup();
    ArbFuzz::FreshBoard();
    static const QString path = "/media/mmcblk0p3/UserStorted/fuzz.bsv";
    static bool made = QDir().mkpath(Root::Path(QString("/media/mmcblk0p3/UserStorted")));
    (void)made;
    QFile file(Root::Path(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    static short t16k[16384], t2k[2048];
    std::memset(t16k, 0x55, sizeof t16k);
    ArbParam p;
    const int n = CArbReader::SetArbToPFGA(path, CH1, p, t16k, t2k);
    if (n < 0 || n > ARB_MAX_POINTS) abort();
    // Whole or nothing: a refused file leaves the table as it was.
    if (n == 0)
        for (short v : t16k)
            if (v != 0x5555) abort();
    if (CArbReader::CheckArb(QFileInfo(path)) != (n > 0)) abort();
    return 0;
}

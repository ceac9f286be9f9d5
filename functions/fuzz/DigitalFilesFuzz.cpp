// The digital output's outside input on any bytes: the ".ddf" checker and
// its loader, the data-file decoder, and the data-text conversion in each
// format into the 1024-byte data buffer.
#include "Param/dialogs/CKeyBoard.h"
#include "functions/digital/CDigital.h"
#include "functions/digital/DdfFile.h"
#include "functions/digital/DigitDataFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

struct Fixture {
    Fixture() : record(words, sizeof words, length) {
        CDigital::DArbWave = &record;
        // Refusals are the normal case here; their lines would only slow the run.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
    unsigned short words[512] = {};
    int length = 0;
    _DArbWaveData record;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    DDF_HEAD head;
    if (DdfFile::CheckImage(data, size, DdfFile::kMaxData, head) == DdfFile::kAccepted &&
        (head.dataLength == 0 || head.dataLength > DdfFile::kMaxData))
        std::abort();  // an accepted pattern always fits the buffer
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    CDigital::LoadDArbData(device, "fuzz.ddf");
    if (f.length < 0 || f.length > 1024) std::abort();

    int format = -1;
    if (DigitDataFile::Decode(data, size, format) == DigitDataFile::kAccepted && (format < 0 || format > 2))
        std::abort();

    unsigned char buffer[1024];
    const QString text = QString::fromLatin1(bytes);
    for (int type = 0; type < 3; ++type) {
        int count = -1;
        CKeyBoard::StrToBin(text, buffer, sizeof buffer, &count, type);
        if (count < 0 || count > int(sizeof buffer)) std::abort();
    }
    return 0;
}

/*
 * Keeps the digital output's data text in one file per Type choice. The item's stored value picks
 * the path; saving encodes the text and its format into an image and writes it, and loading
 * decodes and checks that image, then takes the text from behind its head.
 */
#include "functions/digital/CDArbStr.h"

#include "functions/digital/DigitDataFile.h"
#include "platform/seams/RegularFile.h"
#include "platform/seams/Root.h"
#include "platform/seams/SafeFile.h"

#include <QByteArray>
#include <QDebug>

namespace {

constexpr const char* kDataFiles[] = {
    "/home/root/DArbDATUart.dat",
    "/home/root/DArbDATI2C.dat",
    "/home/root/DArbDATSPI.dat",
    "/home/root/DArbDATDArt.dat",  // any other type
};
constexpr int kLastFile = int(sizeof kDataFiles / sizeof kDataFiles[0]) - 1;
constexpr mode_t kFileMode = 0644;

}  // namespace

// Values 0 to 2 pick their own entry; 3, a negative value or a larger one all pick the last.
QString CDArbStr::GetFileName() {
    const int type = IntValue();
    return QString::fromLatin1(kDataFiles[type >= 0 && type < kLastFile ? type : kLastFile]);
}

void CDArbStr::SaveDigitData(QString& text, int format) {
    const QByteArray bytes = text.toLatin1();
    const std::vector<unsigned char> image =
        DigitDataFile::Encode(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), format);
    const QString name = GetFileName();
    const SafeFile::Result r = SafeFile::Write(Root::Path(name.toStdString()), image.data(), image.size(), kFileMode);
    // A failed write is only logged; the caller is not told.
    if (r != SafeFile::kDone) qWarning().noquote() << "digital data file" << name << "not written, error" << r;
}

int CDArbStr::LoadDigitData(QString& text, int& format) {
    // Cleared first, so both early returns leave the text empty.
    text.clear();
    const QString name = GetFileName();
    QFile file;
    if (!RegularFile::Open(file, Root::Path(name))) return 0;
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const DigitDataFile::Check check = DigitDataFile::Decode(data, size_t(bytes.size()), format);
    if (check != DigitDataFile::kAccepted) {
        qWarning().noquote() << "digital data file" << name << "damaged:" << DigitDataFile::CheckName(check);
        return 0;
    }
    text = QString::fromLatin1(bytes.constData() + DigitDataFile::kHeadSize,
                               bytes.size() - int(DigitDataFile::kHeadSize));
    return 1;
}

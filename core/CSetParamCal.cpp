// Calibration data of CSetParam: the calibration file, the calibration modes
// and the raw writes of the PC-side calibration program.
#include "core/CCalFile.h"
#include "core/CChCharacter.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"
#include "core/StorePaths.h"
#include "platform/Root.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <cstdio>

bool CSetParam::isDcCal = false;
bool CSetParam::isAcCal = false;
bool CSetParam::DAC_AdjustCurrent = true;
double CSetParam::Amp = 0;

namespace {

constexpr mode_t kCalFileMode = 0644;
constexpr int kSnLineSize = 64;

void Uncalibrated(CChCharacter* c) {
    if (!c) return;
    c->SetAllDCCalValue(1.0, 0.0);
    c->ClearAcCalValue();
}

}  // namespace

void CSetParam::LoadCalData(const QString& given) {
    // Text handed in wins over the files; an empty string means that the stored calibration is
    // read.
    QString text = given;
    if (text.isEmpty()) {
        QFile file(Root::Path(QString(StorePaths::CalFile)));
        if (!file.open(QIODevice::ReadOnly)) file.setFileName(Root::Path(QString(StorePaths::CalFileFallback)));
        // If the first open failed, the name now points to the fallback, which is tried here; an
        // already open file skips that attempt. With neither file readable, both channels get the
        // uncalibrated values.
        if (!file.isOpen() && !file.open(QIODevice::ReadOnly)) {
            Uncalibrated(CSysParam::Character(CH1));
            Uncalibrated(CSysParam::Character(CH2));
            return;
        }
        text = QString::fromLatin1(file.readAll());
    }
    CCalFile().analysisCalFlie(text, CSysParam::Character(CH1), CSysParam::Character(CH2));
}

bool CSetParam::SaveCalData() {
    QDir().mkpath(Root::Path(QString(StorePaths::AppData)));
    // The line adds 7 characters to the serial number and snprintf needs one more for the NUL, so
    // 64 bytes hold numbers of up to 56 characters.
    char sn[kSnLineSize];
    std::snprintf(sn, sizeof sn, "[SN:%s]\r\n", CSysParam::GetSN());
    QByteArray text(sn);
    CCalFile f;
    f.SaveDCToFlie(text, CSysParam::Character(CH1));
    f.SaveDCToFlie(text, CSysParam::Character(CH2));
    f.SaveACToFlie(text, CSysParam::Character(CH1));
    f.SaveACToFlie(text, CSysParam::Character(CH2));
    // A failed write keeps the previous file whole, so it is not removed first.
    const SafeFile::Result r =
        SafeFile::Write(Root::Path(std::string(StorePaths::CalFile)), text.constData(), size_t(text.size()), kCalFileMode);
    if (r != SafeFile::kDone) {
        std::printf("calibration file not written.\n");
        std::fflush(stdout);
    }
    return r == SafeFile::kDone;
}

// The loaded values of both channels are reset as well, since deleting the file alone would leave
// them in use until the next load.
void CSetParam::CalClearAll() {
    QFile::remove(Root::Path(QString(StorePaths::CalFile)));
    Uncalibrated(CSysParam::Character(CH1));
    Uncalibrated(CSysParam::Character(CH2));
}

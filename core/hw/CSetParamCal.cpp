// Calibration data of CSetParam: the calibration file, the calibration modes
// and the raw writes of the PC-side calibration program.
#include "core/cal/CCalFile.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/synth/SineTable.h"
#include "core/record/HWinfoStore.h"
#include "core/record/SerialNumber.h"
#include "core/record/StorePaths.h"
#include "platform/seams/Root.h"
#include "platform/seams/SafeFile.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <cstring>

// Turns calibration text into the two channels' CChCharacter data and back, and puts the hardware
// into the states a calibration run needs. Loading parses the given text or a stored file, and
// saving writes both channels behind a serial-number line. The mode setters choose what isDcCal
// and isAcCal make SetOffset and SetAmp skip, then set load, offset, waveform and work modes. Raw
// writes build on the range code in ATT and the amplitude in Amp, so their result depends on what
// was sent before.
bool CSetParam::isDcCal = false;
bool CSetParam::isAcCal = false;
bool CSetParam::DAC_AdjustCurrent = true;
double CSetParam::Amp = 0;

namespace {

constexpr mode_t kCalFileMode = 0644;
constexpr int kSnLineSize = 64;

// Accepts null, so callers can pass the result of CChCharacter::Channel unchecked.
void Uncalibrated(CChCharacter* c) {
    if (!c) return;
    c->SetAllDCCalValue(1.0, 0.0);
    c->ClearAcCalValue();
}

}  // namespace

void CSetParam::LoadCalData(const QString& given) {
    QString text = given;
    if (text.isEmpty()) {
        QFile file(Root::Path(QString(StorePaths::CalFile)));
        // The same QFile is pointed at the fallback path when the first open fails; the next line
        // opens it only if nothing is open yet.
        if (!file.open(QIODevice::ReadOnly)) file.setFileName(Root::Path(QString(StorePaths::CalFileFallback)));
        if (!file.isOpen() && !file.open(QIODevice::ReadOnly)) {
            Uncalibrated(CChCharacter::Channel(CH1));
            Uncalibrated(CChCharacter::Channel(CH2));
            return;
        }
        text = QString::fromLatin1(file.readAll());
    }
    CCalFile().analysisCalFlie(text, CChCharacter::Channel(CH1), CChCharacter::Channel(CH2));
}

bool CSetParam::SaveCalData() {
    QDir().mkpath(Root::Path(QString(StorePaths::AppData)));
    char sn[kSnLineSize];
    // Tag, bracket and line end take 7 characters, so with the terminator a serial number of up to
    // 56 characters fits the 64 bytes.
    std::snprintf(sn, sizeof sn, "[SN:%s]\r\n", SerialNumber::Get());
    QByteArray text(sn);
    CCalFile f;
    f.SaveDCToFlie(text, CChCharacter::Channel(CH1));
    f.SaveDCToFlie(text, CChCharacter::Channel(CH2));
    f.SaveACToFlie(text, CChCharacter::Channel(CH1));
    f.SaveACToFlie(text, CChCharacter::Channel(CH2));
    // A failed write keeps the previous file whole, so it is not removed first.
    const SafeFile::Result r =
        SafeFile::Write(Root::Path(std::string(StorePaths::CalFile)), text.constData(), size_t(text.size()), kCalFileMode);
    if (r != SafeFile::kDone) {
        std::printf("calibration file not written.\n");
        std::fflush(stdout);
    }
    return r == SafeFile::kDone;
}

bool CSetParam::SaveSN(const QString& sn) {
    // A copy, because the old number must outlive the Set below to be put back after a failed
    // write.
    const QByteArray previous(SerialNumber::Get());
    SerialNumber::Set(sn);
    // SaveCalData fetches the number through SerialNumber::Get, which is why Set has to come
    // first.
    if (SaveCalData()) return true;
    SerialNumber::Set(previous.constData());
    return false;
}

void CSetParam::CalClearAll() {
    // The fallback file stays, so a later LoadCalData with an empty text can still read that one.
    QFile::remove(Root::Path(QString(StorePaths::CalFile)));
    Uncalibrated(CChCharacter::Channel(CH1));
    Uncalibrated(CChCharacter::Channel(CH2));
}

// Calibration modes and raw writes ------------------------------------------

namespace {

constexpr double kCalLoad = 50.0;
constexpr unsigned kAttReg = 47;
constexpr unsigned kRawMax = 6;  // bytes of one raw register write

enum ParamId : unsigned { ID_FREQUENCY = 2, ID_AMPLITUDE = 51, ID_OFFSET = 99, ID_DAC_CURRENT = 2050 };

// ATT has two entries and is indexed by the channel directly, so this check must precede every
// ATT[ch] below.
bool IsChannel(CH_Num ch) { return ch == CH1 || ch == CH2; }

void CalLoad(CH_Num ch) {
    if (CChCharacter* c = CChCharacter::Channel(ch)) c->SetLoad(kCalLoad);
}

void BothIdle() {
    CSetParam::SetWorkModeReg(CH2, WORK_IDLE);
    CSetParam::SetWorkModeReg(CH1, WORK_IDLE);
}

void OnlyOn(CH_Num ch) {
    CSetParam::SetWorkModeReg(OtherAnalog(ch), WORK_IDLE);
    CSetParam::SetWorkModeReg(ch, WORK_CONTINUOUS);
}

void UploadSine(CH_Num ch) { CSetParam::SetBaseWaveData(ch, sintable, WAVE_POINTS, CSetParam::kBothBanks); }

}  // namespace

void CSetParam::SetSatuseCalDc(CH_Num ch) {
    if (!IsChannel(ch)) return;
    isDcCal = true;
    isAcCal = false;
    CalLoad(ch);
    BothIdle();
}

void CSetParam::SetSatuseCalAc(CH_Num ch) {
    if (!IsChannel(ch)) return;
    isDcCal = false;
    isAcCal = true;
    CalLoad(ch);
    UploadSine(ch);
    // Comes after isDcCal is cleared, so the zero offset passes through the DC calibration of the
    // present range.
    SetOffset(ch, ATT[ch], 0);
    OnlyOn(ch);
}

void CSetParam::SetSatuseVerifyDc(CH_Num ch) {
    if (!IsChannel(ch)) return;
    isDcCal = false;
    isAcCal = false;
    CalLoad(ch);
    SetOffset(ch, ATT[ch], 0);
    BothIdle();
}

void CSetParam::SetSatuseVerifyAc(CH_Num ch) {
    if (!IsChannel(ch)) return;
    isDcCal = false;
    isAcCal = false;
    CalLoad(ch);
    SetOffset(ch, ATT[ch], 0);
    UploadSine(ch);
    OnlyOn(ch);
}

bool CSetParam::SetFPGADirect(CH_Num ch, unsigned reg, void* src, unsigned len) {
    // The channel and the data come from the PC: checked before any use.
    if (!IsChannel(ch) || !src) return false;
    // The attenuator goes through SetATT because output path and inversion must follow the range
    // code; a bare register write would leave them behind.
    if (reg == kAttReg) {
        // One byte even when the length says 0.
        ATT[ch] = *static_cast<unsigned char*>(src);
        SetATT(ch, ATT[ch]);
        return true;
    }
    SetFPGA_reg(ch, reg, src, len < kRawMax ? len : kRawMax);
    return true;
}

bool CSetParam::SetFPGA_Param(CH_Num ch, unsigned id, void* src) {
    if (!IsChannel(ch) || !src) return false;
    double v;
    // Eight bytes are read before the id is looked at, so src must hold a whole double for any id.
    // Copying also avoids an alignment demand on src.
    std::memcpy(&v, src, sizeof v);
    switch (id) {
    case ID_FREQUENCY:
        if (!std::isfinite(v)) return false;
        // Amp is a single value for both channels, the last amplitude sent to either.
        SetAmp(ch, ATT[ch], Amp);
        SetFre(ch, v);
        SG::SetBaseFre(ch, UINT_FREQUENCY, v);
        return true;
    case ID_AMPLITUDE:
        if (!std::isfinite(v)) return false;
        Amp = v;
        SetATT(ch, ATT[ch]);
        SetAmp(ch, ATT[ch], v);
        SG::SetBaseAmp(ch, UINT_VPP, v);
        return true;
    case ID_OFFSET:
        if (!std::isfinite(v)) return false;
        SetATT(ch, ATT[ch]);
        SetOffset(ch, ATT[ch], v);
        SG::SetBaseOffset(ch, UINT_VOLTAGE, v);
        return true;
    case ID_DAC_CURRENT:
        // Not-a-number compares false here, so this case needs no finite check.
        DAC_AdjustCurrent = v >= 1;
        return true;
    default:
        return false;
    }
}

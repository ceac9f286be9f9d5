/*
 * Owns the live settings record and moves whole images between it and files or byte buffers. A
 * load checks a private copy first and copies it into HWinfo under the mutex only when everything
 * holds; a save copies the record out under the mutex and does the slow file work after releasing
 * it. InitHWI runs the load at start and falls back to PreSetHWI. The SG setters instead change
 * single fields in place, without the lock.
 */
#include "core/record/HWinfoStore.h"

#include "BuildStamp.h"
#include "core/record/CRC.h"
#include "core/record/HWinfoCheck.h"
#include "platform/seams/RegularFile.h"
#include "platform/seams/Root.h"
#include "platform/seams/SafeFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

HWinfoRecord HWinfo;

namespace {

// Counted in 16-bit words, the unit the CRC routine takes, hence the division by 2.
constexpr int kCheckWords = (kHWinfoSize - kHWinfoCheckStart) / 2;
constexpr mode_t kFileMode = 0644;

using Image = unsigned char[kHWinfoSize];

// What was last written to the periodic save path; all zero at start.
Image gLastSaved;

// Expects a zeroed block: PreSetHWI clears the record first, and any field not set here stays 0.
void SetChannelDefaults(HWinfoParam& c) {
    c.SyncOut = 1;
    c.Load = 1000;
    c.AmpLimitHigh = 5.0;
    c.AmpLimitLow = -5.0;
    c.Frequency = 1000.0;
    c.Period = 0.000001;
    c.AmpVpp = 0.1;
    // The levels follow from the amplitude around a zero offset: 0.1 gives 0.05 and -0.05.
    c.HighLevel = c.AmpVpp / 2;
    c.LowLevel = c.AmpVpp / -2;
    c.Duty = 50.0;
    c.Symmetry = 50.0;
    c.Reserved184 = 255000000.0;
    // The rules for HarmOrder, HarmEditOrder and BurstCycles start at 1, 2 and 1, so leaving one
    // of them at 0 would make the defaults fail their own check.
    c.HarmOrder = 16;
    c.HarmEditOrder = 2;
    // Gives 1/2, 1/3, 1/4 and so on, falling with the index.
    for (int j = 0; j < kHWinfoHarmonics; ++j) c.HarmAmp[j] = 1.0 / (j + 2);
    c.SweepStopFre = 1000000.0;
    c.SweepMarkerFre = 10000.0;
    c.StepCount = 10;
    c.BurstCycles = 2;
    c.ModFre = 10000.0;
    c.SweepTime = 0.001;
    c.AmDepth = 100.0;
    c.FmDev = 1000000.0;
    c.PmDev = 180.0;
    c.AskDev = 1.0;
    c.FskHopFre = 1000000.0;
    c.BpskPhase = 90.0;
    c.QpskPhase2 = 180.0;
    c.QpskPhase3 = 270.0;
    c.OskTime = 100000.0;
    c.PwmDutyDev = 50.0;
}

// UartClock is left at 0 on purpose of its rule, which accepts 0 as unset; the other clocks and
// the brightness need a value inside their ranges.
void SetSystemDefaults(HWinfoRecord& r) {
    r.CounterSensitivity = 100.0;
    r.UartBaud = 5;
    r.UartInterval = 10.0;
    r.I2cClock = 100000;
    r.I2cInterval = 10.0;
    r.SpiClock = 1000000;
    r.SpiInterval = 10.0;
    r.DArbClock = 100000;
    r.DArbInterval = 10.0;
    r.Beep = 1;
    r.Brightness = 100;
}

unsigned char* Bytes(HWinfoRecord& r) { return reinterpret_cast<unsigned char*>(&r); }

void StampMagicAndBuild(HWinfoRecord& r) {
    std::memcpy(r.Magic, kHWinfoMagic, sizeof kHWinfoMagic);
    const char* stamp = WAVEGEN_BUILD_STAMP;
    // One byte is held back for the terminator, so a long stamp is cut rather than overrunning the
    // field.
    const size_t n = std::min(std::strlen(stamp), sizeof r.BuildStamp - 1);
    std::memcpy(r.BuildStamp, stamp, n);
    r.BuildStamp[n] = '\0';
}

bool StampIsThisBuild(const HWinfoRecord& r) {
    const char* stamp = WAVEGEN_BUILD_STAMP;
    // Counting the terminator makes a stored stamp that merely begins with this one fail.
    const size_t n = std::strlen(stamp) + 1;
    return n <= sizeof r.BuildStamp && std::memcmp(r.BuildStamp, stamp, n) == 0;
}

// Stamps the check word into HWinfo and copies the image out, in one piece.
void TakeImage(Image out, bool stamp) {
    // The mutex isn't recursive, so no caller may already hold it.
    std::lock_guard<std::mutex> guard(HWinfoMutex());
    if (stamp) StampMagicAndBuild(HWinfo);
    // Comes after the stamping, so that the word matches the bytes as they are copied out.
    HWinfo.CheckWord = HWinfoCheckWord(Bytes(HWinfo));
    std::memcpy(out, &HWinfo, kHWinfoSize);
}

std::string HostPath(const QByteArray& boardPath) { return Root::Path(std::string(boardPath.constData())); }

bool ValidChannel(CH_Num ch) { return ch == CH1 || ch == CH2; }

}  // namespace

std::mutex& HWinfoMutex() {
    // Built on the first call, which C++ makes thread-safe, so it can be used before other globals
    // are ready.
    static std::mutex lock;
    return lock;
}

uint32_t HWinfoCheckWord(const unsigned char* image) {
    // Copied so an image at any address is read as aligned words.
    unsigned short words[kCheckWords];
    std::memcpy(words, image + kHWinfoCheckStart, sizeof words);
    return CRC::CRC32(words, kCheckWords);
}

void PreSetHWI() {
    std::lock_guard<std::mutex> guard(HWinfoMutex());
    // The tail of the record survives a reset: it is set aside before the clearing and put back
    // last, so it wins over any default written there.
    unsigned char kept[kHWinfoSize - kHWinfoKeptOffset];
    std::memcpy(kept, Bytes(HWinfo) + kHWinfoKeptOffset, sizeof kept);
    std::memset(&HWinfo, 0, kHWinfoSize);
    for (HWinfoParam& c : HWinfo.Ch) SetChannelDefaults(c);
    SetSystemDefaults(HWinfo);
    std::memcpy(Bytes(HWinfo) + kHWinfoKeptOffset, kept, sizeof kept);
}

void InitHWI() {
    if (!LoadSysParam(kParmDatPath)) {
        qDebug() << "load" << QString(kParmDatPath) << "failed, factory defaults used";
        // PreSetHWI locks the mutex itself, so the guard may only be taken after it returns; that
        // guard ends with this block, before the next one.
        PreSetHWI();
        std::lock_guard<std::mutex> guard(HWinfoMutex());
        HWinfo.UsbMode = 0;
    }
    std::lock_guard<std::mutex> guard(HWinfoMutex());
    // Clears bits 0 and 1 and keeps the others: 15 becomes 12.
    HWinfo.ChOnBits &= ~3;
}

void SaveSysParam(const QString& path) {
    Image image;
    TakeImage(image, true);
    // The path plays no part in this comparison: an unchanged image is not written again, even
    // under another name.
    if (std::memcmp(image, gLastSaved, kHWinfoSize) == 0) return;

    // The last saved image only follows a complete, synced file: any failure
    // leaves it, so the next tick tries again.
    const SafeFile::Result result = SafeFile::Write(HostPath(path.toLatin1()), image, kHWinfoSize, kFileMode);
    if (result == SafeFile::kOpenFailed) {
        qDebug() << "can't open file" << path;
        return;
    }
    qDebug() << "file" << path;
    switch (result) {
    case SafeFile::kWriteFailed: std::printf("write function failed.\n"); break;
    case SafeFile::kSyncFailed: std::printf("fsync function failed.\n"); break;
    case SafeFile::kRenameFailed: std::printf("rename function failed.\n"); break;
    default: std::printf("fsync function done.\n"); break;
    }
    std::fflush(stdout);
    if (result == SafeFile::kDone) std::memcpy(gLastSaved, image, kHWinfoSize);
}

void ForceSaveSysParam(const QString& path) {
    const QString dir = QFileInfo(path).path();
    const QString hostDir = Root::Path(dir);
    if (!QDir(hostDir).exists()) {
        qDebug() << "not exists";
        // mkdir makes only the last folder of the path; its parent must exist.
        if (QDir().mkdir(hostDir)) qDebug() << "creat dir:" << dir;
    }
    // The magic and build stamp stay those of the last periodic save.
    Image image;
    TakeImage(image, false);
    SafeFile::Write(HostPath(QFile::encodeName(path)), image, kHWinfoSize, kFileMode);
}

bool LoadSysParam(const QString& path) {
    // One byte more than an image is enough to refuse anything longer.
    QByteArray content;
    if (!RegularFile::Read(HostPath(QFile::encodeName(path)), kHWinfoSize + 1, content)) return false;
    return LoadSysParamData(reinterpret_cast<const unsigned char*>(content.constData()), content.size(), true);
}

bool LoadSysParamData(const unsigned char* data, int length, bool dateCheck) {
    // The exact length is settled before the copy, which reads a full image from data.
    if (data == nullptr || length != kHWinfoSize) return false;
    HWinfoRecord image;
    std::memcpy(&image, data, kHWinfoSize);
    if (HWinfoCheckWord(Bytes(image)) != image.CheckWord) return false;
    if (std::memcmp(image.Magic, kHWinfoMagic, sizeof kHWinfoMagic) != 0) return false;
    if (dateCheck && !StampIsThisBuild(image)) return false;
    // A matching check word only shows that the bytes are as they were written; the values still
    // have to lie within their ranges.
    if (!HWinfoCheck::Passes(image)) return false;
    // The tests above work on the local copy, so the lock is needed just for this step.
    std::lock_guard<std::mutex> guard(HWinfoMutex());
    std::memcpy(&HWinfo, &image, kHWinfoSize);
    return true;
}

void TakeSettingsImage(unsigned char* out) { TakeImage(out, true); }

void ResetLastSavedImage() { std::memset(gLastSaved, 0, kHWinfoSize); }

namespace SG {

void SetBaseFre(CH_Num ch, UintType unit, double x) {
    // Written as !(x > 0.0) so that NaN is refused along with zero and negatives; isfinite then
    // stops infinity.
    if (!ValidChannel(ch) || !(x > 0.0) || !std::isfinite(x)) return;
    HWinfoParam& c = HWinfo.Ch[ch];
    if (unit == UINT_FREQUENCY) {
        // Both forms are kept in step and TimeSel notes which was entered: a frequency of 2000
        // gives a period of 0.0005, a period of 0.002 gives a frequency of 500.
        c.Frequency = x;
        c.Period = 1.0 / x;
        c.TimeSel = 0;
    } else if (unit == UINT_PERIOD) {
        c.Frequency = 1.0 / x;
        c.Period = x;
        c.TimeSel = 1;
    }
}

void SetBaseAmp(CH_Num ch, UintType unit, double x) {
    if (!ValidChannel(ch) || !std::isfinite(x)) return;
    HWinfoParam& c = HWinfo.Ch[ch];
    // Only the amplitude of the given unit is stored; the other two keep their old numbers, and
    // AmpUnit tells which one counts.
    switch (unit) {
    case UINT_VPP: c.AmpVpp = x; c.AmpUnit = 0; break;
    case UINT_DBM: c.AmpDbm = x; c.AmpUnit = 1; break;
    case UINT_VRMS: c.AmpVrms = x; c.AmpUnit = 2; break;
    // Leaves before LevelSel is touched, so an unsuitable unit changes nothing.
    default: return;
    }
    c.LevelSel = 0;
}

void SetBaseOffset(CH_Num ch, UintType unit, double x) {
    if (!ValidChannel(ch) || unit != UINT_VOLTAGE || !std::isfinite(x)) return;
    HWinfo.Ch[ch].Offset = x;
    HWinfo.Ch[ch].LevelSel = 0;
}

}  // namespace SG

/*
 * Carries out remote acts on the instrument through the global record HWinfo, the state model and
 * the main window. Field writes pass a check before they reach the record, while parameter codes
 * go through RemoteParamCodes, which is handed the window refresh as a callback. Wave uploads are
 * loaded first and only then entered in the channel's file records, so a refused upload leaves
 * those records alone. Acts on the counter and digital panels look the panel up on each call and
 * cope with its absence.
 */
#include "functions/RemoteFace.h"

#include "Param/items/CParamAmp.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/menu/CGroupParam.h"
#include "Param/menu/CHostWindow.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/texts/CLan.h"
#include "core/synth/CArbReader.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfoCheck.h"
#include "core/record/HWinfoStore.h"
#include "core/record/HardwareBandwidth.h"
#include "core/record/SerialNumber.h"
#include "platform/seams/Clock.h"
#include "functions/counter/CCounter.h"
#include "functions/digital/CDArbStr.h"
#include "functions/digital/CDigital.h"
#include "functions/mod/CPnCodeStr.h"

#include <QBuffer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <iterator>

// Named: the unity batches join this file with its neighbours.
namespace remoteface {

constexpr int kManualSource = 2;
constexpr int kDbmUnit = 1;
constexpr int kDbmLoad = 50;  // dBm needs a load
constexpr int kPulse = 4, kNoise = 5;
constexpr int kPwm = 10, kSum = 11;
constexpr int kDigitalArbitrary = 3;
// The Send Mode field of each digital output type.
constexpr int32_t HWinfoRecord::*kSendModes[] = {&HWinfoRecord::UartSendMode, &HWinfoRecord::I2cSendMode,
                                                 &HWinfoRecord::SpiSendMode, &HWinfoRecord::DArbSendMode};
// What the file line shows for a wave that came without a name.
const char kScpiWaveName[] = "SCPI upload";

// The checks identify a field by its byte offset. The standard offsetof cannot take a pointer to
// member, so the offset is measured on the live record.
template <typename T>
size_t OffsetOf(T HWinfoRecord::*field) {
    return size_t(reinterpret_cast<const char*>(&(HWinfo.*field)) - reinterpret_cast<const char*>(&HWinfo));
}

// field is a byte offset within one channel's record, and T must be the type stored there, since
// sizeof v bytes are overwritten. The check runs first, so a refused value leaves the record
// untouched. ch indexes the array directly and must be a valid channel.
template <typename T>
bool StoreChannel(int ch, size_t field, T v) {
    if (!HWinfoCheck::ChannelFieldTakes(field, v)) return false;
    std::memcpy(reinterpret_cast<char*>(&HWinfo.Ch[ch]) + field, &v, sizeof v);
    return true;
}

}  // namespace remoteface

using namespace remoteface;

void RemoteFace::TakeSettings(unsigned char* out) const { TakeSettingsImage(out); }

bool RemoteFace::ChannelFieldTakes(size_t field, int32_t v) { return HWinfoCheck::ChannelFieldTakes(field, v); }
bool RemoteFace::ChannelFieldTakes(size_t field, double v) { return HWinfoCheck::ChannelFieldTakes(field, v); }
// The first rule at the offset decides. A rule from 0 to 100 reads "0 to 100"; a field without a
// rule, or with a rule of another kind, gives an empty string.
std::string RemoteFace::SystemFieldRange(size_t field) {
    for (const HWinfoCheck::FieldRule& rule : HWinfoCheck::SystemRules()) {
        if (rule.offset != int(field)) continue;
        // A double that need only be finite has no range to show.
        if (rule.kind != HWinfoCheck::kRange && !(rule.kind == HWinfoCheck::kReal && rule.lo > -1e300)) return {};
        char text[64];
        std::snprintf(text, sizeof text, "%.10g to %.10g", rule.lo, rule.hi);
        return text;
    }
    return {};
}

bool RemoteFace::SetChannelField(int ch, size_t field, int32_t v) { return StoreChannel(ch, field, v); }
bool RemoteFace::SetChannelField(int ch, size_t field, double v) { return StoreChannel(ch, field, v); }

// The member pointer serves twice: as an offset to find the rule, then to store the value.
bool RemoteFace::SetSystemField(int32_t HWinfoRecord::*field, int32_t v) {
    if (!HWinfoCheck::SystemFieldTakes(OffsetOf(field), v)) return false;
    HWinfo.*field = v;
    return true;
}
bool RemoteFace::SetSystemField(double HWinfoRecord::*field, double v) {
    if (!HWinfoCheck::SystemFieldTakes(OffsetOf(field), v)) return false;
    HWinfo.*field = v;
    return true;
}

bool RemoteFace::LoadSettings(const unsigned char* data, int size) { return LoadSysParamData(data, size, false); }

bool RemoteFace::ChannelOn(int ch) const { return CSysParam::ChState(CH_Num(ch)); }

// The first match wins, in the order modulation, sweep, burst.
int RemoteFace::ModeKind(int ch) const {
    const CH_Num c = CH_Num(ch);
    return CSysParam::IsMod(c) ? 1 : CSysParam::IsSweep(c) ? 2 : CSysParam::IsBurst(c) ? 3 : 0;
}

CH_Num RemoteFace::TopChannel() const { return MenuRegistry::TopCh(); }
bool RemoteFace::IsTopChannel(CH_Num ch) const { return MenuRegistry::IsTopCh(ch); }
bool RemoteFace::ModMenuShown(CH_Num ch) const { return m_sys.IsModMenu(ch); }
unsigned RemoteFace::LitLeds() const { return m_sys.LedSatus(); }
int RemoteFace::KeyLit(int key) const { return m_sys.GetKeysStatus(key); }
double RemoteFace::MaxSineFrequency() const { return Bandwidth.MaxSineFre; }

bool RemoteFace::WriteParam(int ch, int code, double value) {
    // ok starts at 0, so a write that never sets it counts as refused. The refresh is passed down
    // rather than called here, which leaves it to Write to decide whether it runs.
    int ok = 0;
    RemoteParamCodes::Write(m_sys, &ok, ch, code, &value, [this] { m_window.RemoteChanged(); });
    return ok != 0;
}

bool RemoteFace::ReadParam(CH_Num ch, unsigned code, double* value) {
    int ok = 0;
    RemoteParamCodes::Read(m_sys, &ok, ch, code, value);
    return ok != 0;
}

bool RemoteFace::WriteEntries(int ch, std::initializer_list<RemoteParamCodes::EntryWrite> writes) {
    return RemoteParamCodes::WriteEntries(m_sys, ch, writes, [this] { m_window.RemoteChanged(); });
}

// A choice is an index into kOffered, and PnChoiceOfCode is the reverse search. Both answer -1 for
// something not on offer, so -1 must be tested before it is used as an index or a code.
int RemoteFace::PnCodeOfChoice(int choice) {
    return choice >= 0 && choice < int(std::size(CPnCodeStr::kOffered)) ? CPnCodeStr::kOffered[choice] : -1;
}

int RemoteFace::PnChoiceOfCode(int code) {
    const int* offered = std::find(std::begin(CPnCodeStr::kOffered), std::end(CPnCodeStr::kOffered), code);
    return offered == std::end(CPnCodeStr::kOffered) ? -1 : int(offered - std::begin(CPnCodeStr::kOffered));
}

// CounterValue uses its argument directly as an index into the snapshot's values, so reordering
// either enum would return the wrong quantity. This stops the build instead.
static_assert(int(RemoteFace::kCounterFrequency) == CCounter::FREQUENCY &&
                  int(RemoteFace::kCounterPeriod) == CCounter::PERIOD && int(RemoteFace::kCounterDuty) == CCounter::DUTY &&
                  int(RemoteFace::kCounterHighWidth) == CCounter::PWIDTH &&
                  int(RemoteFace::kCounterLowWidth) == CCounter::NWIDTH,
              "the face names the counter's results in its order");

double RemoteFace::CounterValue(CounterValueKind which) const {
    const auto* counter = static_cast<const CCounter*>(m_sys.pCounter);
    return counter ? counter->Snapshot().value[which] : 0.0;
}
bool RemoteFace::CounterInFront() const { return m_sys.pCounter && MenuRegistry::IsActiveMenu(m_sys.pCounter); }
QString RemoteFace::UsbDiskPath() { return CHostWindow::USBdev; }

bool RemoteFace::HasDigital() const { return m_sys.pDigital != nullptr; }
bool RemoteFace::DigitalInFront() const { return m_sys.pDigital && MenuRegistry::IsActiveMenu(m_sys.pDigital); }

// The value goes through the panel's item rather than into the record, so the item's own handling
// applies. Without the panel nothing happens.
void RemoteFace::SetDigitalType(int type) {
    if (auto* panel = static_cast<CDigital*>(m_sys.pDigital)) panel->TypeItem()->SetValue(type);
}

int RemoteFace::DigitalFormat() const {
    const auto* panel = static_cast<const CDigital*>(m_sys.pDigital);
    // The format is held to 0 to 2 on reading, so -1 can only mean that the panel is missing.
    return panel ? std::clamp(panel->dataFormat, 0, 2) : -1;
}

void RemoteFace::SetDigitalFormat(int format) {
    if (auto* panel = static_cast<CDigital*>(m_sys.pDigital)) panel->dataFormat = std::max(0, format);
}

QByteArray RemoteFace::DigitalData() const {
    auto* panel = static_cast<CDigital*>(m_sys.pDigital);
    if (!panel) return QByteArray();
    // The length is limited to the buffer before it is used, and the returned array is a copy, so
    // later changes in the panel do not reach the caller.
    const int n = std::clamp(panel->dataLength, 0, int(CDigital::kDataBytes));
    return QByteArray(reinterpret_cast<const char*>(panel->DataBytes()), n);
}

// Null data counts as length 0, and anything beyond kDataBytes is cut off while the call still
// returns true. After 3 bytes, the first 3 positions hold them, the rest are zero and dataLength
// is 3.
bool RemoteFace::SetDigitalData(const char* data, int len) {
    auto* panel = static_cast<CDigital*>(m_sys.pDigital);
    if (!panel) return false;
    const int n = data ? std::clamp(len, 0, int(CDigital::kDataBytes)) : 0;
    // The whole buffer is cleared first, so no bytes of a longer earlier pattern remain behind a
    // shorter one.
    std::memset(panel->DataBytes(), 0, CDigital::kDataBytes);
    if (n > 0) std::memcpy(panel->DataBytes(), data, size_t(n));
    panel->dataLength = n;
    // Bytes and length must both be in place before this call, which is given neither.
    panel->SetParamDatas();
    return true;
}

bool RemoteFace::DigitalSendOnce() {
    auto* panel = static_cast<CDigital*>(m_sys.pDigital);
    const int32_t type = HWinfo.DigitalType;
    // The order of the tests matters: type indexes kSendModes, so its range of 0 to 3 is checked
    // before the lookup. A send mode of 1 is the manual one.
    if (!panel || type < 0 || type > 3 || HWinfo.*kSendModes[type] != 1) return false;
    panel->SendSingel(CDigital::DigitMode(type), true);
    return true;
}

bool RemoteFace::LoadDigitalPattern(const QByteArray& data, const QString& name) {
    // QBuffer needs a pointer to an array that is not const, and that array must outlive it; hence
    // the local copy, declared before the buffer.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    return CDigital::LoadDArbData(buffer, name) == RUN_OK;
}

bool RemoteFace::ManualTrigger(int ch) {
    if (HWinfo.Ch[ch].Source != kManualSource) return false;
    CSetParam::SetManualTrig(CH_Num(ch));
    return true;
}

void RemoteFace::SetLanguage(int32_t language) {
    HWinfo.Language = language;
    CLan().InitLanguage(false);
}

void RemoteFace::SetBeep(bool on) {
    // Switching on also calls SetBeep; switching off changes only the record.
    HWinfo.Beep = on ? 1 : 0;
    if (on) CSetParam::SetBeep();
}

// The amplitude item whose unit key the panel offers now: the shown group's,
// else the carrier's, else the square group's. The shown group's windows are
// the ones its last range check set.
CParamAmp* RemoteFace::AmpItem(int ch) const {
    // The slots are tried in order of preference, and an empty slot or a group without an
    // amplitude pair passes the search on. Null means that none of the three has the item, and
    // callers must be ready for it.
    for (int slot : {SLOT_TOP, SLOT_BASE, SLOT_SQUARE}) {
        CGroupParam* group = m_sys[CH_Num(ch)][slot];
        if (!group) continue;
        for (CParam* item : group->Entries())
            if (auto* pair = dynamic_cast<CParamAmplitude*>(item))
                if (auto* amp = dynamic_cast<CParamAmp*>(pair->GetMember(0))) return amp;
    }
    return nullptr;
}

void RemoteFace::ScpiSetAmpUnit(int ch, int32_t unit) {
    HWinfo.Ch[ch].LevelSel = 0;
    // The panel's unit switch converts the amplitude, so the output stays.
    if (CParamAmp* amp = AmpItem(ch)) return amp->ShowUnit(unit);
    // Without an amplitude item there is nothing to convert the value, so the unit goes straight
    // into the record. Choosing dBm here also sets the load to 50, whatever it was before.
    HWinfo.Ch[ch].AmpUnit = unit;
    if (unit == kDbmUnit) HWinfo.Ch[ch].Load = kDbmLoad;
}

// A pulse carrier (4) under type 2 becomes 5, while types 10 and 11 leave it as it is. Only the
// record changes here, so this has to come before the type itself is applied.
void RemoteFace::ScpiPrepareModType(int ch, int32_t type) {
    if (HWinfo.Ch[ch].BaseWave == kPulse && type != kPwm && type != kSum) HWinfo.Ch[ch].BaseWave = kNoise;
}

bool RemoteFace::SaveSerialNumber(const QString& sn) { return CSetParam::SaveSN(sn); }
QByteArray RemoteFace::SerialNumber() { return QByteArray(CSysParam::GetSN()); }
bool RemoteFace::SerialNumberTakes(const QString& sn) { return IsValidSerialNumber(sn); }
void RemoteFace::FactoryReset(int comm) { m_sys.ResetToFactory(comm); }

bool RemoteFace::WriteFpgaDirect(CH_Num ch, unsigned reg, void* src, unsigned len) {
    return CSetParam::SetFPGADirect(ch, reg, src, len);
}
bool RemoteFace::WriteFpgaParam(CH_Num ch, unsigned id, void* src) { return CSetParam::SetFPGA_Param(ch, id, src); }

QByteArray RemoteFace::Dates() {
    // The same bytes are stored and returned, so the caller's text and the stored one agree.
    const QByteArray data = QString("S:%1; L:%2").arg(CSetParam::ReadSoftDate(), CSetParam::ReadLogicDate()).toLatin1();
    CSetParam::SoftAndLogicDate(data.constData());
    return data;
}

// False does not mean failure: steps 3 and 6 do their work and return false because they do not
// enter calibration mode. Step 2 is not handled here and falls to the default with the unknown
// ones.
bool RemoteFace::PcLinkCalibration(int op, CH_Num ch) {
    switch (op) {
    case 0: CSetParam::SetSatuseCalDc(ch); return true;
    case 1: CSetParam::SetSatuseCalAc(ch); return true;
    case 3: CSetParam::SaveCalData(); return false;
    case 4: CSetParam::SetSatuseVerifyDc(ch); return true;
    case 5: CSetParam::SetSatuseVerifyAc(ch); return true;
    case 6: CSetParam::CalClearAll(); return false;
    default: return false;
    }
}

void RemoteFace::LoadCalibration(const QString& text) { CSetParam::LoadCalData(text); }

bool RemoteFace::ScpiLoadWaveFile(int ch, bool carrier, const QString& path) {
    // The file is checked before the record is touched, so a refused file leaves the old one in
    // place.
    if (!CArbReader::CheckArb(QFileInfo(path))) return false;
    const CH_Num c = CH_Num(ch);
    // This is a reference into the state model, not a copy. The group sees the new file through
    // it, and the comparison at the end sees whatever the group left there.
    QFileInfo& record = carrier ? m_sys.GetArbFileInfo(c) : m_sys.GetModArbFileInfo(c);
    record = QFileInfo(path);
    // A modulating wave is loaded through the AM group, whichever modulation is active. If the
    // slot is empty, the record keeps the new path and the call succeeds.
    if (CGroupParam* group = m_sys[ch][carrier ? SLOT_ARB : SLOT_MOD_FIRST + MOD_AM]) group->LoadArbData();
    // A group that refused the file put its record back.
    return record.filePath() == path;
}

QString RemoteFace::WaveFile(int ch, bool carrier) const {
    const CH_Num c = CH_Num(ch);
    const QFileInfo& f = carrier ? m_sys.GetArbFileInfo(c) : m_sys.GetModArbFileInfo(c);
    // An empty record is caught first, so it reads as an empty string and is never made absolute.
    return f.filePath().isEmpty() ? QString() : f.absoluteFilePath();
}

// The loader takes its bytes by non-const reference, so it works on a copy and the caller's upload
// stays as it was. A count of 0 or less is a refusal, and returning there leaves the file records,
// the window and the output alone.
bool RemoteFace::ScpiLoadWave(const QByteArray& upload, int ch, bool carrier, bool en) {
    if (ch != CH1 && ch != CH2) return false;
    QByteArray bytes = upload;
    const int loaded = CArbReader::SetArbToPFGA(bytes, CH_Num(ch), carrier, en);
    if (loaded <= 0) return false;
    // The wave is the channel's now: its file line names the upload, and no
    // later refresh reloads the file shown before.
    TakeLoadedWave(CH_Num(ch), carrier, kScpiWaveName, loaded);
    m_window.RemoteChanged();
    // Only an output that was on is switched off and on again. Without this return the last step
    // would switch on an output that was off.
    if (!CSysParam::ChState(CH_Num(ch))) return true;
    m_sys.SetAnalogCH(CH_Num(ch), OPT_OFF);
    Clock::SleepMs(1);
    m_sys.SetAnalogCH(CH_Num(ch), OPT_ON);
    return true;
}

// Returns the loader's count as it is. File records, length and window are left alone, so the
// caller has to follow up with PcLinkSetWaveFile or the like.
int RemoteFace::PcLinkLoadWave(QByteArray& data, CH_Num ch, bool carrier) {
    return CArbReader::SetArbToPFGA(data, ch, carrier, false);
}

// Sets only the carrier's file record; the backup record and the length keep their values, unlike
// in TakeLoadedWave.
void RemoteFace::PcLinkSetWaveFile(CH_Num ch, const QString& name) { m_sys.GetArbFileInfo(ch) = QFileInfo(name); }

void RemoteFace::PcLinkTakeStreamedWave(CH_Num ch, bool carrier, const QString& name, int loaded) {
    TakeLoadedWave(ch, carrier, name, loaded);
}

// The record and its backup get the same file, so the two agree after a load from outside. Only
// the carrier has a length to store; for a modulating wave loaded is not used.
void RemoteFace::TakeLoadedWave(CH_Num ch, bool carrier, const QString& name, int loaded) {
    const QFileInfo file(name);
    if (carrier) {
        m_sys.GetArbFileInfo(ch) = file;
        m_sys.GetArbFInfoBak(ch) = file;
        m_sys.GetArbLen(ch) = loaded;
    } else {
        m_sys.GetModArbFileInfo(ch) = file;
        m_sys.GetModArbFileInfoBak(ch) = file;
    }
}

void RemoteFace::SetUsbNode(const char* node) {
    // The buffer is cleared and at most its size less one is copied, so the text always ends in a
    // zero; a longer node name is cut. node must not be null.
    std::memset(Bandwidth.DevPath, 0, sizeof Bandwidth.DevPath);
    std::strncpy(Bandwidth.DevPath, node, sizeof Bandwidth.DevPath - 1);
}

int RemoteFace::MaxWavePoints() { return ARB_MAX_POINTS; }

bool RemoteFace::IsWaveHead(QByteArray& bytes) {
    // The buffer is opened for reading only and the parsed head is thrown away, so the bytes stay
    // unchanged and only the verdict is returned.
    QBuffer head(&bytes);
    head.open(QIODevice::ReadOnly);
    ArbParam p{};
    return CArbReader::LoadArbHead(head, p);
}

bool RemoteFace::PcLinkLoadSettings(const unsigned char* data, int size) {
    // Null data is refused before the loader sees it. The wave records below are read again even
    // after a refusal, for both channels and with both values of the flag.
    const bool taken = data && LoadSysParamData(data, size, false);
    for (int c = 0; c < 2; ++c) {
        m_sys.LoadArbFileInfo(CH_Num(c), false);
        m_sys.LoadArbFileInfo(CH_Num(c), true);
    }
    return taken;
}

// Type 3 is the last entry of kSendModes, so DigitalSendOnce then goes by DArbSendMode.
void RemoteFace::PcLinkTakePattern() { HWinfo.DigitalType = kDigitalArbitrary; }

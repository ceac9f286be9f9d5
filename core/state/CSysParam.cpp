/*
 * Keeps the state shared by the menus, the wave files and the LEDs: two channel blocks of groups
 * and file records, plus the global HWinfo record, which the static accessors read and write in
 * place. The work mode and base wave live in HWinfo; BaseMenu and ModMenu translate them into a
 * slot of the channel's group table, and SetTopMenu puts a group in front. Stored file paths pass
 * through StoreFile on loading and on saving. Constructing SysParam hands the menu framework its
 * core, but Init must wait until HWinfo is loaded, because it reads the stored paths from there.
 */
#include "core/state/CSysParam.h"

#include "Param/menu/CDirectory.h"
#include "Param/menu/CGroupParam.h"
#include "Param/menu/MenuCore.h"
#include "core/synth/CArbReader.h"
#include "core/cal/CChCharacter.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "core/record/StorePaths.h"
#include "core/state/UserBinding.h"
#include "platform/seams/RegularFile.h"
#include "platform/seams/SafeFile.h"
#include "platform/seams/Root.h"
#include "Param/menu/CHostWindow.h"
#include "Param/menu/MenuRegistry.h"

#include <QByteArray>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <algorithm>
#include <cstring>

namespace {

// The menu framework's questions to the core, answered by the state model,
// the synthesis and the wave-file reader.
class CoreForMenus final : public MenuCore {
public:
    // Recomputes the slot from the base wave in HWinfo, so a change of wave reaches SLOT_BASE only
    // after this assignment.
    void ResetBaseMenu(CH_Num ch) override { SysParam[ch][SLOT_BASE] = SysParam.BaseMenu(ch); }
    bool IsBaseMenu(CH_Num ch) override { return SysParam.IsBaseMenu(ch); }
    bool IsSweepMenu(CH_Num ch) override { return SysParam.IsSweepMenu(ch); }
    bool IsModMenu(CH_Num ch) override { return SysParam.IsModMenu(ch); }
    const short* GetWaveMem(CH_Num ch) override { return CWaveGreate::GetWaveMem(ch); }
    void GreateWave(CGroupParam* group) override { CWaveGreate::GreateWave(group); }
    double GetLoad(CH_Num ch) override { return CSysParam::Character(ch)->GetLoad(); }
    void SetLoad(CH_Num ch, double ohm) override { CSysParam::Character(ch)->SetLoad(ohm); }
    bool CheckArb(const QFileInfo& file) override { return CArbReader::CheckArb(file); }
};
// Must stay defined above SysParam, whose constructor passes on its address: objects in one source
// file are constructed in the order of their definition.
CoreForMenus gCoreForMenus;

}  // namespace

CSysParam SysParam;

CGroupParam* CSysParam::TopMenu = nullptr;

namespace {

// Work mode of each modulation kind, in MOD_Type order.
const WORK_MODE kModWork[MOD_TYPE_COUNT] = {WORK_AM,  WORK_FM,   WORK_PM,   WORK_ASK, WORK_FSK, WORK_PSK,
                                            WORK_BPSK, WORK_QPSK, WORK_OSK, WORK_QAM, WORK_PWM, WORK_SUM};

// The modulation kind of a work mode, -1 when it is no modulation.
int ModTypeOfWork(int mode) {
    // Inverse of kModWork: the index found is also the offset from SLOT_MOD_FIRST, so the table
    // order and the slot order have to agree.
    for (int t = 0; t < MOD_TYPE_COUNT; ++t)
        if (kModWork[t] == mode) return t;
    return -1;
}

// Group slot of each base wave, in BASE_WAVE_TYPE order.
const GroupSlot kBaseSlot[] = {SLOT_SINE,  SLOT_SQUARE, SLOT_SINE,     SLOT_RAMP, SLOT_PULSE,
                               SLOT_NOISE, SLOT_ARB,    SLOT_HARMONIC, SLOT_DC};

constexpr int kArbPathField = 128;             // HWinfo path fields, NUL included
constexpr int kSourceExternal = 1;             // source choice index of "External"
constexpr int kManualSource = 2;               // source choice index of "Manual"

const char* const kStores[] = {StorePaths::ArbWaveLib, StorePaths::UserStore};

// Tests only for existence, without a store or suffix check; it decides whether a record may stay
// or gives way to the default file.
bool NamesExistingFile(const QFileInfo& rec) {
    return !rec.filePath().isEmpty() && QFileInfo(Root::Path(rec.filePath())).isFile();
}

// The board path of a file that lies inside one of the stores (by default
// the wave library or the user store), "." and ".." resolved and links
// followed; empty for any other path, so "/home/ArbWaveLib/../root/x" or a
// link out of a store is refused. A host path (a folder listing's entry) is
// taken as its board path.
template <size_t N = sizeof kStores / sizeof kStores[0]>
QString StoreFile(const QString& path, const char* const (&stores)[N] = kStores) {
    // Two tests follow: the cleaned text must start with a store, and the file reached through
    // links must lie in that same store. A link from one store into another, separate one is
    // therefore refused.
    const QString boardPath = Root::BoardPath(path);
    if (!boardPath.startsWith('/')) return QString();
    const QString clean = QDir::cleanPath(boardPath);
    const QFileInfo host(Root::Path(clean));
    if (!host.isFile()) return QString();
    const QString real = host.canonicalFilePath();
    for (const char* store : stores) {
        // The added slash keeps out siblings: with a store "/a/lib", the path "/a/lib2/x.bsv" does
        // not match "/a/lib/".
        const QString root = QString(store) + '/';
        if (!clean.startsWith(root)) continue;
        const QString realRoot = QFileInfo(Root::Path(QString(store))).canonicalFilePath();
        // An empty real root means the store itself does not exist; without this test the
        // comparison would be with a bare "/" and fit every absolute path. The cleaned board path
        // is returned, not the link's target.
        if (!realRoot.isEmpty() && real.startsWith(realRoot + '/')) return clean;
    }
    return QString();
}

bool IsWaveSuffix(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    return s == "bsv" || s == "csv";
}

QString UserFilePath(int n) { return QString(StorePaths::UserFileDir) + QString::number(n); }

}  // namespace

// Both members are references into the synthesis' memory, so they are bound here for good and the
// block owns no wave data.
CSysParam::CHParam::CHParam(CH_Num ch)
    : WaveMem(CWaveGreate::Memory(ch)), HarmonicSpan(CWaveGreate::GetHarmonicSpan(ch)) {}

CSysParam::CSysParam() { MenuRegistry::SetCore(&gCoreForMenus); }

void CSysParam::Init() {
    // Cleared before the groups exist, so GetMod and DrawWave find no mode group until one is
    // chosen.
    for (CHParam& b : m_ch) b[SLOT_MODE] = nullptr;
    TopMenu = nullptr;
    pCounter = nullptr;
    pDigital = nullptr;
    pStorage = nullptr;
    pUtility = nullptr;
    m_leds.Trig(false);
    CChCharacter::MakeChannels();
    // Each load falls back to the default file, so after these five calls every record has been
    // given a path.
    LoadArbFileInfo(CH1, false);
    LoadArbFileInfo(CH2, false);
    LoadArbFileInfo(CH1, true);
    LoadArbFileInfo(CH2, true);
    LoadUserFileInfo();
    for (CHParam& b : m_ch) b.ModArbFileInfoBak = QFileInfo();
}

// Every channel other than CH1 lands in the second block. Callers that may get the counter or
// digital channel must test IsAnalog first, or they would read CH2's data.
CSysParam::CHParam& CSysParam::Block(CH_Num ch) { return m_ch[ch == CH1 ? 0 : 1]; }

CSysParam::CHParam& CSysParam::operator[](int ch) { return Block(CH_Num(ch)); }

int& CSysParam::GetArbLen(CH_Num ch) { return Block(ch).ArbLen; }
QFileInfo& CSysParam::GetArbFileInfo(CH_Num ch) { return Block(ch).ArbFileInfo; }
QFileInfo& CSysParam::GetArbFInfoBak(CH_Num ch) { return Block(ch).ArbFileInfoBak; }
QFileInfo& CSysParam::GetModArbFileInfo(CH_Num ch) { return Block(ch).ModArbFileInfo; }
QFileInfo& CSysParam::GetModArbFileInfoBak(CH_Num ch) { return Block(ch).ModArbFileInfoBak; }

QFileInfo& CSysParam::GetUserFileInfo(int n) { return m_userFile[std::clamp(n, 0, USER_KEYS - 1)]; }

CGroupParam* CSysParam::GetMod(CH_Num ch) { return IsAnalog(ch) ? Block(ch)[SLOT_MODE] : nullptr; }

// HWinfo accessors -----------------------------------------------------------

WORK_MODE* CSysParam::WorkMode(CH_Num ch) { return reinterpret_cast<WORK_MODE*>(&ChRecord(ch).WorkMode); }
// Points at the field inside the channel's record, so a write through it changes HWinfo at once.
// The cast needs the enum and the field to have the same size.
BASE_WAVE_TYPE* CSysParam::BaseWave(CH_Num ch) { return reinterpret_cast<BASE_WAVE_TYPE*>(&ChRecord(ch).BaseWave); }
MOD_WAVE_TYPE* CSysParam::ModWave(CH_Num ch) { return reinterpret_cast<MOD_WAVE_TYPE*>(&ChRecord(ch).ModWave); }

void CSysParam::SetWorkMode(CH_Num ch, WORK_MODE mode) { ChRecord(ch).WorkMode = mode; }
void CSysParam::SetBaseWave(CH_Num ch, BASE_WAVE_TYPE wave) { ChRecord(ch).BaseWave = wave; }
bool CSysParam::IsWorkMode(CH_Num ch, WORK_MODE mode) { return ChRecord(ch).WorkMode == mode; }

WORK_MODE CSysParam::SetModWork(CH_Num ch, MOD_Type type) {
    // A type outside the table selects AM instead of reading past its end.
    const WORK_MODE mode = type >= 0 && type < MOD_TYPE_COUNT ? kModWork[type] : WORK_AM;
    SetWorkMode(ch, mode);
    return mode;
}

WORK_MODE CSysParam::SetModWork(CH_Num ch) { return SetModWork(ch, MOD_Type(ChRecord(ch).ModType)); }

// The stored top channel is used only if it is CH1 or CH2; with any other value the result is CH1.
CH_Num CSysParam::GetTopSignCh() { return IsAnalog(CH_Num(HWinfo.TopAnalogCh)) ? CH_Num(HWinfo.TopAnalogCh) : CH1; }

void CSysParam::SetCh(CH_Num ch, bool on) {
    // The channel number is also the bit number in ChOnBits, so the range is checked before the
    // shift; channel number 1, for example, uses mask 2.
    if (ch < CH1 || ch > CH_DIGITAL) return;
    if (on)
        HWinfo.ChOnBits |= 1 << ch;
    else
        HWinfo.ChOnBits &= ~(1 << ch);
    // The channel comes to the top when it is switched off as well.
    SetTopCh(ch);
}

bool CSysParam::IsSweep(CH_Num ch) { return IsAnalog(ch) && IsWorkMode(ch, WORK_SWEEP); }
bool CSysParam::IsBurst(CH_Num ch) { return IsAnalog(ch) && IsWorkMode(ch, WORK_BURST); }
// An idle channel counts as a base-wave channel too.
bool CSysParam::IsBase(CH_Num ch) { return IsAnalog(ch) && (IsWorkMode(ch, WORK_CONTINUOUS) || IsWorkMode(ch, WORK_IDLE)); }
bool CSysParam::IsMod(CH_Num ch) { return IsAnalog(ch) && ModTypeOfWork(*WorkMode(ch)) >= 0; }

bool CSysParam::IsAnalogMod(CH_Num ch) {
    if (!IsAnalog(ch)) return false;
    switch (*WorkMode(ch)) {
    case WORK_FM:
    case WORK_PM:
    case WORK_AM:
    case WORK_PWM:
    case WORK_SUM:
        return true;
    default:
        return false;
    }
}

// Group selection ------------------------------------------------------------

CGroupParam* CSysParam::BaseMenu(CH_Num ch) {
    const int wave = *BaseWave(ch);
    const int n = int(sizeof kBaseSlot / sizeof kBaseSlot[0]);
    // A wave number outside the table gives the sine group. Number 3 picks SLOT_RAMP, while 0 and
    // 2 both pick SLOT_SINE.
    return Block(ch)[wave >= 0 && wave < n ? kBaseSlot[wave] : SLOT_SINE];
}

CGroupParam* CSysParam::ModMenu(CH_Num ch) {
    const int type = ModTypeOfWork(*WorkMode(ch));
    // A channel without modulation gets its AM group. WORK_SUM is entry 11 of kModWork, so it
    // gives slot 15 + 11 = 26, the last one.
    return Block(ch)[SLOT_MOD_FIRST + (type < 0 ? MOD_AM : type)];
}

bool CSysParam::IsBaseMenu(CH_Num ch) { return IsAnalog(ch) && Block(ch)[SLOT_TOP] == BaseMenu(ch); }
bool CSysParam::IsModMenu(CH_Num ch) { return IsAnalog(ch) && Block(ch)[SLOT_TOP] == ModMenu(ch); }
bool CSysParam::IsSweepMenu(CH_Num ch) { return IsAnalog(ch) && Block(ch)[SLOT_TOP] == Block(ch)[SLOT_SWEEP]; }
// Also true when both slots are still null, so callers must check the group before using it.
bool CSysParam::TopMenuIsBase(CH_Num ch) { return Block(ch)[SLOT_BASE] == Block(ch)[SLOT_TOP]; }

bool CSysParam::IsTopMenu(CGroupParam* g) { return g == TopMenu; }

void CSysParam::SetTopMenu(CGroupParam* g) {
    // Null asks for CH1's sine group, which is itself null before the groups are built; TopMenu
    // then ends up null and nothing is initialised.
    if (!g) g = m_ch[0][SLOT_SINE];
    // The old group is released before the new one is initialised, even if they are the same.
    // TopMenu is set in between, so IsTopMenu is already true for the new group during its init.
    if (TopMenu) TopMenu->release();
    TopMenu = g;
    if (!g) return;
    g->init();
    SetTopCh(g->CH());
}

// Values through the groups' items ------------------------------------------

CParam* CSysParam::SlotItem(CH_Num ch, int slot, int which) {
    if (!IsAnalog(ch)) return nullptr;
    CGroupParam* g = Block(ch)[slot];
    // Null for a channel other than CH1 and CH2 or for an empty slot, so SlotValue yields 0 and a
    // setter does nothing.
    return g ? g->StateItem(GroupItem(which)) : nullptr;
}

double CSysParam::SlotValue(CH_Num ch, int slot, int which) {
    CParam* item = SlotItem(ch, slot, which);
    return item ? item->DoubleValue() : 0.0;
}

// This and the next three getters read the pulse group whatever the base wave is, so they are
// right for the channel only while that group's items hold its current values.
double CSysParam::GetBaseWaveFre(CH_Num ch) { return SlotValue(ch, SLOT_PULSE, GI_FREQ); }
double CSysParam::GetBaseWaveAmp(CH_Num ch) { return SlotValue(ch, SLOT_PULSE, GI_AMP); }
double CSysParam::GetBaseWaveOffset(CH_Num ch) { return SlotValue(ch, SLOT_PULSE, GI_OFFSET); }
double CSysParam::GetBaseWaveDuty(CH_Num ch) { return SlotValue(ch, SLOT_PULSE, GI_DUTY); }

void CSysParam::SetBaseWaveAmp(CH_Num ch, double vpp) {
    if (CParam* item = SlotItem(ch, SLOT_PULSE, GI_AMP)) item->SetValue(vpp);
}

double CSysParam::GetModWaveFre(CH_Num ch) {
    const int am = SLOT_MOD_FIRST + MOD_AM;
    CParam* wave = SlotItem(ch, am, GI_MOD_WAVE);
    // The AM group supplies wave and frequency for every kind of modulation. Noise has no
    // frequency item to read, so the fixed value stands in while an analog modulation is active.
    if (IsAnalogMod(ch) && wave && wave->IntValue() == MODWAVE_NOISE) return MOD_NOISE_FRE;
    return SlotValue(ch, am, GI_MOD_FREQ);
}

double CSysParam::GetModWaveTime(CH_Num ch) { return SlotValue(ch, SLOT_SWEEP, GI_SWEEP_TIME); }

double CSysParam::GetCurWorkModeMaxFreq(CH_Num ch) {
    const double base = GetBaseWaveFre(ch);
    // The sweep may run downwards, so the larger end counts: start 5000 and stop 100 give 5000.
    if (IsSweep(ch)) return std::max(SlotValue(ch, SLOT_SWEEP, GI_SWEEP_START), SlotValue(ch, SLOT_SWEEP, GI_SWEEP_STOP));
    // FM peaks at carrier plus deviation, for example 1000 + 200 = 1200.
    if (IsAnalog(ch) && IsWorkMode(ch, WORK_FM)) return base + SlotValue(ch, SLOT_MOD_FIRST + MOD_FM, GI_FM_DEV);
    if (IsAnalog(ch) && IsWorkMode(ch, WORK_FSK))
        return std::max(SlotValue(ch, SLOT_MOD_FIRST + MOD_FSK, GI_FSK_HOP), base);
    return base;
}

// Painting -------------------------------------------------------------------

void CSysParam::DrawWave(CH_Num ch, QWidget* widget) {
    if (!IsAnalog(ch)) return;
    CHParam& b = Block(ch);
    if (TopMenuIsBase(ch)) {
        if (!b[SLOT_BASE]) return;
        b[SLOT_BASE]->DrawWave(widget);
        // The indicator is drawn only while this group is the global top menu, so of two painted
        // channels at most one shows it.
        if (IsTopMenu(b[SLOT_BASE])) b[SLOT_BASE]->DrawIndicator(widget);
    } else if (b[SLOT_MODE]) {
        b[SLOT_MODE]->DrawWave(widget);
    }
}

// File records ---------------------------------------------------------------

bool CSysParam::IsValidArbFileName(QFileInfo& file) {
    // The suffix test ignores case, so "X.CSV" passes.
    return IsWaveSuffix(file.filePath()) && !StoreFile(file.filePath()).isEmpty();
}

bool CSysParam::SaveArbFileInfo(CH_Num ch, bool mod) {
    QFileInfo& rec = mod ? GetModArbFileInfo(ch) : GetArbFileInfo(ch);
    if (!IsValidArbFileName(rec)) return false;
    // Measured in UTF-8 bytes, not characters: at most 127 fit, leaving one for the NUL. A refusal
    // leaves the field as it was.
    const QByteArray path = StoreFile(rec.filePath()).toUtf8();
    // A path cut to fit would name another file: refuse it instead.
    if (path.size() >= kArbPathField) return false;
    char* field = mod ? ChRecord(ch).ModArbFile : ChRecord(ch).ArbFile;
    // Clears the rest of a longer earlier path and supplies the closing NUL.
    std::memset(field, 0, kArbPathField);
    std::memcpy(field, path.constData(), path.size());
    return true;
}

bool CSysParam::LoadArbFileInfo(CH_Num ch, bool mod) {
    const char* field = mod ? ChRecord(ch).ModArbFile : ChRecord(ch).ArbFile;
    // The length is bounded because a field filled to its end would have no NUL to stop at.
    QFileInfo stored(QString::fromUtf8(field, int(strnlen(field, kArbPathField))));
    QFileInfo& rec = mod ? GetModArbFileInfo(ch) : GetArbFileInfo(ch);
    // A refused path leaves the record alone; the next line replaces it only if its file is gone
    // too.
    if (IsValidArbFileName(stored)) rec = QFileInfo(StoreFile(stored.filePath()));
    if (!NamesExistingFile(rec)) rec = QFileInfo(StorePaths::DefaultArbFile);
    return true;
}

bool CSysParam::LoadUserFileInfo() {
    for (int n = 0; n < USER_KEYS; ++n) {
        QFileInfo& rec = m_userFile[n];
        QByteArray text;
        // The bound of 256 is one over the limit, so that an overlong text can be recognised and
        // refused by Decode rather than pass as a complete path. An unreadable file resets the key
        // to the default.
        if (!RegularFile::Read(Root::Path(UserFilePath(n)).toStdString(), UserBinding::kMaxBytes + 1, text)) {
            rec = QFileInfo(StorePaths::DefaultArbFile);
            continue;
        }
        // User keys have their own, wider choice of roots than the arbitrary-wave records, and no
        // suffix is demanded here.
        const QString path = StoreFile(UserBinding::Decode(text), UserBinding::kRoots);
        if (!path.isEmpty()) rec = QFileInfo(path);
        if (!NamesExistingFile(rec)) rec = QFileInfo(StorePaths::DefaultArbFile);
    }
    return true;
}

bool CSysParam::SaveUserFileInfo() {
    constexpr mode_t kFileMode = 0644;
    for (int n = 0; n < USER_KEYS; ++n) {
        const QByteArray path = UserBinding::Encode(StoreFile(m_userFile[n].filePath(), UserBinding::kRoots));
        // A record that may not be written is skipped, which leaves the key's previous binding
        // file in place.
        if (path.isEmpty()) continue;
        const QString dir = Root::Path(QString(StorePaths::UserFileDir));
        // mkdir creates only the last directory level, so its parent has to exist.
        if (!QDir(dir).exists() && !QDir().mkdir(dir)) {
            qDebug("creat dir erro:%s", "/home/root/");
            return false;
        }
        const std::string host = Root::Path(UserFilePath(n)).toStdString();
        QByteArray stored;
        // An unchanged binding is not written again, which spares the storage.
        if (RegularFile::Read(host, UserBinding::kMaxBytes + 1, stored) && stored == path) continue;
        // Something other than a file at the path (a FIFO would block) is left alone.
        const QFileInfo at(QString::fromStdString(host));
        if (at.exists() && !at.isFile()) continue;
        SafeFile::Write(host, path.constData(), size_t(path.size()), kFileMode);
    }
    return true;
}

// Trigger connector ----------------------------------------------------------

CH_Num CSysParam::VerdictTrogIO(CH_Num ch) {
    // The channel passed in wins a conflict, so callers pass the one just changed. The connector
    // value is 0 for unused, 1 for external input, 2 for CH1's output and 3 for CH2's.
    const int self = ch == CH1 ? 0 : 1, other = 1 - self;
    HWinfoParam& me = HWinfo.Ch[self];
    HWinfoParam& them = HWinfo.Ch[other];
    int connector;
    // An external source needs the connector as an input, so both trigger outputs go off.
    if (me.Source == kSourceExternal) {
        connector = 1;
        me.TrigOut = 0;
        them.TrigOut = 0;
    } else if (me.TrigOut != 0) {
        connector = self + 2;
        // The connector cannot be input and output at once, so the other channel loses its
        // external source. With CH1 putting out and CH2 on External, a call for CH1 gives
        // connector 2 and CH2 source 0.
        if (them.Source == kSourceExternal) them.Source = 0;
        them.TrigOut = 0;
    } else if (them.Source == kSourceExternal) {
        connector = 1;
        them.TrigOut = 0;
    } else {
        // This channel makes no claim, so the other's output keeps the connector: for CH1 that is
        // 1 + 2 = 3.
        connector = them.TrigOut != 0 ? other + 2 : 0;
    }
    HWinfo.TrigConnector = connector;
    return ch;
}

// LEDs -----------------------------------------------------------------------

CPanelLeds::Lit CSysParam::LedInputs() {
    CPanelLeds::Lit lit;
    for (CH_Num ch : {CH1, CH2, CH_COUNTER, CH_DIGITAL}) lit.on[ch] = ChState(ch);
    // The wave keys follow the top analog channel, or CH1 while the counter or digital channel is
    // on top.
    lit.baseWave = *BaseWave(GetTopSignCh());
    return lit;
}

unsigned CSysParam::LedSatus() { return m_leds.Word(LedInputs()); }
void CSysParam::UpdateLED() { m_leds.Update(LedInputs()); }
int CSysParam::GetKeysStatus(int letter) { return CPanelLeds::KeyStatus(LedSatus(), letter); }

// Manual trigger ---------------------------------------------------------------

bool CSysParam::IsManualCh(CH_Num ch) {
    // The channel must be switched on and set to the manual source; of the work modes, only sweep
    // and ungated burst then qualify.
    if (!IsAnalog(ch) || !ChState(ch) || ChRecord(ch).Source != kManualSource) return false;
    return IsSweep(ch) || (IsBurst(ch) && ChRecord(ch).BurstType != BURST_GATED);
}

bool CSysParam::IsManual() { return TopMenu && IsManualCh(TopMenu->CH()); }

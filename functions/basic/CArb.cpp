/*
 * Loads a wave file into an analog channel's memory and keeps the soft keys, frequency and levels
 * in step with that file and the work mode. LoadArbData does the reading: the constructor and
 * Execute reach it through UpdateItem, and Onkey calls it after each key, so a newly picked file
 * is read at once. The point count, the picked file and the loaded file are references into
 * SysParam, so assigning to them changes the stored channel state. Execute then passes the table,
 * mode, levels, frequency, phase and Play Mode to CSetParam.
 */
#include "functions/basic/CArb.h"

#include "Param/data/CData.h"
#include "Param/menu/CFileBrowse.h"
#include "Param/items/CParamAmp.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamOffset.h"
#include "Param/items/CParamStr.h"
#include "core/synth/ArbParam.h"
#include "core/synth/CArbFileDir.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "core/record/WaveMemLayout.h"
#include "functions/PreviewCaption.h"
#include "platform/seams/Root.h"

#include <QDir>
#include <QWidget>

namespace {

constexpr int kSelText = 43, kPlayText = 96;
constexpr int kPlayOn = 1;
constexpr int kFreqPosition = 2;  // of the Play Mode layout

// The browser's window over the channel's half of the screen.
constexpr int kWinX = 10, kWinPitch = 335, kWinY = 128, kWinW = 327, kWinH = 312, kWinHNarrow = 280;
constexpr int kRadioX = 25, kFileX = 60, kIndexX = 280;

constexpr int kCaptionDigits = 8;

// Host and board paths both go through the board form to one host form, so they can be compared as
// text. canonicalFilePath also resolves links but is empty for a file that does not exist; the
// cleaned path is used then, so missing files still compare.
QString HostFile(const QFileInfo& f) {
    const QString host = Root::Path(Root::BoardPath(f.absoluteFilePath()));
    const QString real = QFileInfo(host).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(host) : real;
}

}  // namespace

CArb::CArb(CH_Num ch, const _MenuTEXT* text, int* selection)
    : CGroupParam(ch, text, selection),
      m_count(SysParam.GetArbLen(ch)),
      m_items(ch, WAVE_ARB),
      m_file(SysParam.GetArbFileInfo(ch)),
      m_loaded(SysParam.GetArbFInfoBak(ch)) {
    // Until a load succeeds the count is 0, which keeps UpdateItem from deriving a play frequency
    // from a stored count.
    m_count = 0;
    arbSel = new CArbFileDir(this, ch, CLan::MStr(MSTR_INDEX(kSelText)), MT_TDF_DIR, m_file, nullptr);
    playMode = new CParamStr(ch, CLan::MStr(MSTR_INDEX(kPlayText)), ChRecord(ch).ArbPlayMode, 2, CLan::TStr(TXT_OFF),
                             CLan::TStr(TXT_ON));
    // With no loaded file SameFile is false, so UpdateItem reads a stored choice again. arbSel and
    // playMode must exist before that call, which uses both.
    m_loaded = QFileInfo();
    UpdateItem();
}

// Groups live until the program ends; this matters to short-lived ones (tests).
CArb::~CArb() {
    delete playMode;
    arbSel->DeleteChildren();  // the browser's tree is the group's
    delete arbSel;
}

// An empty path matches nothing, not even another empty one, so a cleared m_loaded never blocks a
// load.
bool CArb::SameFile(const QFileInfo& a, const QFileInfo& b) {
    if (a.filePath().isEmpty() || b.filePath().isEmpty()) return false;
    return HostFile(a) == HostFile(b);
}

short* CArb::Area() { return CWaveGreate::GetWaveMem(CH()) + WM_ARB; }

bool CArb::Playing() { return playMode->IntValue() == kPlayOn; }

void CArb::init() {
    CDirectory::init();
    // The window area belongs to the browser class, so the group sets its own half here. Channel
    // value 0 starts at x 10 and value 1 at 335 + 10 = 345; the width of 327 leaves 8 px between
    // the two.
    CFileBrowse::SetWinArea(kWinPitch * CH() + kWinX, kWinY, kWinW, CSysParam::IsOpenCntDgt() ? kWinHNarrow : kWinH);
    CFileBrowse::SetFileShowPos(kRadioX, kFileX, kIndexX);
}

void CArb::LoadArbData() {
    const CH_Num ch = CH();
    if (!m_file.filePath().isEmpty() && !SameFile(m_file, m_loaded)) {
        ArbParam head{};
        // A positive result is the point count and 0 a refusal. A negative one enters neither
        // branch below: the choice stays and the next call tries it again.
        const int n = CArbFileDir::LoadArbFile(ch, head, m_file, Area(), nullptr);
        if (n > 0) {
            m_count = n;
            m_loaded = m_file;
            SysParam.SaveArbFileInfo(ch, false);
            if (head.frequency > 0) m_items.freqPeriod->SetValue(head.frequency);
            if (head.Vpp > 0) {
                // Selector 0 shows Amp and Offset, the first members of their pairs, so the next
                // level check starts from the values set here and moves High and Low to fit.
                ChRecord(ch).LevelSel = 0;
                m_items.amp->SetValue(head.Vpp);
                m_items.offset->SetValue(head.offset);
            } else if (head.high > head.low) {
                // Levels without a Vpp: the amplitude and offset stay, the
                // next range check puts the levels back in step with them.
                ChRecord(ch).LevelSel = 0;
                m_items.low->SetValue(head.low);
                m_items.high->SetValue(head.high);
            }
        } else if (n == 0) {
            // Refused (the reader said so): dropped, or every key would try it again.
            m_file = m_loaded;
        }
    }
    // Runs whether or not a file was read just now.
    CSetParam::SetBaseWaveData(ch, Area(), WAVE_POINTS, CSetParam::kBothBanks);
}

void CArb::UpdateItem() {
    LoadArbData();
    const CH_Num ch = CH();
    const WORK_MODE mode = *CSysParam::WorkMode(ch);
    CBasicWaveItems& i = m_items;
    std::vector<CParam*> keys;
    if (mode == WORK_CONTINUOUS) {
        // freqPeriod must stay at position 2 here, because Onkey recognises it by kFreqPosition.
        keys = {arbSel, playMode, i.freqPeriod, i.ampHigh, i.offsetLow};
        if (!Playing()) keys.push_back(i.phase);
    } else if (mode == WORK_SWEEP) {
        keys = {arbSel, i.ampHigh, i.offsetLow, i.phase};
    } else if (mode == WORK_PSK) {
        keys = {arbSel, i.freqPeriod, i.ampHigh, i.offsetLow};
    } else {
        keys = {arbSel, i.freqPeriod, i.ampHigh, i.offsetLow, i.phase};
    }
    std::vector<SoftKeyCell> cells;
    // The size before the push is the next free position, so cells run from 0 without gaps.
    for (CParam* k : keys) cells.push_back({k, int(cells.size())});
    if (mode == WORK_CONTINUOUS && Playing() && m_count > 0) {
        // One pass over the points is one period: 1000 points give 510e6 / 1000 = 510 kHz and
        // about 1.96 µs. The count test above also prevents a division by zero.
        i.freq->SetValue(kPointRate / m_count);
        i.freqPeriod->CheckRange();
        i.period->SetValue(m_count / kPointRate);
        i.period->CheckRange();
    }
    // Clearing Play Mode outside Continuous also keeps Onkey from blocking whatever item sits at
    // position 2 in the other layouts.
    if (mode != WORK_CONTINUOUS) playMode->SetValue(0);
    if (mode == WORK_PSK) i.phase->SetValue(0.0);
    LayOut(*this, cells);
}

RUN_INFO CArb::Onkey(KBD_KEY key, int count) {
    // The frequency follows the points while they play: keys that would edit
    // it go nowhere; soft keys and the knob still move on.
    const bool editsFrequency = Playing() && Sel() == kFreqPosition && key >= KEY_0 && key <= KEY_OK;
    // A blocked key still reports RUN_OK, and the load below runs for it too.
    const RUN_INFO r = editsFrequency ? RUN_OK : CGroupParam::Onkey(key, count);
    LoadArbData();
    return r;
}

RUN_INFO CArb::CheckRange() {
    m_items.freqPeriod->CheckRange();
    m_items.CheckLevels(Cur());
    return RUN_OK;
}

RUN_INFO CArb::Execute() {
    const CH_Num ch = CH();
    // Must come first: it may load a file and derive the play frequency that SetFre sends below.
    UpdateItem();
    CSetParam::SetBaseWaveData(ch, Area(), WAVE_POINTS, CSetParam::kBothBanks);
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
    CSetParam::SetBaseWaveType(ch);
    // The phase is 0 while the levels and frequency are written; the item's own value follows
    // them.
    CSetParam::SetPhase(ch, 0.0);
    CSetParam::SetAmpOffset(ch, SysParam.GetCurWorkModeMaxFreq(ch), m_items.amp->DoubleValue(),
                            m_items.offset->DoubleValue());
    CSetParam::SetFre(m_items.freqPeriod);
    CSetParam::SetPhase(m_items.phase);
    CSetParam::SetArbPlayEN(playMode);
    return RUN_OK;
}

QString CArb::Caption() {
    return CData::DoubleToStr(m_count, kCaptionDigits, 1, UINT_NUMBER, ',') + ' ' +
           QString::fromUtf8(*CLan::TStr(TXT_POINTS));
}

QRect CArb::CaptionBox() { return PreviewCaption::Box(CH()); }

int CArb::DrawModWave(QWidget* widget) {
    if (IsAnalog(CH())) PreviewCaption::Draw(widget, CH(), Caption());
    return 0;
}

std::vector<CParam*> CArb::Entries() { return m_items.Entries({arbSel, playMode}); }

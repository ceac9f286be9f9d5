/*
 * Supplies what the modulation kinds with a modulating wave share: source and wave choices, the
 * arbitrary-file browser, file loading and the soft-key layout. Two file records drive the
 * loading: m_file is the chosen file and m_fileBak the last one loaded, and a difference between
 * their paths triggers a load. Derived classes call LoadArbData and LayOutWave from their own
 * steps.
 */
#include "functions/mod/CModWave.h"

#include "Param/menu/CFileBrowse.h"
#include "Param/items/CParamStr.h"
#include "Param/texts/TextSlots.h"
#include "core/synth/CArbFileDir.h"
#include "core/state/CSysParam.h"
#include "functions/PreviewCaption.h"
#include "functions/mod/ModRows.h"

#include <QWidget>

namespace {
constexpr int kArbSelText = 43;  // MStr "ArbSel"
constexpr int kPointsText = 24;  // TStr "Points"
}  // namespace

CModWave::CModWave(CH_Num ch, const _MenuTEXT* text, MOD_Type kind, const ChoiceRow& source)
    : CMod(ch, text, kind),
      m_file(SysParam.GetModArbFileInfo(ch)),
      m_fileBak(SysParam.GetModArbFileInfoBak(ch)),
      m_source(Own(MakeChoice(ch, source))),
      m_wave(Own(MakeChoice(ch, ModRows::Wave))),
      m_arbSel(Own(new CArbFileDir(this, ch, MenuText(kArbSelText), MT_TDF_DIR, m_file, nullptr))) {
    // An empty backup makes a stored file path count as new, so the first LoadArbData with an
    // arbitrary wave loads it.
    m_fileBak = QFileInfo();
}

// Groups and their items live until the program ends; tests make short-lived ones.
CModWave::~CModWave() {
    m_arbSel->DeleteChildren();  // the browser's tree is the group's
}

void CModWave::init() {
    CDirectory::init();
    const int height = CSysParam::IsOpenCntDgt() ? 280 : 312;
    // A channel value of 0 puts the browser's left edge at 10, a value of 1 at 345.
    CFileBrowse::SetWinArea(CH() * 335 + 10, 128, 327, height);
    CFileBrowse::SetFileShowPos(25, 60, 280);
}

RUN_INFO CModWave::Onkey(KBD_KEY key, int count) {
    // The base class must act first, since the key may change the file or the wave that
    // LoadArbData checks.
    const RUN_INFO result = CGroupParam::Onkey(key, count);
    LoadArbData();
    return result;
}

void CModWave::LoadArbData() {
    const CH_Num ch = CH();
    if (*CSysParam::ModWave(ch) != MODWAVE_ARB || IsCode6()) return;
    if (m_file.filePath() == m_fileBak.filePath()) return;
    ArbParam param{};
    // A positive result is the point count, a negative one restores the last loaded file, and zero
    // forgets both files.
    const int n = CArbFileDir::LoadArbFile(ch, param, m_file, nullptr, ModTable(true));
    if (n > 0) {
        m_points = n;
        m_fileBak = m_file;
        SysParam.SaveArbFileInfo(ch, true);
    } else if (n < 0) {
        // Without an earlier file the chosen path stays, so the next call tries it again.
        if (!m_fileBak.filePath().isEmpty()) m_file = m_fileBak;
    } else {
        m_file = QFileInfo();
        m_fileBak = QFileInfo();
    }
}

QString CModWave::Caption(int points) {
    return QString::asprintf("%d%s", points, *ShortText(kPointsText));
}

QRect CModWave::CaptionBox(CH_Num ch) { return PreviewCaption::Box(ch); }

int CModWave::DrawModWave(QWidget* widget) {
    if (IsArb()) PreviewCaption::Draw(widget, CH(), Caption(m_points));
    return 0;
}

CParam* CModWave::StateItem(GroupItem which) { return which == GI_MOD_WAVE ? m_wave : nullptr; }

bool CModWave::IsExternal() const { return m_source->IntValue() != 0; }

bool CModWave::IsCode6() const { return IsExternalCode(m_source); }

int CModWave::WaveValue() const { return m_wave->IntValue(); }

MOD_WAVE_TYPE CModWave::SentWaveType(bool external) const {
    return external ? MODWAVE_EXTERNAL : MOD_WAVE_TYPE(WaveValue());
}

std::vector<CParam*> CModWave::WaveEntries(const std::vector<CParam*>& own) const {
    // ArbSel is listed here whatever the wave, unlike in the soft-key layout.
    std::vector<CParam*> items{m_source, m_wave, m_arbSel};
    items.insert(items.end(), own.begin(), own.end());
    return EntriesWith(items);
}

void CModWave::LayOutWave(CParam* first, CParam* second, CParam* freq, CParam* amount) {
    if (IsExternal()) {
        LayOutItems({m_source, amount});
        return;
    }
    std::vector<CParam*> items{m_source, m_wave};
    if (IsArb()) items.push_back(m_arbSel);
    // The frequency is recognised by pointer, not by position, so either key order works. For FM
    // with noise this leaves Source, Wave and deviation.
    for (CParam* item : {first, second})
        if (item != freq || !IsNoise()) items.push_back(item);
    LayOutItems(items);
}

/*
 * Builds the frequency, level and phase items of a basic wave, keeps amplitude, offset, high and
 * low consistent, and lays the items out by work mode. A group chooses its parts at construction;
 * the items of a part left out stay null, and the checks, Layout and Entries allow for that.
 * CheckLevels makes a temporary frequency item and hands it to CheckEditedPair, falling back to
 * the amplitude rules when neither level pair is selected.
 */
#include "functions/basic/CBasicWaveItems.h"

#include "Param/items/CParamAmp.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamOffset.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/WaveMemLayout.h"
#include "core/record/ChRecord.h"
#include "functions/CCheckParam.h"
#include "functions/basic/BasicWaveRows.h"

// Each pair gets its members in a fixed order, so selector 0 is Freq, Amp or Offset and 1 is
// Period, High or Low. ampHigh and offsetLow are bound to the same LevelSel: switching one to its
// level switches the other too.
CBasicWaveItems::CBasicWaveItems(CH_Num ch, BASE_WAVE_TYPE limitWave, int parts) : m_ch(ch) {
    HWinfoParam& rec = ChRecord(ch);
    if (parts & TIME) {
        freq = MakeItem(ch, BasicRows::Freq, limitWave);
        period = MakeItem(ch, BasicRows::Period, limitWave);
        freqPeriod = new CParamDMTime(ch, rec.TimeSel);
        freqPeriod->Add(freq, -1);
        freqPeriod->Add(period, -1);
    }
    if (parts & LEVELS) {
        amp = new CParamAmp(ch, rec.AmpUnit);
        high = MakeItem(ch, BasicRows::High, limitWave);
        ampHigh = new CParamAmplitude(ch, rec.LevelSel);
        ampHigh->Add(amp, -1);
        ampHigh->Add(high, -1);
        offset = MakeItem(ch, BasicRows::Offset, limitWave);
        low = MakeItem(ch, BasicRows::Low, limitWave);
        // Takes amp as well, so amp has to be built before it.
        offsetLow = new CParamOffset(ch, rec.LevelSel, amp);
        offsetLow->Add(offset, -1);
        offsetLow->Add(low, -1);
    }
    if (parts & PHASE) phase = MakeItem(ch, BasicRows::Phase, limitWave);
}

// Groups live until the program ends; this matters to short-lived ones (tests).
CBasicWaveItems::~CBasicWaveItems() {
    // Each pair goes before its members, and offsetLow before the amp it was given. Parts never
    // built are null, which delete ignores.
    delete phase;
    delete offsetLow;
    delete low;
    delete offset;
    delete ampHigh;
    delete high;
    delete amp;
    delete freqPeriod;
    delete period;
    delete freq;
}

// The item works on the caller's double, which must outlive it. CheckLevels declares f before F,
// so F is destroyed first.
std::unique_ptr<CParamDouble> CBasicWaveItems::FrequencyItem(CH_Num ch, double& value) {
    return std::unique_ptr<CParamDouble>(MakeItem(ch, BasicRows::Freq, WAVE_SINE, value));
}

bool CBasicWaveItems::CheckEditedPair(CParam* F, CParam* selected) {
    if (!selected || !ampHigh) return false;
    UintType shown = UINT_NONE;
    ampHigh->GetDispMode(shown);
    // A voltage display means the pairs show High and Low; otherwise they show Amp and Offset. The
    // shown values are bounded first and the hidden pair is then worked out from them, so swapping
    // the two calls would derive it from unchecked values.
    const bool levels = shown == UINT_VOLTAGE;
    if (selected == ampHigh) {
        if (levels) {
            CCheckParam::CheckHigh(F, high, low);
            CCheckParam::CheckAmpOffset(F, amp, offset, high, low);
        } else {
            CCheckParam::CheckAmp(F, amp, offset);
            CCheckParam::CheckHighLow(F, amp, offset, high, low);
        }
        return true;
    }
    if (selected == offsetLow) {
        if (levels) {
            CCheckParam::CheckLow(F, high, low);
            CCheckParam::CheckAmpOffset(F, amp, offset, high, low);
        } else {
            CCheckParam::CheckOffset(F, amp, offset);
            CCheckParam::CheckHighLow(F, amp, offset, high, low);
        }
        return true;
    }
    return false;
}

void CBasicWaveItems::CheckLevels(CParam* selected) {
    if (!amp) return;
    double f = SysParam.GetCurWorkModeMaxFreq(m_ch);
    const std::unique_ptr<CParamDouble> F = FrequencyItem(m_ch, f);
    // With another item selected, such as the frequency, the amplitude leads and the levels follow
    // it, whichever pair is on show.
    if (CheckEditedPair(F.get(), selected)) return;
    CCheckParam::CheckAmp(F.get(), amp, offset);
    CCheckParam::CheckHighLow(F.get(), amp, offset, high, low);
}

// Null items, extras included, take no position. A full set in PSK puts freqPeriod at 0, ampHigh
// at 1 and offsetLow at 2, so extras start at 3.
std::vector<SoftKeyCell> CBasicWaveItems::Layout(const std::vector<CParam*>& extras) const {
    const WORK_MODE mode = *CSysParam::WorkMode(m_ch);
    std::vector<CParam*> items;
    if (mode != WORK_SWEEP) items.push_back(freqPeriod);
    items.push_back(ampHigh);
    items.push_back(offsetLow);
    if (mode != WORK_PSK) items.push_back(phase);
    items.insert(items.end(), extras.begin(), extras.end());
    std::vector<SoftKeyCell> cells;
    for (CParam* item : items)
        if (item) cells.push_back({item, int(cells.size())});
    return cells;
}

std::vector<CParam*> CBasicWaveItems::Entries(const std::vector<CParam*>& extras) const {
    std::vector<CParam*> items;
    // The casts give the braced list a single element type. Only the set's own items are tested
    // for null; extras are passed on as they are.
    for (CParam* item : {static_cast<CParam*>(freqPeriod), static_cast<CParam*>(ampHigh),
                         static_cast<CParam*>(offsetLow), static_cast<CParam*>(phase)})
        if (item) items.push_back(item);
    items.insert(items.end(), extras.begin(), extras.end());
    return items;
}

// Reads amp and offset directly, so the set must have been built with LEVELS.
void CBasicWaveItems::WriteFrame() {
    CSetParam::SetBaseWaveData(m_ch, CWaveGreate::GetWaveMem(m_ch) + WM_BASE, WAVE_POINTS, CSetParam::kBothBanks);
    CSetParam::SetWorkMode(m_ch, CSysParam::ChState(m_ch), *CSysParam::WorkMode(m_ch));
    CSetParam::SetBaseWaveType(m_ch);
    CSetParam::SetFre(freqPeriod);
    CSetParam::SetAmpOffset(m_ch, SysParam.GetCurWorkModeMaxFreq(m_ch), amp->DoubleValue(), offset->DoubleValue());
    CSetParam::SetPhase(phase);
}

// Amplitude and offset come as the single items, not the pairs, so the answer does not depend on
// whether High and Low are on show.
CParam* CBasicWaveItems::StateItem(GroupItem which) const {
    switch (which) {
    case GI_FREQ: return freqPeriod;
    case GI_AMP: return amp;
    case GI_OFFSET: return offset;
    default: return nullptr;
    }
}

#pragma once
#include "Param/menu/CGroupParam.h"
#include "functions/GroupLayout.h"

#include <memory>
#include <vector>

class CParam;
class CParamAmp;
class CParamAmplitude;
class CParamDMTime;
class CParamDouble;
class CParamOffset;

// The value items a basic-wave group shows on one analog channel, built from
// BasicRows and bound to the channel's record: the Freq/Period pair, the
// Amp/High pair (sharing its selector with the Offset/Low pair) and the
// phase. The set owns its items; the group only places them.
//
// It also holds what those groups share around the items: the amplitude and
// offset step of their CheckRange and their soft keys by work mode.
class CBasicWaveItems {
public:
    // Which parts a group has; the levels are the amplitude, high, offset and
    // low items with their two pairs.
    enum Parts { TIME = 1, LEVELS = 2, PHASE = 4, ALL = TIME | LEVELS | PHASE };

    // limitWave: the wave whose model limits bound the frequency and period.
    CBasicWaveItems(CH_Num ch, BASE_WAVE_TYPE limitWave, int parts = ALL);
    ~CBasicWaveItems();
    CBasicWaveItems(const CBasicWaveItems&) = delete;
    CBasicWaveItems& operator=(const CBasicWaveItems&) = delete;

    // The frequency item F the rules check against: a Freq item on the given
    // double, bounded as the sine's.
    static std::unique_ptr<CParamDouble> FrequencyItem(CH_Num ch, double& value);

    // The rule pair for the item being edited: for the Amp/High or the
    // Offset/Low pair, the shown item keeps its value, the other item of the
    // pair moves and the hidden pair follows. False, and nothing done, for
    // any other item.
    bool CheckEditedPair(CParam* F, CParam* selected);
    // The whole amplitude and offset step against the highest frequency of
    // the channel's mode: the edited pair's rules, else the amplitude window
    // and the levels from it.
    void CheckLevels(CParam* selected);

    // The basic soft keys for the channel's work mode (no frequency in the
    // sweep, which owns it; no phase in PSK, which owns it), then extras on
    // the following keys and rows.
    std::vector<SoftKeyCell> Layout(const std::vector<CParam*>& extras = {}) const;
    // Every basic item the set has, in any mode, then extras.
    std::vector<CParam*> Entries(const std::vector<CParam*>& extras = {}) const;

    // The sine's Execute frame, which the ramp shares: the channel's base
    // table, the work mode, the wave type, the frequency, the amplitude and
    // offset, the phase.
    void WriteFrame();

    // The item of a value the state model reads; null when the set lacks it.
    CParam* StateItem(GroupItem which) const;

    CH_Num CH() const { return m_ch; }

    CParamDouble* freq = nullptr;
    CParamDouble* period = nullptr;
    CParamDMTime* freqPeriod = nullptr;
    CParamAmp* amp = nullptr;
    CParamDouble* high = nullptr;
    CParamAmplitude* ampHigh = nullptr;
    CParamDouble* offset = nullptr;
    CParamDouble* low = nullptr;
    CParamOffset* offsetLow = nullptr;
    CParamDouble* phase = nullptr;

private:
    CH_Num m_ch;
};

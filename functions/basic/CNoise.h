#pragma once
#include "Param/menu/CGroupParam.h"
#include "core/record/ChannelState.h"
#include "functions/basic/CBasicWaveItems.h"

// The noise group of an analog channel (slot 7): amplitude or high level and
// offset or low level. Its table repeats at a fixed rate, held by a frequency
// item no soft key shows.
class CNoise : public CGroupParam {
public:
    CNoise(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CNoise() override;

    RUN_INFO CheckRange() override;
    // The range check, the noise table, the fixed frequency, the work mode,
    // the wave type, the amplitude and offset as for 0 Hz.
    RUN_INFO Execute() override;
    CParam* StateItem(GroupItem which) override;

    CBasicWaveItems& Items() { return m_items; }
    CParamDouble* freq;

    // The clock / 16384: the rate at which the table repeats.
    static constexpr double kRepeatFre = kFpgaClockHz / 16384;

private:
    CBasicWaveItems m_items;
};

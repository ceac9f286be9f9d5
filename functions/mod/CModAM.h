#pragma once
#include "functions/mod/CModWave.h"

class CParamDouble;

// Amplitude modulation (group slot 15): Source, Wave, Freq and Depth. The
// first modulation group of a channel, so it makes the Type choice.
class CModAM : public CModWave {
public:
    CModAM(CH_Num ch, const _MenuTEXT* text);
    ~CModAM() override;

    // Lowers the carrier amplitude so that the depth fits the output (120 %
    // counts as 110 %), then clamps the listed items.
    RUN_INFO CheckRange() override;
    RUN_INFO Execute() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;
    CParam* StateItem(GroupItem which) override;

    CParamDouble* Freq() const { return m_freq; }
    CParamDouble* Depth() const { return m_depth; }

private:
    CParamDouble* m_freq;
    CParamDouble* m_depth;
};

#pragma once
#include "functions/mod/CModWave.h"

class CParamDouble;

// The sum of carrier and modulating wave (group slot 26): Source, Wave,
// Freq and Depth, the share of the modulating wave.
class CModSUM : public CModWave {
public:
    CModSUM(CH_Num ch, const _MenuTEXT* text);
    ~CModSUM() override;

    // The FPGA gets the complement of the depth.
    RUN_INFO Execute() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;

    CParamDouble* Freq() const { return m_freq; }
    CParamDouble* Depth() const { return m_depth; }

private:
    CParamDouble* m_freq;
    CParamDouble* m_depth;
};

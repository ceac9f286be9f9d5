#pragma once
#include "functions/mod/CModWave.h"

class CParamDouble;

// Frequency modulation (group slot 16): Source, Freq, Wave and Freq Dev.
class CModFM : public CModWave {
public:
    CModFM(CH_Num ch, const _MenuTEXT* text);
    ~CModFM() override;

    // Bounds the deviation by the carrier: min(fc, fmax - fc) of its wave.
    // Checks no other item.
    RUN_INFO CheckRange() override;
    // The amplitude and offset are programmed for carrier plus deviation.
    RUN_INFO Execute() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;
    CParam* StateItem(GroupItem which) override;

    CParamDouble* Freq() const { return m_freq; }
    CParamDouble* Dev() const { return m_dev; }

private:
    CParamDouble* m_freq;
    CParamDouble* m_dev;
};

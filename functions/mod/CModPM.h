#pragma once
#include "functions/mod/CModWave.h"

class CParamDouble;

// Phase modulation (group slot 17): Source, Freq, Wave and Phase Dev; the
// deviation comes before the frequency on the soft keys.
class CModPM : public CModWave {
public:
    CModPM(CH_Num ch, const _MenuTEXT* text);
    ~CModPM() override;

    RUN_INFO Execute() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;

    CParamDouble* Freq() const { return m_freq; }
    CParamDouble* Dev() const { return m_dev; }

private:
    CParamDouble* m_freq;
    CParamDouble* m_dev;
};

#pragma once
#include "functions/mod/CMod.h"

class CParamDouble;
class CParamStr;

// Phase-shift keying (group slot 20): Source, Phase (the carrier phase
// itself) and Rate. It draws nothing over the preview.
class CModPSK : public CMod {
public:
    CModPSK(CH_Num ch, const _MenuTEXT* text);
    ~CModPSK() override;

    RUN_INFO Execute() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;
    int DrawModWave(QWidget* widget) override;

    CParamStr* Source() const { return m_source; }
    CParamDouble* Phase() const { return m_phase; }
    CParamDouble* Rate() const { return m_rate; }

private:
    CParamStr* m_source;
    CParamDouble* m_phase;
    CParamDouble* m_rate;
};

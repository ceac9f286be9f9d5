#pragma once
#include "functions/mod/CMod.h"

class CParamDouble;
class CPnCodeStr;

// Binary phase-shift keying by an internal pseudo-random code (group slot
// 21): Rate, Phase and Data Source. It has no Source: the shared field is
// set to internal at every execution.
class CModBPSK : public CMod {
public:
    CModBPSK(CH_Num ch, const _MenuTEXT* text);
    ~CModBPSK() override;

    RUN_INFO Execute() override;
    void UpdateItem() override;
    int DrawModWave(QWidget* widget) override;

    CParamDouble* Rate() const { return m_rate; }
    CParamDouble* Phase() const { return m_phase; }
    CPnCodeStr* DataSource() const { return m_data; }

private:
    CParamDouble* m_rate;
    CParamDouble* m_phase;
    CPnCodeStr* m_data;
};

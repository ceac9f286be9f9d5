#pragma once
#include "functions/mod/CMod.h"

class CParamDouble;
class CPnCodeStr;

// Quadrature phase-shift keying by an internal pseudo-random code (group
// slot 22): Data Source, Rate and three phases, on fixed soft keys. It
// leaves the trigger, the modulating wave type and the Source field as the
// previous mode set them.
class CModQPSK : public CMod {
public:
    CModQPSK(CH_Num ch, const _MenuTEXT* text);
    ~CModQPSK() override;

    RUN_INFO Execute() override;
    int DrawModWave(QWidget* widget) override;

    CPnCodeStr* DataSource() const { return m_data; }
    CParamDouble* Rate() const { return m_rate; }
    CParamDouble* Phase(int i) const { return m_phase[i]; }

private:
    CParamDouble* m_rate;
    CPnCodeStr* m_data;
    CParamDouble* m_phase[3];
};

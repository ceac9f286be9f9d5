#pragma once
#include "functions/mod/CModWave.h"

class CParamDouble;

// Pulse-width modulation of a pulse carrier (group slot 25): Source, Wave,
// Rate and Duty, the duty-cycle deviation.
class CModPWM : public CModWave {
public:
    CModPWM(CH_Num ch, const _MenuTEXT* text);
    ~CModPWM() override;

    // Also bounds the deviation by the carrier's duty and the narrowest
    // pulse, and clamps it there before it is written.
    RUN_INFO Execute() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;

    // The deviation bound: min(D, 100 - D) - 100 fc / (2 Bsq) - 0.02 %, not below 0.
    static double DutyDevBound(double duty, double fc, double maxSquare);

    CParamDouble* Rate() const { return m_rate; }
    CParamDouble* Duty() const { return m_duty; }

private:
    CParamDouble* m_rate;
    CParamDouble* m_duty;
};

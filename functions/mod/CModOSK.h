#pragma once
#include "functions/mod/CMod.h"

class CParamDouble;
class CParamStr;

// Oscillation keying of a sine carrier (group slot 23): Source, Rate and
// OscTime, the time of each switching.
class CModOSK : public CMod {
public:
    CModOSK(CH_Num ch, const _MenuTEXT* text);
    ~CModOSK() override;

    // Bounds and clamps the rate and the time first: with the internal
    // source the rate up to half the carrier (at most 1 MHz) and the time up
    // to half a keying period in whole 4 ns (at most 200 s); with the
    // external input the time up to 250 s.
    RUN_INFO Execute() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;
    // The modulating preview as green dots.
    int DrawModWave(QWidget* widget) override;

    // Half a period of rate, cut to whole 4 ns, at most 200 s.
    static double OscTimeBound(double rate);

    CParamStr* Source() const { return m_source; }
    CParamDouble* Rate() const { return m_rate; }
    CParamDouble* OscTime() const { return m_time; }

private:
    void Bound();

    CParamStr* m_source;
    CParamDouble* m_rate;
    CParamDouble* m_time;
};

#pragma once
#include "functions/mod/CMod.h"

class CParamDouble;
class CParamStr;

// Frequency-shift keying (group slot 19): Source, Hop Freq and Rate.
class CModFSK : public CMod {
public:
    CModFSK(CH_Num ch, const _MenuTEXT* text);
    ~CModFSK() override;

    // Bounds the hop by the carrier wave's range and clamps it there before
    // it is written; the amplitude is set for the higher of hop and carrier.
    RUN_INFO Execute() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;
    int DrawModWave(QWidget* widget) override;
    CParam* StateItem(GroupItem which) override;

    CParamStr* Source() const { return m_source; }
    CParamDouble* Hop() const { return m_hop; }
    CParamDouble* Rate() const { return m_rate; }

private:
    CParamStr* m_source;
    CParamDouble* m_hop;
    CParamDouble* m_rate;
};

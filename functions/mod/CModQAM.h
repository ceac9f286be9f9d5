#pragma once
#include "functions/mod/CMod.h"

class CParamDouble;
class CParamStr;

// Quadrature amplitude modulation of a sine carrier by an internal
// pseudo-random code (group slot 24): Rate, Data Source and IQ Map. It
// draws its constellation in place of the wave preview.
class CModQAM : public CMod {
public:
    CModQAM(CH_Num ch, const _MenuTEXT* text);
    ~CModQAM() override;

    RUN_INFO Execute() override;
    void UpdateItem() override;
    int DrawBaseWave(QWidget* widget) override;
    int DrawModWave(QWidget* widget) override;

    CParamDouble* Rate() const { return m_rate; }
    CParamStr* DataSource() const { return m_data; }
    CParamStr* IqMap() const { return m_map; }

private:
    CParamDouble* m_rate;
    CParamStr* m_data;
    CParamStr* m_map;
};

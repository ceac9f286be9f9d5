#pragma once
#include "Param/menu/CGroupParam.h"
#include "functions/basic/CBasicWaveItems.h"
#include "functions/basic/PreviewSketch.h"

// The ramp group of an analog channel (slot 5): the sine's items and the
// symmetry, the share of the period in which the ramp rises. The symmetry
// window narrows with the frequency, so that each slope lasts at least 25 ns.
class CRamp : public CGroupParam {
public:
    CRamp(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CRamp() override;

    RUN_INFO CheckRange() override;
    // The base table, the work mode, the wave type, the frequency, the
    // amplitude and offset, the phase, the rise and fall steps.
    RUN_INFO Execute() override;
    void UpdateItem() override;
    int DrawBaseWave(QWidget* widget) override;
    CParam* StateItem(GroupItem which) override;
    std::vector<CParam*> Entries() override;

    // The triangle drawn while the symmetry is selected; empty otherwise.
    PreviewSketch Sketch();

    CBasicWaveItems& Items() { return m_items; }
    CParamDouble* symmetry;

private:
    CBasicWaveItems m_items;
};

#pragma once
#include "Param/menu/CGroupParam.h"
#include "functions/basic/CBasicWaveItems.h"
#include "functions/basic/PreviewSketch.h"

class CParamDutyPulseWidth;

// The square group (slot 4, square flag set) and the pulse group (slot 6)
// of an analog channel: the FPGA's pulse generator with a frequency, a duty
// cycle or pulse width and two edge times. The square's edges are the
// model's shortest and cannot be changed.
class CPulse : public CGroupParam {
public:
    CPulse(CH_Num ch, const _MenuTEXT* text, int* selection, bool square);
    ~CPulse() override;

    RUN_INFO CheckRange() override;
    // The work mode, the frequency, the amplitude and offset, the wave type,
    // the phase, the pulse generator.
    RUN_INFO Execute() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void UpdateItem() override;
    int DrawBaseWave(QWidget* widget) override;
    CParam* StateItem(GroupItem which) override;
    std::vector<CParam*> Entries() override;

    // The sketch drawn while the duty, width or an edge is selected; empty
    // otherwise (the preview is drawn then).
    PreviewSketch Sketch();

    CBasicWaveItems& Items() { return m_items; }
    CParamDouble* duty;
    CParamDouble* width;
    CParamDutyPulseWidth* dutyWidth;
    CParamDouble* rise;
    CParamDouble* fall;

private:
    CBasicWaveItems m_items;
    bool m_square;
};

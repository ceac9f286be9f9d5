#pragma once
#include "Param/menu/CGroupParam.h"
#include "functions/basic/PreviewSketch.h"

class CParamDouble;

// The DC group of an analog channel (slot 10): one offset, held within the
// largest peak the output makes at 0 Hz into the load, drawn as a line.
class CDC : public CGroupParam {
public:
    CDC(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CDC() override;

    RUN_INFO CheckRange() override;
    // The work mode, the wave type, the offset with no amplitude.
    RUN_INFO Execute() override;
    void DrawIndicator(QPaintDevice* device) override;
    int DrawBaseWave(QWidget* widget) override;
    CParam* StateItem(GroupItem which) override;

    // The row of the DC line: 61 px per volt above the baseline (45 while
    // both panels are open), clamped at 71 (55) px.
    int GetDCLinePos();
    // The line, and the marks drawn while the offset is selected.
    PreviewSketch Line();
    PreviewSketch Marks();

    CParamDouble* offset;
};

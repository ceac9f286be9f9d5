#pragma once
#include "Param/items/CParamDoubleMultiple.h"

// Two-line pair of the amplitude (member 0, the channel's CParamAmp) and the
// high level (member 1); its selector is shared with the offset pair.
class CParamAmplitude : public CParamDoubleMultiple {
public:
    CParamAmplitude(CH_Num ch, int& levelSelection);
    ~CParamAmplitude() override;

    void init() override;
    RUN_INFO SetValueAndUint(UintType type, double value) override;
    int enter(int flag) override;
    RUN_INFO GetValue(double& value) override;
    RUN_INFO CheckRange() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void DrawIndicator(QPaintDevice* device) override;

    using CParamDoubleMultiple::CheckRange;
    using CParamDoubleMultiple::GetValue;
};

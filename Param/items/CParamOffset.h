#pragma once
#include "Param/items/CParamDoubleMultiple.h"

class CParamAmp;

// Two-line pair of the offset (member 0) and the low level (member 1),
// sharing its selector with the amplitude pair; its indicators read the
// amplitude through the linked item.
class CParamOffset : public CParamDoubleMultiple {
public:
    CParamOffset(CH_Num ch, int& levelSelection, CParamAmp* amp);
    ~CParamOffset() override;

    int enter(int flag) override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void DrawIndicator(QPaintDevice* device) override;

private:
    CParamAmp* m_amp;  // not owned
};

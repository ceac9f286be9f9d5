#pragma once
#include "Param/items/CParamDoubleMultiple.h"

// The amplitude editor of an analog channel: one item showing the amplitude
// in Vpp, dBm or Vrms (members 0, 1, 2). Every value and window in and out
// is in Vpp whatever unit is shown; the conversions use the channel's base
// wave and load.
class CParamAmp : public CParamDoubleMultiple {
public:
    CParamAmp(CH_Num ch, int& unitSelection);
    ~CParamAmp() override;

    RUN_INFO SetValueAndUint(UintType type, double value) override;
    int enter(int flag) override;
    RUN_INFO SetValue(double vpp) override;
    RUN_INFO GetValue(double& vpp) override;
    RUN_INFO CheckRange() override;
    void DrawIndicator(QPaintDevice* device) override;

    virtual RUN_INFO SetRang(double minVpp, double maxVpp);
    virtual RUN_INFO GetRang(double& minVpp, double& maxVpp);
    virtual int enter(UintType type);
    // A Vpp value in the unit of member `index` (-1 the selected), and back.
    virtual double UintVppToView(double vpp, int index);
    virtual double UintViewToVpp(double value, int index);
    virtual RUN_INFO SetUint(UintType type);
    // The unit key's switch to member `index`: the same amplitude in the new
    // unit; dBm moves the load to 50 ohm and the window with it.
    void ShowUnit(int index);

    using CParamDoubleMultiple::CheckRange;
    using CParamDoubleMultiple::GetValue;
    using CParamDoubleMultiple::SetValue;
};

#pragma once
#include "Param/menu/CGroupParam.h"

class CParamDouble;
class CParamLoad;
class CParamStr;

// The output-stage page of one analog channel (the target): inversion, the
// sync output, the load the amplitude refers to, and the amplitude limit with
// its levels. The page belongs to the target channel, its items to the owner
// (the system page that offers it). Every handled key re-executes the
// target's base group and its sync output at once.
class CChCongfig : public CGroupParam {
public:
    CChCongfig(CH_Num owner, CH_Num target, const _MenuTEXT* text, int* selection);
    ~CChCongfig() override;

    void init() override;
    // The levels' ranges from the load; the edited level wins the gap.
    RUN_INFO CheckRange() override;
    // The sync output and the trigger connector of the target.
    RUN_INFO Execute() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void ShowTitle(QWidget* widget) override;

    CParamStr* inversion;
    CParamStr* syncOut;
    CParamLoad* load;
    CParamStr* ampLimit;
    CParamDouble* ampHigh;
    CParamDouble* ampLow;

private:
    void SetLevelRanges(double r);

    CH_Num m_target;
    bool m_inInit = false;
};

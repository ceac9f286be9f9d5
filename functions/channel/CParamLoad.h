#pragma once
#include "Param/items/CParamNum.h"
#include "core/record/ChannelState.h"

// The output load of a channel in ohms (1-1000); 1000 stands for high
// impedance and shows "HighZ". Its soft key opens the numeric entry holding
// the unit row of that key (on the channel page: "50Ω").
class CParamLoad : public CParamNum {
public:
    CParamLoad(CH_Num ch, const _MenuTEXT* text, int& setting, UintType type, int min, int max, int radix,
               int lowestDigit, int unused);
    ~CParamLoad() override;

    RUN_INFO Onkey(KBD_KEY key, int count) override;
    int ShowParam(MyLineEdit* field, int focused, const char* label) override;
    int ShowParam(QPainter* painter, QRect& rect, int flags, const char* text) override;
    QString GetParamStr() override;

    static constexpr int kHighZ = LOAD_HIGH_Z;

private:
    bool HighZ();
    RUN_INFO EntryDialog(KBD_KEY key, int count);
};

#pragma once
#include "Param/CParam.h"

class QWidget;

// Items of a function group that the state model reads. Every group's items
// are bound to the same HWinfo fields, so the state model asks one group for
// each (the pulse group for the base values, AM for the modulating wave).
enum GroupItem {
    GI_FREQ,         // base frequency (Hz)
    GI_AMP,          // base amplitude (Vpp)
    GI_OFFSET,       // base offset (V)
    GI_DUTY,         // duty (%)
    GI_MOD_WAVE,     // modulating wave choice
    GI_MOD_FREQ,     // modulating frequency (Hz)
    GI_FM_DEV,       // FM deviation (Hz)
    GI_FSK_HOP,      // FSK hop frequency (Hz)
    GI_SWEEP_TIME,   // sweep time (s)
    GI_SWEEP_START,  // sweep start frequency (Hz)
    GI_SWEEP_STOP,   // sweep stop frequency (Hz)
};

// Base of every function group: the menu of one waveform function or mode of
// one channel, kept by the state model in the channel's group table.
class CGroupParam : public CParam {
public:
    CGroupParam(CH_Num ch, const _MenuTEXT* text, int* selection);

    // Wave previews of the channel; DrawWave draws the carrier, then the
    // modulating wave.
    virtual int DrawWave(QWidget* widget);
    virtual int DrawBaseWave(QWidget* widget);
    virtual int DrawModWave(QWidget* widget);
    // The group's item for a value the state model reads; null when it has none.
    virtual CParam* StateItem(GroupItem which);

    RUN_INFO SetValueAndUint(UintType type, double value) override;
    RUN_INFO GetDispMode(UintType& type) override;
    RUN_INFO ChangeValue(int step) override;
    RUN_INFO SetValue(char* text) override;
    RUN_INFO SetValue(int value) override;
    RUN_INFO SetValue(double value) override;
    RUN_INFO GetValue(int& value) override;
    RUN_INFO GetValue(double& value) override;
    RUN_INFO CheckRange() override;
    RUN_INFO CheckRange(double& value) override;
    RUN_INFO CheckRange(int& value) override;
    RUN_INFO Execute() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    RUN_INFO Add(CParam* item, int row) override;
    int ShowParam(MyLineEdit* field, int focused, const char* label) override;
    QString GetParamStr() override;
    CData* GetData() override;
};

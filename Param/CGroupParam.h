#pragma once
#include "Param/CDirectory.h"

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
class CGroupParam : public CDirectory {
public:
    CGroupParam(CH_Num ch, const _MenuTEXT* text, int* selection);

    // Wave previews of the channel; DrawWave draws the carrier, then the
    // modulating wave.
    virtual int DrawWave(QWidget* widget);
    virtual int DrawBaseWave(QWidget* widget);
    virtual int DrawModWave(QWidget* widget);
    // The group's item for a value the state model reads; null when it has none.
    virtual CParam* StateItem(GroupItem which);
};

#pragma once
#include "core/record/CH_Num.h"

class CGroupParam;
class QFileInfo;

// What the menu framework asks of the instrument core beyond the registry:
// the state model's group table and wave memory, the channel's load, the
// synthesis of a group's waves and the arbitrary-wave file check. The core
// implements it and registers it with MenuRegistry when its state model is
// built, so the framework never includes the core; the synthesis, below the
// state model, asks it which menu a channel shows.
class MenuCore {
public:
    virtual ~MenuCore() = default;

    // Slot 0 of the channel's group table becomes the group of its base wave.
    virtual void ResetBaseMenu(CH_Num ch) = 0;
    // The channel's base-wave group is on top of its screen.
    virtual bool IsBaseMenu(CH_Num ch) = 0;
    // Its sweep group, or the group of its modulation, is on top.
    virtual bool IsSweepMenu(CH_Num ch) = 0;
    virtual bool IsModMenu(CH_Num ch) = 0;
    // The channel's wave tables and previews (WaveMemLayout).
    virtual const short* GetWaveMem(CH_Num ch) = 0;
    // Computes the group's wave tables and previews.
    virtual void GreateWave(CGroupParam* group) = 0;

    // The load the channel's output drives, in ohm.
    virtual double GetLoad(CH_Num ch) = 0;
    virtual void SetLoad(CH_Num ch, double ohm) = 0;

    // The file opens and holds a wave the reader would take.
    virtual bool CheckArb(const QFileInfo& file) = 0;
};

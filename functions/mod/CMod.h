#pragma once
#include "Param/menu/CGroupParam.h"

#include <vector>

class CModTypeStr;

// Base of the twelve modulation groups of an analog channel (group slots 15
// + MOD_Type). Every group of a channel shows the channel's one Type choice
// at position 0; the kinds add their own items after it.
//
// It also holds the steps the kinds' Execute operations are built from, so
// each kind only writes their order and its own registers.
class CMod : public CGroupParam {
public:
    // kind: the group's MOD_Type, whose carriers it accepts; without one
    // every carrier is accepted.
    CMod(CH_Num ch, const _MenuTEXT* text, int kind = kNoKind);
    ~CMod() override;

    void AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) override;

    // The Type choice of the group's channel.
    CModTypeStr* GetMods() const;

    // Type choices of CH1 and CH2, made by the first group of each channel
    // and never freed.
    static CModTypeStr* Mods[2];

protected:
    // The soft keys: the Type choice, then items on the following keys and rows.
    void LayOutItems(const std::vector<CParam*>& items);
    // The Type choice, then items: a kind's Entries.
    std::vector<CParam*> EntriesWith(const std::vector<CParam*>& items) const;

    // The carrier rule on the stored base wave, the result stored and its
    // FPGA code selected; RUN_WAVE_LIMITED after a refusal.
    RUN_INFO CarrierStep();
    void WorkModeStep();
    // Settles and writes the shared trigger connector.
    void TrigConnectorStep();
    // The modulating table to both banks: the modulating-arbitrary area for
    // an arbitrary wave, else the modulation source area.
    void TableStep(bool arb);
    // The same table stretched to the base tables' full scale; a copy is
    // stretched, so the areas keep their samples for the other kinds.
    void NormalizedTableStep(bool arb);
    // The source steps of ASK, FSK and PSK: the trigger connector, then the
    // trigger type and the modulating wave type from the Source code (1 a
    // square keying wave, 6 the external input).
    void KeyedSourceSteps(CParam* source);
    // The modulating frequency: the noise source's fixed rate, else the item.
    void ModFreStep(CParam* freq, bool noise);
    // The area a table step uploads.
    short* ModTable(bool arb) const;

private:
    static constexpr int kNoKind = -1;
    CModTypeStr* m_type;
    int m_kind;
};

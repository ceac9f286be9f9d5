#pragma once
#include "Param/menu/CGroupParam.h"

#include <memory>
#include <vector>

class CModTypeStr;

// Base of the twelve modulation groups of an analog channel (group slots 15
// + MOD_Type). Every group of a channel shows the channel's one Type choice
// at position 0; the kinds add their own items after it.
//
// It also holds the kinds' items and the steps their Execute operations
// are built from, so each kind only writes their order and its own
// registers.
class CMod : public CGroupParam {
public:
    // kind: the group's MOD_Type, whose carriers it accepts; without one
    // every carrier is accepted.
    CMod(CH_Num ch, const _MenuTEXT* text, int kind = kNoKind);
    ~CMod() override;

    // A kind built and its soft keys laid out for the stored state. The
    // kinds are made only through here: their items exist only once their
    // own constructor has run, so no constructor can lay them out.
    template <class Kind>
    static Kind* Make(CH_Num ch, const _MenuTEXT* text) {
        Kind* kind = new Kind(ch, text);
        kind->UpdateItem();
        return kind;
    }

    void AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) override;

    // The Type choice of the group's channel.
    CModTypeStr* GetMods() const;

    // Type choices of CH1 and CH2, made by the first group of each channel
    // and never freed.
    static CModTypeStr* Mods[2];

protected:
    // Keeps an item of the kind, freed with the group (last made, first
    // freed); the kinds' constructors build their items through here.
    template <class Item>
    Item* Own(Item* item) {
        m_own.emplace_back(item);
        return item;
    }

    // The soft keys: the Type choice, then items on the following keys and rows.
    void LayOutItems(const std::vector<CParam*>& items);
    // The keyed kinds' soft keys (ASK, FSK, PSK): Source, the rate unless
    // the Source is external, then last (none: nothing).
    void LayOutKeyed(CParam* source, CParam* rate, CParam* last);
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
    // A Source on code 6, the external input of AM, FM, PM, SUM, ASK, FSK
    // and PSK.
    static bool IsExternalCode(CParam* source);
    // The item's bounds narrowed (its resolution and digits stay) and the
    // item clamped into them, so what is written next stays inside.
    static void ClampInto(CParam* item, double min, double max);
    // Trigger type 0 and modulating wave type 0, for the kinds keyed by
    // their internal code (BPSK, QAM).
    void InternalCodeStep();
    // The frequency range of the stored carrier wave.
    void CarrierScope(double& lowest, double& highest) const;
    // The base group's range check, then the amplitude and offset
    // programmed for the mode's highest frequency (FM, FSK).
    void AmpOffsetStep();
    // The dashed keying step of ASK, FSK, BPSK and QPSK over the preview.
    int DrawKeyingSteps(QWidget* widget);
    // The modulating frequency: the noise source's fixed rate, else the item.
    void ModFreStep(CParam* freq, bool noise);
    // The area a table step uploads.
    short* ModTable(bool arb) const;

private:
    static constexpr int kNoKind = -1;
    CModTypeStr* m_type;
    int m_kind;
    std::vector<std::unique_ptr<CParam>> m_own;
};

#pragma once
#include "core/record/CH_Num.h"
#include "core/record/ChannelState.h"
#include "core/record/HWinfo.h"
#include "core/record/UintType.h"

class CParamDouble;
class CParamStr;

// One floating-point value item of a function group, as a row of data.
//
// A group describes its items as rows (one header of named rows per family,
// e.g. basic/BasicWaveRows.h) and builds each item from its row with
// MakeItem, which takes the item's bounds from RowRange. A row holds no
// state: the item it builds is bound to the row's field of the
// channel record (or to a double the group names), and the rules of
// CCheckParam narrow the live item's range at run time (its GetData()->Get).
//
// Adding a group: write its rows beside it, build its items with MakeItem
// in the constructor, and keep only its own Execute, layout and drawing in
// the group. Items of another kind (choices, integers) get a row type of
// their own here, next to this one.

// The class a row builds.
enum class RowItem {
    Double,  // CParamDouble
    Phase,   // CPhase: a CParamDouble with the phase arrow over the preview
};

// Where the row's bounds come from. A model limit replaces the bound it
// names with the limit of the wave the group passes (Bandwidth, the model's
// maximum frequency of that wave).
enum class RowLimits {
    Fixed,          // min and max as written
    WaveMaxFre,     // max = the model's maximum frequency of the wave
    WaveMinPeriod,  // min = 1 / that maximum
    SquareWidth,    // min = w0, max = max - w0; w0 half a period at the model's square maximum
    EdgeTime,       // the model's minimum to its maximum edge time
    MinEdge,        // min = max = the model's minimum edge time
};

struct ItemRow {
    RowItem item;
    int text;                    // CLan::MStr slot: soft-key name, alias, help
    double HWinfoParam::*field;  // bound field of the channel record
    UintType unit;
    int digits;                  // significant digits shown
    double min, max;             // static bounds (one may come from limits)
    double resolution;           // smallest step
    RowLimits limits;
};

// The static bounds of the row for a group whose model limits are those of
// wave.
void RowRange(const ItemRow& row, BASE_WAVE_TYPE wave, double& min, double& max);

// The row's item for channel ch, bound to the row's field of the channel's
// record, or to setting. The caller owns it.
CParamDouble* MakeItem(CH_Num ch, const ItemRow& row, BASE_WAVE_TYPE wave);
CParamDouble* MakeItem(CH_Num ch, const ItemRow& row, BASE_WAVE_TYPE wave, double& setting);

// One choice item (CParamStr) of a function group, as a row of data: the
// label, the bound int field (it holds the entry's index) and the entries,
// each a text and the value the choice stands for.
struct ChoiceEntry {
    int text;   // CLan::TStr slot
    int value;  // what the item's IntValue gives for the entry
};

struct ChoiceRow {
    int text;                 // CLan::MStr slot
    int32_t HWinfoParam::*field;
    const ChoiceEntry* entries;
    int count;
};

// The row's choice for channel ch, bound to the row's field of the
// channel's record. The caller owns it.
CParamStr* MakeChoice(CH_Num ch, const ChoiceRow& row);

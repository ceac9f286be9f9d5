/*
 * Builds a channel's parameter items from table rows: a row gives the text, unit, digits and
 * range, and the range may be adjusted to the wave and the model before the item is made.
 */
#include "functions/ItemRow.h"

#include "Param/texts/CLan.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/cal/CChCharacter.h"
#include "core/record/ChRecord.h"
#include "functions/CCheckParam.h"
#include "functions/CPhase.h"

// Starts from the row's own bounds; a case replaces only the ends that depend on the wave or
// model.
void RowRange(const ItemRow& row, BASE_WAVE_TYPE wave, double& min, double& max) {
    min = row.min;
    max = row.max;
    double lowest = 0, highest = 0;
    switch (row.limits) {
    case RowLimits::Fixed: break;
    case RowLimits::WaveMaxFre:
        CChCharacter::GetBWFreScope(wave, lowest, highest);
        max = highest;
        break;
    case RowLimits::WaveMinPeriod:
        CChCharacter::GetBWFreScope(wave, lowest, highest);
        // The shortest period belongs to the highest frequency: 10 MHz gives 100 ns.
        min = 1 / highest;
        break;
    case RowLimits::SquareWidth:
        min = CCheckParam::MinWidth();
        // Leaves the rest of the longest period at least one minimum width too.
        max = row.max - min;
        break;
    case RowLimits::EdgeTime:
        min = Bandwidth.MinEdgeTime;
        max = Bandwidth.MaxEdgeTime;
        break;
    // Equal bounds pin the item to one value.
    case RowLimits::MinEdge: min = max = Bandwidth.MinEdgeTime; break;
    }
}

CParamDouble* MakeItem(CH_Num ch, const ItemRow& row, BASE_WAVE_TYPE wave) {
    // Passes the record's own field by reference, so the item works on the channel's stored
    // setting.
    return MakeItem(ch, row, wave, ChRecord(ch).*row.field);
}

// For a setting held elsewhere. The item is created with new and handed to the caller.
CParamDouble* MakeItem(CH_Num ch, const ItemRow& row, BASE_WAVE_TYPE wave, double& setting) {
    double min, max;
    RowRange(row, wave, min, max);
    const _MenuTEXT* text = CLan::MStr(MSTR_INDEX(row.text));
    switch (row.item) {
    case RowItem::Phase: return new CPhase(ch, text, setting, row.unit, row.digits, min, max, row.resolution);
    case RowItem::Double: break;
    }
    return new CParamDouble(ch, text, setting, row.unit, row.digits, min, max, row.resolution, false);
}

CParamStr* MakeChoice(CH_Num ch, const ChoiceRow& row) {
    auto* item = new CParamStr(ch, CLan::MStr(MSTR_INDEX(row.text)), ChRecord(ch).*row.field);
    // Entries keep the order of the row's table.
    for (int i = 0; i < row.count; ++i)
        item->AddEntry(StrMM(CLan::TStr(LAN_INDEX(row.entries[i].text)), row.entries[i].value));
    return item;
}

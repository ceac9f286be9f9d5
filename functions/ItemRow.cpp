#include "functions/ItemRow.h"

#include "Param/CLan.h"
#include "Param/CParamDouble.h"
#include "core/CChCharacter.h"
#include "core/ChRecord.h"
#include "functions/CPhase.h"

void RowRange(const ItemRow& row, BASE_WAVE_TYPE wave, double& min, double& max) {
    min = row.min;
    max = row.max;
    if (row.limits == RowLimits::Fixed) return;
    double lowest = 0, highest = 0;
    CChCharacter::GetBWFreScope(wave, lowest, highest);
    if (row.limits == RowLimits::WaveMaxFre) max = highest;
    if (row.limits == RowLimits::WaveMinPeriod) min = 1 / highest;
}

CParamDouble* MakeItem(CH_Num ch, const ItemRow& row, BASE_WAVE_TYPE wave) {
    return MakeItem(ch, row, wave, ChRecord(ch).*row.field);
}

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

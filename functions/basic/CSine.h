#pragma once
#include "Param/menu/CGroupParam.h"
#include "functions/basic/CBasicWaveItems.h"

// The sine group of an analog channel (group slot 3): frequency or period,
// amplitude or high level, offset or low level, and the start phase.
class CSine : public CGroupParam {
public:
    CSine(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CSine() override;

    RUN_INFO CheckRange() override;
    // The base table, the work mode, the wave type, the frequency, the
    // amplitude and offset, the phase.
    RUN_INFO Execute() override;
    void UpdateItem() override;
    CParam* StateItem(GroupItem which) override;
    std::vector<CParam*> Entries() override;

    CBasicWaveItems& Items() { return m_items; }

private:
    CBasicWaveItems m_items;
};

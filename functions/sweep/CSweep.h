#pragma once
#include "Param/menu/CGroupParam.h"

#include <QPoint>
#include <QVector>

class CParamDouble;
class CParamStr;

// The sweep group of an analog channel (group slot 11): the carrier's
// frequency moves from the start to the stop frequency in the sweep time,
// linearly or logarithmically, run freely, by the trigger input or by the
// Trigger key. The start frequency is the carrier's own frequency field.
class CSweep : public CGroupParam {
public:
    CSweep(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CSweep() override;

    void AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) override;
    // Soft keys by source: Trig Out on the second page beside an internal
    // source's Sync Freq, the trigger edge for an external one.
    void UpdateItem() override;
    // Carrier, ranges, tables, trigger, mode and the sweep registers, then
    // the carrier's levels for the highest frequency of the sweep. The
    // carrier step's result.
    RUN_INFO Execute() override;
    int DrawModWave(QWidget* widget) override;
    CParam* StateItem(GroupItem which) override;
    std::vector<CParam*> Entries() override;

    // Where the sync frequency lies in the sweep, as a fraction (0 when start
    // and stop are equal); outside 0..1 while it lies outside the span.
    double CalcSyncPhase();

    // The preview as data: the sweep preview's points at the odd pixels, and
    // the sync arrow's tip while Sync Freq is selected. No tip when the sync
    // phase puts it outside the preview.
    QVector<QPoint> PreviewDots();
    bool SyncArrowTip(QPoint& tip);

    CParamStr* type;
    CParamStr* source;
    CParamStr* trigOut;
    CParamDouble* time;
    CParamDouble* start;
    CParamDouble* stop;
    CParamDouble* sync;
    CParamStr* edge;

private:
    // Start and stop to the carrier's span, the sync frequency to theirs,
    // each value clamped into its new range.
    void NarrowFrequencies();
};

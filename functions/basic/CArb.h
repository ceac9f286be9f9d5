#pragma once
#include "Param/menu/CGroupParam.h"
#include "functions/basic/CBasicWaveItems.h"

#include <QFileInfo>
#include <QRect>
#include <QString>

class CArbFileDir;
class CParamStr;

// The arbitrary-wave group of an analog channel (slot 8): a wave read from a
// ".bsv" file picked in the browser, resampled to the chosen frequency, or in
// Play Mode played point by point at 510 million points per second.
class CArb : public CGroupParam {
public:
    CArb(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CArb() override;

    void init() override;
    RUN_INFO CheckRange() override;
    // The layout, the table, the work mode, the wave type, the levels, the
    // frequency, the phase, Play Mode.
    RUN_INFO Execute() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    // Loads the picked file when it is another than the one loaded. Its path
    // is recorded only once it has loaded; a file that fails changes nothing
    // and is dropped.
    void LoadArbData() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;
    int DrawModWave(QWidget* widget) override;

    // The point-count caption under the preview and its box.
    QString Caption();
    QRect CaptionBox();

    // True when both name the same file (a host or a board path).
    static bool SameFile(const QFileInfo& a, const QFileInfo& b);

    CBasicWaveItems& Items() { return m_items; }
    CArbFileDir* arbSel;
    CParamStr* playMode;

    // The point rate of Play Mode.
    static constexpr double kPointRate = 510e6;

private:
    bool Playing();
    short* Area();

    int& m_count;
    CBasicWaveItems m_items;
    QFileInfo& m_file;
    QFileInfo& m_loaded;
};

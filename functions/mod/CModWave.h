#pragma once
#include "functions/ItemRow.h"
#include "functions/mod/CMod.h"

#include <QRect>
#include <QString>

class CArbFileDir;
class CParamStr;
class QFileInfo;

// A modulation group with a modulating wave (AM, FM, PM, PWM, SUM): the
// Source and Wave choices, the ArbSel browser of the channel's modulating
// arbitrary-wave file, the loading of that file and the point caption.
class CModWave : public CMod {
public:
    // source: the kind's Source row (its external code 6 or 1).
    CModWave(CH_Num ch, const _MenuTEXT* text, MOD_Type kind, const ChoiceRow& source);
    ~CModWave() override;

    // Places the file browser that ArbSel opens.
    void init() override;
    // The group's key handling, then the file the key may have chosen.
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    // Loads a newly chosen modulating file into the modulating-arbitrary
    // area; its path goes into the record only after it loaded.
    void LoadArbData() override;
    // "<points>Points" under the preview while the wave is Arb.
    int DrawModWave(QWidget* widget) override;
    CParam* StateItem(GroupItem which) override;

    // The caption and its box.
    static QString Caption(int points);
    static QRect CaptionBox(CH_Num ch);

    int Points() const { return m_points; }
    CParamStr* Source() const { return m_source; }
    CParamStr* Wave() const { return m_wave; }
    CArbFileDir* ArbSel() const { return m_arbSel; }

protected:
    // The Source code other than 0 (internal).
    bool IsExternal() const;
    // The Source code 6, the external code of AM, FM, PM and SUM.
    bool IsCode6() const;
    int WaveValue() const;
    bool IsArb() const { return WaveValue() == MODWAVE_ARB; }
    bool IsNoise() const { return WaveValue() == MODWAVE_NOISE; }
    // The modulating wave type the FPGA gets: 6 when external, else Wave.
    MOD_WAVE_TYPE SentWaveType(bool external) const;
    // The soft keys by state: Type, Source, then amount alone when external;
    // else Wave, ArbSel for an arbitrary wave, then first and second, where
    // the frequency is left out for noise.
    void LayOutWave(CParam* first, CParam* second, CParam* freq, CParam* amount);
    // Type, Source, Wave and ArbSel, then the kind's own items.
    std::vector<CParam*> WaveEntries(const std::vector<CParam*>& own) const;

private:
    QFileInfo& m_file;
    QFileInfo& m_fileBak;
    CParamStr* m_source;
    CParamStr* m_wave;
    CArbFileDir* m_arbSel;
    int m_points = 0;
};

/*
 * Declares a keyed kind that overrides only the run, layout, entry list and preview. Its two items
 * are made through Own, so the raw pointers here must not be deleted.
 */
#pragma once
#include "functions/mod/CMod.h"

class CParamDouble;
class CParamStr;

// Amplitude-shift keying (group slot 18): Source and Freq, the keying rate.
class CModASK : public CMod {
public:
    CModASK(CH_Num ch, const _MenuTEXT* text);
    ~CModASK() override;

    RUN_INFO Execute() override;
    void UpdateItem() override;
    std::vector<CParam*> Entries() override;
    int DrawModWave(QWidget* widget) override;

    CParamStr* Source() const { return m_source; }
    CParamDouble* Freq() const { return m_freq; }

private:
    CParamStr* m_source;
    CParamDouble* m_freq;
};

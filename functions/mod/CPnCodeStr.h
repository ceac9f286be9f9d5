#pragma once
#include "Param/items/CParamStr.h"

// The Data Source choice of BPSK and QPSK: the one eight-code list that QAM
// offers too (the field holds its position), of which only PN7, PN9, PN15
// and PN21 are offered here. A code from the rest (set by QAM) is shown and
// sent as it is until a pick.
class CPnCodeStr : public CParamStr {
public:
    explicit CPnCodeStr(CH_Num ch);
    ~CPnCodeStr() override;

    // The pop-up list of the offered codes; the pick goes into the field
    // as its position in the whole list.
    void InstallPopList() override;

    // Positions in the whole list of the codes offered.
    static constexpr int kOffered[] = {0, 1, 3, 5};
};

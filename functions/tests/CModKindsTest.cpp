// The twelve modulation kinds as the main window makes them: each comes
// out with the soft keys of the stored state, its items in their order.
#include "Param/texts/TextSlots.h"
#include "functions/mod/CModAM.h"
#include "functions/mod/CModASK.h"
#include "functions/mod/CModBPSK.h"
#include "functions/mod/CModFM.h"
#include "functions/mod/CModFSK.h"
#include "functions/mod/CModOSK.h"
#include "functions/mod/CModPM.h"
#include "functions/mod/CModPSK.h"
#include "functions/mod/CModPWM.h"
#include "functions/mod/CModQAM.h"
#include "functions/mod/CModQPSK.h"
#include "functions/mod/CModSUM.h"
#include "functions/tests/ModFixture.h"

#include <functional>

namespace {

class AllKinds : public ModTest {
protected:
    // The menu-text slots of a group's soft keys, in order.
    static std::vector<const char**> Labels(CGroupParam* g) {
        std::vector<const char**> labels;
        for (CParam* item : Keys(g)) labels.push_back(item->GetpName());
        return labels;
    }
    static std::vector<const char**> Slots(std::initializer_list<int> ids) {
        std::vector<const char**> labels;
        for (int id : ids) labels.push_back(MenuText(id)->name);
        return labels;
    }
};

// Slots: 110 Type, 114 Source (99 the OSK one), 112 Wave, 43 ArbSel, 111
// Freq, 113 Depth, 115 Freq Dev, 121 Phase Dev, 120 Hop Freq, 117 Rate, 81
// Phase, 118 Data Source, 124-126 the QPSK phases, 122 OscTime, 123 IQ Map,
// 88 the duty deviation.
TEST_F(AllKinds, EachIsMadeWithTheSoftKeysOfTheStoredState) {
    struct Row {
        MOD_Type kind;
        std::function<CGroupParam*()> make;
        std::vector<const char**> external;  // Source index 1, Wave Arb
        std::vector<const char**> internal;  // Source index 0, Wave Noise
    };
    const Row rows[] = {
        {MOD_AM, [this] { return Make<CModAM>(); }, Slots({110, 114, 113}), Slots({110, 114, 112, 113})},
        {MOD_FM, [this] { return Make<CModFM>(); }, Slots({110, 114, 115}), Slots({110, 114, 112, 115})},
        {MOD_PM, [this] { return Make<CModPM>(); }, Slots({110, 114, 121}), Slots({110, 114, 112, 121})},
        {MOD_ASK, [this] { return Make<CModASK>(); }, Slots({110, 114}), Slots({110, 114, 111})},
        {MOD_FSK, [this] { return Make<CModFSK>(); }, Slots({110, 114, 120}), Slots({110, 114, 117, 120})},
        {MOD_PSK, [this] { return Make<CModPSK>(); }, Slots({110, 114, 81}), Slots({110, 114, 117, 81})},
        {MOD_BPSK, [this] { return Make<CModBPSK>(); }, Slots({110, 81, 118, 117}), Slots({110, 81, 118, 117})},
        {MOD_QPSK, [this] { return Make<CModQPSK>(); }, Slots({110, 118, 117, 124, 125, 126}),
         Slots({110, 118, 117, 124, 125, 126})},
        {MOD_OSK, [this] { return Make<CModOSK>(); }, Slots({110, 99, 122}), Slots({110, 99, 122, 117})},
        {MOD_QAM, [this] { return Make<CModQAM>(); }, Slots({110, 123, 118, 117}), Slots({110, 123, 118, 117})},
        {MOD_PWM, [this] { return Make<CModPWM>(); }, Slots({110, 114, 88}), Slots({110, 114, 112, 88})},
        {MOD_SUM, [this] { return Make<CModSUM>(); }, Slots({110, 114, 113}), Slots({110, 114, 112, 113})},
    };
    ASSERT_EQ(sizeof rows / sizeof rows[0], size_t(MOD_TYPE_COUNT));
    for (const Row& row : rows) {
        rec().Source = 1;
        rec().ModWave = MODWAVE_ARB;
        CGroupParam* external = row.make();
        EXPECT_EQ(Labels(external), row.external) << "kind " << row.kind;
        rec().Source = 0;
        rec().ModWave = MODWAVE_NOISE;
        CGroupParam* internal = row.make();
        EXPECT_EQ(Labels(internal), row.internal) << "kind " << row.kind;
        for (int k = 0; k < internal->Size(); ++k) EXPECT_EQ((*internal)[k]->RowID(), k) << "kind " << row.kind;
    }
}

}  // namespace

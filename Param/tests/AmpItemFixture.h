/*
 * Gives tests a linked set of value items over one channel's record. SetUp prepares the root and a
 * known sine record, the test may then alter that record, and Build constructs the single items
 * from it and puts them into their amplitude, offset and time pairs. The item pointers are null
 * until Build has run, so Min and Max, which go through the amplitude item, need it first.
 */
#pragma once
// One analog channel's amplitude, level, offset and time items as a basic
// wave group builds them, on a fresh root with both channel models.
#include "ItemFixture.h"
#include "Param/items/CParamAmp.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamOffset.h"
#include "core/cal/CChCharacter.h"
#include "core/record/ChRecord.h"
#include "testsupport/TempRoot.h"

#include <memory>

class AmpItemTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        root = std::make_unique<TempRoot>();
        SysParam.Init();
        // The record is written after the set-up calls, so these values replace whatever those
        // calls left in it.
        rec().Load = 1000;
        rec().BaseWave = WAVE_SINE;
        rec().AmpVpp = 1.0;
        // Frequency and period describe the same wave, 1 / 1000 Hz = 0.001 s; a test that changes
        // one should keep the other in step.
        rec().Frequency = 1000;
        rec().Period = 0.001;
    }
    // The items are still alive here: they go with the fixture object, after the root has been
    // removed.
    void TearDown() override {
        root.reset();
        ItemTest::TearDown();
    }

    // Builds the items of channel ch; the test may change the record first.
    void Build(CH_Num ch = CH1) {
        HWinfoParam& r = ChRecord(ch);
        amp = std::make_unique<CParamAmp>(ch, r.AmpUnit);
        high = std::make_unique<CParamDouble>(ch, CLan::MStr(MSTR_INDEX(83)), r.HighLevel, UINT_VOLTAGE, 5, -20.0,
                                              20.0, 0.001);
        offset = std::make_unique<CParamDouble>(ch, CLan::MStr(MSTR_INDEX(82)), r.Offset, UINT_VOLTAGE, 5, -20.0,
                                                20.0, 0.001);
        low = std::make_unique<CParamDouble>(ch, CLan::MStr(MSTR_INDEX(25)), r.LowLevel, UINT_VOLTAGE, 5, -20.0, 20.0,
                                             0.001);
        freq = std::make_unique<CParamDouble>(ch, CLan::MStr(MSTR_INDEX(24)), r.Frequency, UINT_FREQUENCY, 12, 1e-6,
                                              Bandwidth.MaxSineFre, 1e-6);
        // The limits mirror the frequency item's: the shortest period is the reciprocal of the
        // highest sine frequency, and 1e6 s is that of 1e-6 Hz.
        period = std::make_unique<CParamDouble>(ch, CLan::MStr(MSTR_INDEX(44)), r.Period, UINT_PERIOD, 12,
                                                1 / Bandwidth.MaxSineFre, 1e6, 1e-10);
        ampPair = std::make_unique<CParamAmplitude>(ch, r.LevelSel);
        ampPair->Add(amp.get(), 1);
        ampPair->Add(high.get(), 1);
        // Takes the amplitude item as a plain pointer, so amp must be built before this line.
        offPair = std::make_unique<CParamOffset>(ch, r.LevelSel, amp.get());
        offPair->Add(offset.get(), 2);
        offPair->Add(low.get(), 2);
        time = std::make_unique<CParamDMTime>(ch, r.TimeSel);
        time->Add(freq.get(), 0);
        time->Add(period.get(), 0);
    }

    static HWinfoParam& rec(CH_Num ch = CH1) { return ChRecord(ch); }
    // Window of the member of the amplitude item with the given index.
    double Min(int i) {
        double lo = 0, hi = 0;
        amp->GetMember(i)->GetData()->Get(lo, hi);
        return lo;
    }
    double Max(int i) {
        double lo = 0, hi = 0;
        amp->GetMember(i)->GetData()->Get(lo, hi);
        return hi;
    }

    // Members are destroyed in reverse order, so the pairs below go before the items that were
    // added to them.
    std::unique_ptr<TempRoot> root;
    std::unique_ptr<CParamAmp> amp;
    std::unique_ptr<CParamDouble> high, offset, low, freq, period;
    std::unique_ptr<CParamAmplitude> ampPair;
    std::unique_ptr<CParamOffset> offPair;
    std::unique_ptr<CParamDMTime> time;
};

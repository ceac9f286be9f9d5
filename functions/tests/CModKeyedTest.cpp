// The keyed modulations (ASK, FSK, PSK, BPSK, QPSK), OSK and QAM on the
// simulated board: soft keys, bounds, what each Execute writes, the shared
// code field and the pictures over the preview.
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/cal/CChCharacter.h"
#include "functions/mod/CModASK.h"
#include "functions/mod/CModBPSK.h"
#include "functions/mod/CModFSK.h"
#include "functions/mod/CModOSK.h"
#include "functions/mod/CModPSK.h"
#include "functions/mod/CModQAM.h"
#include "functions/mod/CModQPSK.h"
#include "functions/mod/CModTypeStr.h"
#include "functions/mod/CPnCodeStr.h"
#include "functions/mod/ModOverlays.h"
#include "functions/tests/ModFixture.h"
#include "platform/seams/FpgaReg.h"

#include <set>

namespace {

// Adds nothing to ModTest. Each test makes the group or groups it needs, since several kinds are
// compared with one another here.
class Keyed : public ModTest {};

TEST_F(Keyed, SoftKeysByState) {
    CModASK* ask = Make<CModASK>();
    CModFSK* fsk = Make<CModFSK>();
    CModPSK* psk = Make<CModPSK>();
    CModBPSK* bpsk = Make<CModBPSK>();
    CModQPSK* qpsk = Make<CModQPSK>();
    CModOSK* osk = Make<CModOSK>();
    CModQAM* qam = Make<CModQAM>();
    CParam* t = CMod::Mods[0];
    struct Case {
        CGroupParam* g;
        int source;
        std::vector<CParam*> keys;
    };
    // ASK, FSK and PSK lose their rate key with the external source, and OSK does too but keeps
    // its time. BPSK, QPSK and QAM have no Source key, so they are tried with the external value
    // stored to show that it hides nothing.
    const Case cases[] = {
        {ask, 1, {t, ask->Source()}},
        {ask, 0, {t, ask->Source(), ask->Freq()}},
        {fsk, 1, {t, fsk->Source(), fsk->Hop()}},
        {fsk, 0, {t, fsk->Source(), fsk->Rate(), fsk->Hop()}},
        {psk, 1, {t, psk->Source(), psk->Phase()}},
        {psk, 0, {t, psk->Source(), psk->Rate(), psk->Phase()}},
        {bpsk, 1, {t, bpsk->Phase(), bpsk->DataSource(), bpsk->Rate()}},
        {qpsk, 1, {t, qpsk->DataSource(), qpsk->Rate(), qpsk->Phase(0), qpsk->Phase(1), qpsk->Phase(2)}},
        {osk, 1, {t, osk->Source(), osk->OscTime()}},
        {osk, 0, {t, osk->Source(), osk->OscTime(), osk->Rate()}},
        {qam, 1, {t, qam->IqMap(), qam->DataSource(), qam->Rate()}},
    };
    for (const Case& c : cases) {
        rec().Source = c.source;
        c.g->UpdateItem();
        EXPECT_EQ(Keys(c.g), c.keys) << c.g->GetName() << " " << c.source;
    }
}

TEST_F(Keyed, ASKSendsTheSourceCodeAndAlwaysTheRate) {
    CModASK* ask = Top<CModASK>(MOD_ASK);
    struct Case {
        int source;
        uint64_t trig, wave;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{1, 2, 6}}) {
        rec().Source = c.source;
        // The stored connector setting is 2, which differs from the 1 expected for an input, and
        // CH2 holds 0, so the 2 seen for the internal source must come from CH1's setting.
        rec().TrigOut = 2;
        HWinfo.Ch[1].TrigOut = 0;
        Road(ask);
        EXPECT_EQ(Last(FpgaReg::TrigType), c.trig) << c.source;
        EXPECT_EQ(Last(FpgaReg::ModWaveType), c.wave) << c.source;
        // The rate goes out for the external source as well, unlike FSK and PSK, which skip it.
        EXPECT_EQ(Last(FpgaReg::ModFre), 11038234380u) << c.source;
        EXPECT_EQ(Last(FpgaReg::WorkMode), 6u);
        // The connector: an input only for the external source.
        EXPECT_EQ(Last(FpgaReg::TrigConnector), c.source ? 1u : 2u) << c.source;
    }
}

TEST_F(Keyed, FSKBoundsTheHopByTheCarrierWave) {
    CModFSK* fsk = Top<CModFSK>(MOD_FSK);
    // Far above the limit, so both the bound of the item and the clamped record value can be
    // checked after one run.
    rec().FskHopFre = 5e8;
    Run(fsk);
    EXPECT_DOUBLE_EQ(Max(fsk->Hop()), Bandwidth.MaxSineFre) << "the sine's maximum, not 1 MHz";
    EXPECT_DOUBLE_EQ(rec().FskHopFre, Bandwidth.MaxSineFre) << "clamped before it is written";
    EXPECT_EQ(Last(FpgaReg::WorkMode), 5u);
    rec().FskHopFre = 1e6;
    Road(fsk);
    EXPECT_EQ(Last(FpgaReg::SweepStopFre), 1103823438082u);
    // The hop counts towards the channel's highest frequency, because the output really reaches
    // it: here 1 MHz against a lower carrier.
    EXPECT_DOUBLE_EQ(SysParam.GetCurWorkModeMaxFreq(CH1), 1e6) << "the larger of hop and carrier";
    EXPECT_EQ(Writes(FpgaReg::ModFre).size(), 1u);
    rec().Source = 1;
    Road(fsk);
    // The count falls from 1 to 0 although the rate was written before, so Writes covers just the
    // latest run.
    EXPECT_EQ(Writes(FpgaReg::ModFre).size(), 0u) << "no rate for the external input";
    EXPECT_EQ(Writes(FpgaReg::SweepStopFre).size(), 1u);
    EXPECT_EQ(Last(FpgaReg::TrigType), 2u);
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 6u);
}

TEST_F(Keyed, PSKKeysTheCarrierPhase) {
    CModPSK* psk = Top<CModPSK>(MOD_PSK);
    psk->Phase()->SetValue(90.0);
    EXPECT_DOUBLE_EQ(rec().Phase, 90) << "the carrier's phase field";
    Road(psk);
    // The phase is scaled to 16 bits and the fraction dropped: 90 / 360 * 65535 = 16383.75 gives
    // 16383. The Phase register gets the same angle on 32 bits, so one field feeds both.
    EXPECT_EQ(Last(FpgaReg::Phase1), 16383u);
    EXPECT_EQ(Last(FpgaReg::Phase), 1073741823u);
    EXPECT_EQ(Last(FpgaReg::WorkMode), 10u);
    EXPECT_EQ(Writes(FpgaReg::ModFre).size(), 1u);
    rec().Source = 1;
    Road(psk);
    EXPECT_EQ(Writes(FpgaReg::ModFre).size(), 0u);
}

TEST_F(Keyed, BPSKIsInternalAndSendsItsCode) {
    CModBPSK* bpsk = Top<CModBPSK>(MOD_BPSK);
    // An external source may be left over from another kind. BPSK has no key to change it, so the
    // run itself must put it back to internal.
    rec().Source = 1;
    Road(bpsk);
    EXPECT_EQ(rec().Source, 0);
    EXPECT_EQ(Last(FpgaReg::TrigType), 0u);
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 0u);
    EXPECT_EQ(Last(FpgaReg::PnSel), 7u) << "factory: PN7";
    EXPECT_EQ(Last(FpgaReg::Phase1), 16383u) << "factory 90 degrees";
    EXPECT_EQ(Last(FpgaReg::WorkMode), 11u);
}

TEST_F(Keyed, QPSKWritesItsPhasesAndLeavesTheSourceAlone) {
    CModQPSK* qpsk = Top<CModQPSK>(MOD_QPSK);
    rec().Source = 1;
    Road(qpsk);
    // The three phases use the 16-bit scale: 90, 180 and 270 degrees give 16383, 32767 and 49151,
    // each with its fraction dropped.
    EXPECT_EQ(Last(FpgaReg::Phase1), 16383u);
    EXPECT_EQ(Last(FpgaReg::Phase2), 32767u);
    EXPECT_EQ(Last(FpgaReg::Phase3), 49151u);
    // QPSK sends neither the trigger nor the wave type, so the external source stored above stays
    // in the record, unlike with BPSK.
    EXPECT_EQ(Writes(FpgaReg::ModWaveType).size(), 0u);
    EXPECT_EQ(Writes(FpgaReg::TrigType).size(), 0u);
    EXPECT_EQ(rec().Source, 1);
    EXPECT_EQ(Last(FpgaReg::WorkMode), 12u);
    qpsk->UpdateItem();
    EXPECT_EQ(qpsk->Size(), 6) << "fixed keys";
}

// One code list for BPSK, QPSK and QAM; BPSK and QPSK offer four of it.
TEST_F(Keyed, TheCodeFieldIsSharedAndAForeignCodeIsKeptUntilAPick) {
    CModBPSK* bpsk = Make<CModBPSK>();
    CModQPSK* qpsk = Make<CModQPSK>();
    CModQAM* qam = Make<CModQAM>();
    EXPECT_EQ(bpsk->DataSource()->GetMenuType(), MenuTypes(MT_POPLIST));
    const auto before = CParamStr::PopListOpener;
    // The opener captures nothing, so the pick it returns and the entry count it reports are
    // statics.
    static int pick;
    static int shown;
    constexpr int kCancel = -100;  // the list gives back the index it opened on
    CParamStr::PopListOpener = [](QWidget*, int start, int, QVector<CMyStr*>& entries) {
        shown = 0;
        // Codes that BPSK does not offer stay in the list as hidden entries, so only the visible
        // ones are counted.
        for (CMyStr* e : entries) shown += e->ishide() ? 0 : 1;
        return pick == kCancel ? start : pick;
    };
    pick = 2;  // PN15
    bpsk->DataSource()->InstallPopList();
    EXPECT_EQ(shown, 4);
    // The third visible entry is stored as position 3, not 2, because the list has a hidden entry
    // before it. IntValue gives the code's number, 15, rather than the position.
    EXPECT_EQ(rec().PnCode, 3) << "a position in the whole list";
    EXPECT_EQ(qpsk->DataSource()->IntValue(), 15);
    EXPECT_EQ(qam->DataSource()->IntValue(), 15);

    rec().PnCode = 6;  // PN23, set through QAM
    EXPECT_EQ(bpsk->DataSource()->IntValue(), 23);
    EXPECT_EQ(bpsk->DataSource()->GetParamStr(), "PN23");
    pick = kCancel;
    bpsk->DataSource()->InstallPopList();
    // The opener can answer only with an index. From the same stored code, the opening index keeps
    // PN23 and index 0 selects PN7, so the list cannot have opened on 0.
    EXPECT_EQ(rec().PnCode, 6) << "a cancel keeps the foreign code";
    pick = 0;
    bpsk->DataSource()->InstallPopList();
    EXPECT_EQ(rec().PnCode, 0) << "OK on PN7 is a pick";
    rec().PnCode = 6;
    pick = 3;
    bpsk->DataSource()->InstallPopList();
    // The fourth visible entry is position 5 of the whole list.
    EXPECT_EQ(rec().PnCode, 5) << "PN21";
    CParamStr::PopListOpener = before;

    rec().PnCode = 6;
    // Make alone does not put the group in its slot, so it is placed there before it runs.
    Place(MOD_QPSK, qpsk);
    Road(qpsk);
    EXPECT_EQ(Last(FpgaReg::PnSel), 23u) << "sent as it is";
    rec().PnCode = 42;
    Run(qpsk);
    EXPECT_EQ(Last(FpgaReg::PnSel), 7u) << "a stored position outside the list: the first code";
    // The phase of BPSK and the first phase of QPSK are one field, so editing either changes both.
    bpsk->Phase()->SetValue(33.0);
    EXPECT_DOUBLE_EQ(qpsk->Phase(0)->DoubleValue(), 33.0);
}

TEST_F(Keyed, OSKLimitsRateAndTimeByTheCarrier) {
    CModOSK* osk = Top<CModOSK>(MOD_OSK);
    rec().Frequency = 1000;
    Run(osk);
    // The rate is limited first and the time follows from the result: 1000 / 2 = 500 Hz, then 1 /
    // (2 * 500) = 0.001 s.
    EXPECT_DOUBLE_EQ(rec().ModFre, 500) << "half the carrier";
    EXPECT_DOUBLE_EQ(rec().OskTime, 0.001) << "the factory 100000 s: half a keying period";
    EXPECT_EQ(Last(FpgaReg::OscTime), 1103823439u);
    EXPECT_EQ(Last(FpgaReg::WorkMode), 13u);
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 0u);
    EXPECT_EQ(Writes(FpgaReg::TrigType).size(), 0u);
    EXPECT_EQ(Writes(FpgaReg::TrigConnector).size(), 0u);

    struct Case {
        double rate, bound;
    };
    // Half a period, with two special cases. 333333 Hz would give 1500.0015 ns and is brought to
    // 1500 ns, and 0.002 Hz would give 250 s but is held to 200 s.
    for (const Case& c : {Case{1e6, 500e-9}, Case{333333, 1500e-9}, Case{0.002, 200}, Case{500, 0.001}})
        EXPECT_NEAR(CModOSK::OscTimeBound(c.rate), c.bound, 1e-15) << c.rate;

    // A high carrier takes its limit out of the way, since half of it is 50 MHz. What remains is
    // the fixed 1 MHz limit on the rate.
    rec().Frequency = 1e8;
    rec().ModFre = 333333;
    rec().OskTime = 1;
    Run(osk);
    EXPECT_NEAR(rec().OskTime, 1500e-9, 1e-15);
    rec().ModFre = 5e6;
    Run(osk);
    EXPECT_DOUBLE_EQ(rec().ModFre, 1e6) << "never above 1 MHz";

    rec().Source = 1;
    rec().OskTime = 1000;
    Run(osk);
    // The external source has its own limit of 250 s, which does not depend on the stored rate of
    // 1 MHz.
    EXPECT_DOUBLE_EQ(rec().OskTime, 250);
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 1u);
    EXPECT_EQ(Writes(FpgaReg::ModFre).size(), 1u);
    rec().Source = 0;
    rec().ModFre = 0.002;
    Run(osk);
    EXPECT_DOUBLE_EQ(rec().OskTime, 200) << "back to internal";
}

TEST_F(Keyed, QAMIsInternalAndSendsMapAndCode) {
    CModQAM* qam = Top<CModQAM>(MOD_QAM);
    rec().Source = 1;
    rec().QamMap = 4;
    // Position 2 of the code list is sent as 11: the register receives the code's number, while
    // the map is sent as its plain position.
    rec().PnCode = 2;
    Road(qam);
    EXPECT_EQ(rec().Source, 0);
    EXPECT_EQ(Last(FpgaReg::QamMode), 4u);
    EXPECT_EQ(Last(FpgaReg::PnSel), 11u);
    EXPECT_EQ(Last(FpgaReg::TrigType), 0u);
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 0u);
    EXPECT_EQ(Last(FpgaReg::WorkMode), 14u);
    rec().QamMap = 9;
    Run(qam);
    EXPECT_EQ(Last(FpgaReg::QamMode), 0u) << "a map outside the list: 4QAM";
    rec().BaseWave = WAVE_SQUARE;
    // QAM allows just a sine, so even a square, which the keyed kinds accept, is replaced and
    // reported.
    EXPECT_EQ(Run(qam), RUN_WAVE_LIMITED);
    EXPECT_EQ(rec().BaseWave, WAVE_SINE);
}

TEST_F(Keyed, KeyingStepsAreDashedMarksOverThePreview) {
    using ModOverlays::KeyingSteps;
    const QVector<QLine> ask = KeyingSteps(MOD_ASK, 48, 422, false);
    // The preview is 256 px wide and split in the middle: 48, 176, 304. ASK steps from 122 px
    // above the base line down to 92 px above it, so its low level does not reach the base.
    EXPECT_EQ(ask, (QVector<QLine>{QLine(48, 300, 176, 300), QLine(176, 300, 176, 330), QLine(176, 330, 304, 330)}));
    EXPECT_EQ(KeyingSteps(MOD_ASK, 48, 390, true).back(), QLine(176, 322, 304, 322));
    const QVector<QLine> fsk = KeyingSteps(MOD_FSK, 380, 422, false);
    EXPECT_EQ(fsk, (QVector<QLine>{QLine(380, 422, 508, 422), QLine(508, 422, 508, 300), QLine(508, 300, 636, 300)}));
    EXPECT_EQ(KeyingSteps(MOD_BPSK, 380, 422, false), fsk);
    const QVector<QLine> qpsk = KeyingSteps(MOD_QPSK, 48, 422, false);
    // Four steps of 64 px alternate between the base and 122 px above it. The edge at 176 is drawn
    // upwards from the base like the others, though the trace falls there.
    EXPECT_EQ(qpsk, (QVector<QLine>{QLine(48, 422, 112, 422), QLine(112, 422, 112, 300), QLine(112, 300, 176, 300),
                                    QLine(176, 422, 176, 300), QLine(176, 422, 240, 422), QLine(240, 422, 240, 300),
                                    QLine(240, 300, 304, 300)}));
    // PSK has no marks of its own, so callers must accept an empty list.
    EXPECT_TRUE(KeyingSteps(MOD_PSK, 48, 422, false).isEmpty());
}

TEST_F(Keyed, OSKDotsEveryOddPreviewPoint) {
    short preview[PREVIEW_POINTS];
    // Neighbouring points differ in height, so picking the even points instead of the odd ones
    // would show up in the result.
    for (int i = 0; i < PREVIEW_POINTS; ++i) preview[i] = short(i % 50);
    const QVector<QPoint> dots = ModOverlays::Dots(preview, 48, 422);
    ASSERT_EQ(dots.size(), 128);
    EXPECT_EQ(dots.front(), QPoint(49, 421));
    // The last dot is point 255, with the value 255 % 50 = 5, so it lies 5 px above the base at y
    // 417.
    EXPECT_EQ(dots.back(), QPoint(48 + 255, 422 - 255 % 50));
}

TEST_F(Keyed, TheQamConstellationOfEveryMap) {
    struct Case {
        int map, points, radius;
        bool squares;
    };
    // Map m has 2^(m + 2) points, from 4 to 256. The unknown map 9 falls back to the first one.
    const Case cases[] = {{0, 4, 3, false},   {1, 8, 3, false},   {2, 16, 3, false}, {3, 32, 3, false},
                          {4, 64, 2, false},  {5, 128, 2, false}, {6, 256, 0, true}, {9, 4, 3, false}};
    for (const Case& c : cases) {
        const ModOverlays::QamDiagram q = ModOverlays::Qam(c.map, CH1, false);
        EXPECT_EQ(q.points.size(), c.points) << c.map;
        EXPECT_EQ(q.squares, c.squares) << c.map;
        // The radius means nothing when the points are drawn as squares, so it is skipped for the
        // 256-point map.
        if (!c.squares) {
            EXPECT_EQ(q.radius, c.radius) << c.map;
        }
        // Coordinates are whole pixels, so a dense map could round two points onto one. The set
        // drops duplicates, and its size must still equal the number of points.
        const std::set<std::pair<int, int>> distinct = [&] {
            std::set<std::pair<int, int>> s;
            for (const QPoint& p : q.points) s.insert({p.x(), p.y()});
            return s;
        }();
        EXPECT_EQ(int(distinct.size()), c.points) << c.map;
        for (const QPoint& p : q.points) EXPECT_TRUE(q.box.contains(p)) << c.map;
    }
    const ModOverlays::QamDiagram big = ModOverlays::Qam(0, CH1, false);
    EXPECT_EQ(big.box, QRect(QPoint(70, 225), QPoint(282, 437))) << "212 px centred in CH1's band";
    EXPECT_EQ(ModOverlays::Qam(0, CH2, true).box, QRect(QPoint(418, 225), QPoint(598, 405))) << "180 px";
    EXPECT_EQ(ModOverlays::Qam(9, CH1, false).points, big.points);
    // The first of the four points lies a quarter of the box in from its corner: 212 / 4 = 53.
    EXPECT_EQ(big.points.front(), QPoint(70 + 53, 225 + 53));

    const ModOverlays::QamDiagram eight = ModOverlays::Qam(1, CH1, false);
    const QPoint c = eight.box.center();
    for (const QPoint& p : eight.points) {
        const QPoint d = p - c;
        // 212 * 5 / 12 is about 88.3. The tolerance covers the rounding of both coordinates to
        // whole pixels.
        EXPECT_NEAR(std::hypot(d.x(), d.y()), 88, 1.5) << "radius W x 5 / 12";
        EXPECT_NE(d.x(), 0) << "off the axes";
        EXPECT_NE(d.y(), 0);
    }
}

}  // namespace

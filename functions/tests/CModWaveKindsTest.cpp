// FM, PM, PWM and SUM on the simulated board: their soft keys, the derived
// bounds of the FM and PWM deviations, and what each Execute writes.
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "core/synth/CArbFileDir.h"
#include "core/cal/CChCharacter.h"
#include "functions/mod/CModFM.h"
#include "functions/mod/CModPM.h"
#include "functions/mod/CModPWM.h"
#include "functions/mod/CModSUM.h"
#include "functions/mod/CModTypeStr.h"
#include "functions/tests/ModFixture.h"
#include "platform/seams/FpgaReg.h"

#include <algorithm>

namespace {

// Puts a state into the channel record, drives a modulation group through Run or Road, and checks
// the record, the items' bounds and the words that reached the simulated registers. Last gives the
// newest word of a register, Writes the sequence, and sim().Block a whole uploaded table. Within a
// test the record carries over from case to case, so a field stays in force until it is set again.
// Deviation words are fractions of 2^48, which is why the expected numbers look arbitrary but
// follow from short formulas.
class WaveKinds : public ModTest {};

// UpdateItem rebuilds the key list from Source and ModWave, so one group can be taken through
// several states. An external source (1) hides the wave and its rate whatever ModWave holds. With
// the internal source, Arb adds ArbSel behind Wave, and Noise shows no rate. The rate stands
// before the deviation or depth in FM and SUM, but behind it in PM and PWM.
TEST_F(WaveKinds, SoftKeysByState) {
    CModFM* fm = Make<CModFM>();
    CModPM* pm = Make<CModPM>();
    CModPWM* pwm = Make<CModPWM>();
    CModSUM* sum = Make<CModSUM>();
    // The Type item is one object shared by the groups, so the same pointer has to lead every
    // list.
    CParam* t = CMod::Mods[0];
    struct Case {
        CModWave* g;
        int source, wave;
        std::vector<CParam*> keys;
    };
    const Case cases[] = {
        {fm, 1, MODWAVE_SINE, {t, fm->Source(), fm->Dev()}},
        {fm, 0, MODWAVE_ARB, {t, fm->Source(), fm->Wave(), fm->ArbSel(), fm->Freq(), fm->Dev()}},
        {fm, 0, MODWAVE_NOISE, {t, fm->Source(), fm->Wave(), fm->Dev()}},
        {pm, 1, MODWAVE_SINE, {t, pm->Source(), pm->Dev()}},
        {pm, 0, MODWAVE_ARB, {t, pm->Source(), pm->Wave(), pm->ArbSel(), pm->Dev(), pm->Freq()}},
        {pm, 0, MODWAVE_RAMP_UP, {t, pm->Source(), pm->Wave(), pm->Dev(), pm->Freq()}},
        {pwm, 1, MODWAVE_SINE, {t, pwm->Source(), pwm->Duty()}},
        {pwm, 0, MODWAVE_NOISE, {t, pwm->Source(), pwm->Wave(), pwm->Duty()}},
        {pwm, 0, MODWAVE_SQUARE, {t, pwm->Source(), pwm->Wave(), pwm->Duty(), pwm->Rate()}},
        {sum, 1, MODWAVE_ARB, {t, sum->Source(), sum->Depth()}},
        {sum, 0, MODWAVE_SINE, {t, sum->Source(), sum->Wave(), sum->Freq(), sum->Depth()}},
    };
    for (const Case& c : cases) {
        rec().Source = c.source;
        rec().ModWave = c.wave;
        c.g->UpdateItem();
        EXPECT_EQ(Keys(c.g), c.keys) << c.g->GetName() << " " << c.source << " " << c.wave;
    }
    // The code behind the second Source entry depends on the kind, so it can't be taken from the
    // entry's index.
    EXPECT_EQ(pwm->Source()->Entries()[1]->getvalue(), 1) << "PWM's external code";
    EXPECT_EQ(sum->Source()->Entries()[1]->getvalue(), 6);
}

// The deviation is held to the carrier, so that carrier minus deviation can't go below zero, and
// to the room left under the wave's maximum. Here 1 MHz on a 1 kHz carrier is cut to 1 kHz, and
// the highest frequency reached becomes 1000 + 1000 = 2000 Hz.
TEST_F(WaveKinds, FMBoundsTheDeviationByTheCarrier) {
    CModFM* fm = Top<CModFM>(MOD_FM);
    rec().Frequency = 1000;
    rec().FmDev = 1e6;
    EXPECT_EQ(fm->CheckRange(), RUN_OK);
    EXPECT_DOUBLE_EQ(rec().FmDev, 1000);
    EXPECT_DOUBLE_EQ(SysParam.GetCurWorkModeMaxFreq(CH1), 2000) << "carrier plus deviation";
    fm->CreatWave();
    const int checks = pulse_.checks;
    EXPECT_EQ(Run(fm), RUN_OK);
    EXPECT_EQ(Last(FpgaReg::ModAmount), 1103823439u) << "ceil(1 kHz x 2^48 / 255 MHz)";
    EXPECT_EQ(Last(FpgaReg::WorkMode), 2u);
    EXPECT_EQ(Last(FpgaReg::TrigType), 0u);
    // The result is a position in the write log, so zero or more means the register was written at
    // all.
    EXPECT_GE(FirstWrite(FpgaReg::TrigConnector), 0);
    EXPECT_EQ(pulse_.checks, checks) << "the base slot holds the sine group here";
    // With the counting group in the base slot, one Run has to raise its counter by exactly one.
    SysParam[0][SLOT_BASE] = &pulse_;
    Run(fm);
    EXPECT_EQ(pulse_.checks, checks + 1) << "the base group checks its range before the levels";

    // A carrier at the maximum leaves 0 Hz above it, so both the stored deviation and the item's
    // upper bound drop to 0.
    rec().Frequency = Bandwidth.MaxSineFre;
    fm->CheckRange();
    EXPECT_DOUBLE_EQ(rec().FmDev, 0) << "no room at the wave's bound";
    EXPECT_DOUBLE_EQ(Max(fm->Dev()), 0);

    rec().Frequency = 1000;
    rec().Source = 1;
    Road(fm);
    EXPECT_EQ(Last(FpgaReg::TrigType), 2u);
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 6u);
}

// The word is degrees x 2^48 / 720: 180 gives 2^46, 360 gives 2^47 and 0 gives 0. A full turn must
// not fold to zero.
TEST_F(WaveKinds, PMSendsTheFoldedDeviation) {
    CModPM* pm = Top<CModPM>(MOD_PM);
    struct Case {
        double deg;
        uint64_t word;
    };
    for (const Case& c : {Case{180, 70368744177664ull}, Case{360, 140737488355328ull}, Case{0, 0}}) {
        rec().PmDev = c.deg;
        Road(pm);
        EXPECT_EQ(Last(FpgaReg::ModAmount), c.word) << c.deg;
    }
    EXPECT_EQ(Last(FpgaReg::WorkMode), 3u);
    EXPECT_EQ(Last(FpgaReg::TrigType), 0u);
    rec().Source = 1;
    Road(pm);
    EXPECT_EQ(Last(FpgaReg::TrigType), 3u);
    EXPECT_EQ(Last(FpgaReg::ModWaveType), 6u);
}

// The bound is the smaller of duty and 100 - duty, less the narrowest pulse as a percentage of the
// period, less a margin of 0.02, and not below 0. A duty of 90 therefore starts from 10, and a
// duty of 0.01 ends at 0. DutyDevBound(50, 1000, 1e8) takes off 100 x 1000 / 2e8 = 0.0005 and
// 0.02, which leaves 49.9795.
TEST_F(WaveKinds, PWMBoundsTheDutyDeviationAndClampsItBeforeWriting) {
    rec().BaseWave = WAVE_PULSE;
    SysParam[0][SLOT_BASE] = &pulse_;
    CModPWM* pwm = Top<CModPWM>(MOD_PWM);
    const double fc = 1e6, bsq = Bandwidth.MaxSquareFre;
    struct Case {
        double duty, want;
    };
    const Case cases[] = {
        {50, 50 - 100 * fc / (2 * bsq) - 0.02},
        {20, 20 - 100 * fc / (2 * bsq) - 0.02},
        {90, 10 - 100 * fc / (2 * bsq) - 0.02},
        {0.01, 0},
    };
    rec().Frequency = fc;
    for (const Case& c : cases) {
        rec().Duty = c.duty;
        // Set back to 50 for each case, since the case before has already clamped it.
        rec().PwmDutyDev = 50;
        Road(pwm);
        // The tolerance of 0.01 is half the 0.02 margin, so a bound without the margin would still
        // fail.
        EXPECT_NEAR(Max(pwm->Duty()), c.want, 0.01) << c.duty;
        EXPECT_NEAR(rec().PwmDutyDev, c.want, 0.01) << c.duty << ": clamped before it is written";
        const uint64_t sent = Last(FpgaReg::ModAmount);
        // 281474976710656 is 2^48, so a percentage p is sent as p / 100 of it; the 1 allows for
        // rounding.
        EXPECT_LE(double(sent), c.want * 281474976710656.0 / 100 + 1) << c.duty;
    }
    EXPECT_DOUBLE_EQ(CModPWM::DutyDevBound(50, 1000, 1e8), 50 - 0.0005 - 0.02);
    EXPECT_EQ(Last(FpgaReg::WorkMode), 7u);
}

// ModWaveType is written twice and the order counts: first 1 for external or 0 for internal, then
// the wave, 6 or 3 here. An external source has no rate of its own, so ModFre must stay unwritten.
TEST_F(WaveKinds, PWMExternalSendsWaveTypeOneThenSixAndNoRate) {
    rec().BaseWave = WAVE_PULSE;
    CModPWM* pwm = Top<CModPWM>(MOD_PWM);
    rec().Source = 1;
    Road(pwm);
    EXPECT_EQ(Writes(FpgaReg::ModWaveType), (std::vector<uint64_t>{1, 6}));
    EXPECT_EQ(Writes(FpgaReg::ModFre), std::vector<uint64_t>{});
    EXPECT_EQ(Last(FpgaReg::TrigType), 2u);
    rec().Source = 0;
    rec().ModWave = MODWAVE_RAMP_DOWN;
    Road(pwm);
    EXPECT_EQ(Writes(FpgaReg::ModWaveType), (std::vector<uint64_t>{0, 3}));
    EXPECT_EQ(Writes(FpgaReg::ModFre).size(), 1u);
}

// The run reports the limit and also repairs the state: the record turns to pulse and the base
// slot to the pulse group, so the two agree afterwards.
TEST_F(WaveKinds, PWMTakesOnlyAPulseCarrier) {
    CModPWM* pwm = Top<CModPWM>(MOD_PWM);
    rec().BaseWave = WAVE_SINE;
    EXPECT_EQ(Run(pwm), RUN_WAVE_LIMITED);
    EXPECT_EQ(rec().BaseWave, WAVE_PULSE);
    EXPECT_EQ(SysParam[0][SLOT_BASE], SysParam[0][SLOT_PULSE]);
}

// The word is (1 - depth / 100) x (2^47 - 1), cut to a whole number: 30 % gives 0.7 of it, 100 %
// gives 0 and 0 % the full 2^47 - 1. The complement exists only in the word, not in the record.
TEST_F(WaveKinds, SUMSendsTheComplementOfItsDepth) {
    CModSUM* sum = Top<CModSUM>(MOD_SUM);
    struct Case {
        double depth;
        uint64_t word;
    };
    for (const Case& c : {Case{30, 98516241848728ull}, Case{100, 0}, Case{0, 140737488355327ull}}) {
        rec().AmDepth = c.depth;
        Road(sum);
        EXPECT_EQ(Last(FpgaReg::ModAmount), c.word) << c.depth;
        EXPECT_DOUBLE_EQ(rec().AmDepth, c.depth) << "the entry keeps its value";
    }
    EXPECT_EQ(Last(FpgaReg::WorkMode), 15u);
}

// SUM and PWM stretch a copy: the areas keep what AM, FM and PM upload.
TEST_F(WaveKinds, SUMAndPWMStretchTheTableButNotTheArea) {
    CModSUM* sum = Top<CModSUM>(MOD_SUM);
    rec().ModWave = MODWAVE_SQUARE;
    Road(sum);
    const std::vector<uint16_t> got = sim().Block(0, FpgaReg::ModWaveData, 0);
    ASSERT_EQ(got.size(), size_t(SOURCE_POINTS));
    EXPECT_EQ(int16_t(got[0]), WAVE_FULL_SCALE);
    EXPECT_EQ(int16_t(got[2047]), -WAVE_FULL_SCALE);
    // The source area still peaks at its own, unstretched scale after the upload.
    EXPECT_EQ(CWaveGreate::GetWaveMem(CH1)[WM_SOURCE], MOD_FULL_SCALE);

    short* area = CWaveGreate::GetWaveMem(CH1) + WM_MOD_ARB;
    // The samples run from -100 to 99, far below full scale, so a stretched table can't be
    // mistaken for the area itself.
    for (int i = 0; i < SOURCE_POINTS; ++i) area[i] = short(i % 200 - 100);
    const std::vector<short> file(area, area + SOURCE_POINTS);
    rec().ModWave = MODWAVE_ARB;
    Road(sum);
    const std::vector<uint16_t> arb = sim().Block(0, FpgaReg::ModWaveData, 1);
    // The words are read back unsigned; without the cast a negative sample such as -1 would count
    // as 65535 and win.
    EXPECT_EQ(int16_t(*std::max_element(arb.begin(), arb.end(), [](uint16_t a, uint16_t b) {
                  return int16_t(a) < int16_t(b);
              })),
              WAVE_FULL_SCALE);
    EXPECT_EQ(std::vector<short>(area, area + SOURCE_POINTS), file);

    // ModWave is still Arb, so PWM reads the same area that SUM has just sent stretched.
    rec().BaseWave = WAVE_PULSE;
    CModPWM* pwm = Top<CModPWM>(MOD_PWM);
    Road(pwm);
    const std::vector<uint16_t> raw = sim().Block(0, FpgaReg::ModWaveData, 1);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), file.begin(), [](uint16_t a, short b) { return int16_t(a) == b; }))
        << "PWM sends the arbitrary wave as it is";
}

// Accepted carriers must come through Run unchanged, while DC is replaced by sine.
// IsLimit_Waveform is also asked directly, to see the text number it hands back through its
// reference argument.
TEST_F(WaveKinds, SUMRefusesOnlyDC) {
    CModSUM* sum = Top<CModSUM>(MOD_SUM);
    for (BASE_WAVE_TYPE w : {WAVE_NOISE, WAVE_HARMONIC, WAVE_PULSE}) {
        rec().BaseWave = w;
        EXPECT_EQ(Run(sum), RUN_OK) << w;
        EXPECT_EQ(rec().BaseWave, w);
    }
    rec().BaseWave = WAVE_DC;
    EXPECT_EQ(Run(sum), RUN_WAVE_LIMITED);
    EXPECT_EQ(rec().BaseWave, WAVE_SINE);
    LAN_INDEX text = LAN_INDEX_FIRST;
    EXPECT_TRUE(sum->IsLimit_Waveform(WAVE_DC, text, nullptr));
    EXPECT_EQ(text, 149);
}

}  // namespace

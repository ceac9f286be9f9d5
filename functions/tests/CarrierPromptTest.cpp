// The prompts of a refused carrier on the panel: the mode's refusal text,
// and for the gated burst, whose range check finds the refusal, the key
// handler's "Waveform is limited." after it.
#include "functions/sweep/CBurstGated.h"
#include "functions/sweep/CSweep.h"

#include "Param/tests/DialogFixture.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfoStore.h"

#include <QLabel>

namespace {

// Runs a refused carrier through a mode group and reads what the message boxes say. SetUp gives
// the base-wave slots plain groups and records a harmonic carrier in burst mode. A test hands its
// action to Messages, which queues a look and a closing key per expected box, and compares the
// collected label texts with the language table. The slots hold raw pointers into bases_, so
// TearDown empties them before the groups are freed.
class CarrierPrompt : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        PreSetHWI();
        SysParam.Init();
        for (int s = SLOT_SINE; s <= SLOT_DC; ++s) {
            bases_.push_back(std::make_unique<CGroupParam>(CH1, nullptr, nullptr));
            SysParam[0][s] = bases_.back().get();
        }
        // The base slot shares the harmonic group, in step with the BaseWave recorded below.
        SysParam[0][SLOT_BASE] = SysParam[0][SLOT_HARMONIC];
        ChRecord(CH1).BaseWave = WAVE_HARMONIC;
        ChRecord(CH1).WorkMode = WORK_BURST;
    }
    void TearDown() override {
        for (int s = 0; s < GROUP_SLOTS; ++s) SysParam[0][s] = nullptr;
        DialogTest::TearDown();
    }
    // The message of every box shown while run runs, each closed by a key.
    std::vector<QString> Messages(std::function<void()> run, int boxes) {
        std::vector<QString> shown;
        std::vector<Step> steps;
        for (int i = 0; i < boxes; ++i) {
            // A look that finds no box stores an empty string, so shown[i] still belongs to look
            // i.
            steps.push_back(Look([&] {
                CMessageBox* box = Shown<CMessageBox>();
                QStringList texts;
                if (box)
                    for (QLabel* l : box->findChildren<QLabel*>()) texts << l->text();
                shown.push_back(texts.join("|"));
            }));
            steps.push_back(Key(KEY_F2));
        }
        // The steps have to be queued before run(), as the boxes open and close while it is
        // running.
        Script(steps);
        run();
        QApplication::processEvents();
        return shown;
    }
    static QString Text(int i) { return QString::fromUtf8(*CLan::TStr(LAN_INDEX(i))); }

    std::vector<std::unique_ptr<CGroupParam>> bases_;
};

TEST_F(CarrierPrompt, TheGatedBurstShowsItsRefusalAndThenTheLimit) {
    CBurstGated gated(CH1, CLan::MStr(MSTR_INDEX(22)), nullptr);
    const std::vector<QString> shown = Messages([&] { gated.Onkey(KEY_KNOB_DOWN, 1); }, 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].contains(Text(152))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains("Waveform is limited.")) << shown[1].toStdString();
    // The refusal also changes the carrier: SetUp recorded WAVE_HARMONIC.
    EXPECT_EQ(ChRecord(CH1).BaseWave, WAVE_SINE);
    EXPECT_EQ(CMessageBox::Instance, 0);
}

TEST_F(CarrierPrompt, TheSweepShowsItsRefusalOnce) {
    ChRecord(CH1).WorkMode = WORK_SWEEP;
    CSweep sweep(CH1, CLan::MStr(MSTR_INDEX(21)), nullptr);
    RUN_INFO r = RUN_OK;
    const std::vector<QString> shown = Messages([&] { r = sweep.Execute(); }, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(Text(150))) << shown[0].toStdString();
    // contains() is true for an empty text, so this pins what entry 150 really says.
    EXPECT_TRUE(Text(150).startsWith("Sweep mode, carrier only allows"));
    EXPECT_EQ(r, RUN_WAVE_LIMITED);
}

}  // namespace

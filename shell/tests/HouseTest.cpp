/*
 * Runs the window's periodic tick on a virtual clock and checks the housekeeping it does: dimming
 * and switching off the screen, ending locks and messages, following the network carrier, saving
 * settings, blinking the trigger LED and switching the USB port. Settings go in through the shared
 * HWinfo record; results are read back from files below the test's root or from the window's
 * fields. As work is done on a tick, every 500 ms, an effect shows on the first tick after its
 * deadline.
 */
#include "Param/dialogs/CMessageBox.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "shell/keys/KeyMap.h"
#include "shell/tests/PanelFixture.h"

#include <QTimer>
#include <vector>

namespace {

class House : public PanelTest {
protected:
    void SetUp() override {
        // Taken before the base class starts the window, so the copy holds the record as the
        // previous test left it.
        saved = HWinfo;
        PanelTest::SetUp();
        HWinfo.Brightness = 80;
        HWinfo.ScreenSaver = 0;
        Run(500);  // the first tick
    }
    void TearDown() override {
        SetKeyLocalTimer(KEY_LOCK_NONE);
        PanelTest::TearDown();
        // Put back last, once the window is down and no tick can act on it.
        HWinfo = saved;
    }
    QByteArray Brightness() { return board.root.read(CBackLight::kBrightnessPath); }
    QByteArray Power() { return board.root.read(CBackLight::kPowerPath); }

    HWinfoRecord saved;
};

}  // namespace

TEST_F(House, TheScreenSaverDimsAfterItsMinutesAndAKeyRestores) {
    HWinfo.ScreenSaver = 1;
    ui->LastKey = Now();
    // 299 000 ms, one second short of the limit. The 1500 ms that follow reach 300 500 and so
    // include a tick past 300 000.
    Run(4 * 60'000 + 59'000, 500);
    EXPECT_EQ(Brightness(), "80\n") << "4 min 59 s";
    Run(1500, 500);  // the first tick from 5 min on
    EXPECT_EQ(Brightness(), "1\n") << "5 min";
    const int64_t before = Now();
    ui->KeyStepSlots(KEY_REMOTE_CHANGED);
    EXPECT_EQ(Brightness(), "80\n");
    EXPECT_GE(ui->LastKey, before) << "the saver counts from the key again";
}

TEST_F(House, SaverSettingsAndTheirMinutes) {
    struct Case {
        int setting;
        int minutes;  // 0: never passes
    };
    for (const Case c : {Case{2, 15}, Case{3, 30}, Case{4, 60}, Case{5, 0}}) {
        SCOPED_TRACE(c.setting);
        HWinfo.ScreenSaver = c.setting;
        ui->LastKey = Now();
        // Setting 5 has no limit, so it is watched for 90 minutes, longer than the largest limit
        // of 60.
        const int before = c.minutes ? c.minutes : 90;
        // Strides of a minute keep the long wait cheap and stop half a second short of the limit;
        // the finer run after it crosses it.
        Run(int64_t(before) * 60'000 - 500, 60'000);
        EXPECT_EQ(Brightness(), "80\n");
        Run(1000, 500);
        EXPECT_EQ(Brightness(), c.minutes ? "1\n" : "80\n");
    }
}

TEST_F(House, IdleRepaintsKeepThePanelOnUnderThePassedSaver) {
    HWinfo.ScreenSaver = 1;
    // Puts the last key ten minutes back, so the five-minute saver has already passed at the first
    // tick.
    ui->LastKey = Now() - 10 * 60'000;
    for (int i = 0; i < 20; ++i) {
        const int64_t painted = ui->LastPaint;
        Run(500, 500);
        EXPECT_NE(Power(), "1\n") << "tick " << i;
        ui->KeyStepSlots(KEY_IDLE);
        Settle();
        EXPECT_GT(ui->LastPaint, painted) << "the idle tick repaints";
    }
    EXPECT_EQ(Brightness(), "1\n");
}

TEST_F(House, UnderAUsbLinkLockThePanelGoesOffEveryTwoSeconds) {
    HWinfo.ScreenSaver = 1;
    ui->LastKey = Now() - 10 * 60'000;
    ui->LockWin(1, 600'000);
    std::vector<int64_t> offs;
    for (int i = 0; i < 40; ++i) {
        // Emptied before every tick, so that a "1" read afterwards was written by this tick and
        // not by an earlier one.
        board.root.write(CBackLight::kPowerPath, "");
        Run(500, 500);
        if (Power() == "1\n") offs.push_back(Now());
    }
    ASSERT_GE(offs.size(), 6u);
    for (size_t i = 1; i < offs.size(); ++i) {
        // The interval is 2 s, but a tick has to notice it, which can add up to one tick of 500
        // ms.
        EXPECT_GE(offs[i] - offs[i - 1], 2000);
        EXPECT_LE(offs[i] - offs[i - 1], 2500);
    }
    // Sent as a remote key, since the lock drops keys from the panel.
    ui->KeySlots(KEY_IDLE);
    EXPECT_EQ(Power(), "0\n") << "the next dispatched key switches it on";
}

TEST_F(House, APanelLockAndAStatusMessageEndAfterTheirDeadlines) {
    ui->LockWin(1, 15'000);
    const int64_t lockEnd = Now() + 15'000;
    ui->SetTopMsg(QString::fromUtf8(*CLan::TStr(LAN_INDEX(158))), 36'000'000);
    const int64_t messageEnd = Now() + 36'000'000;
    // The deadline itself still belongs to the lock; the next tick ends it and sets both fields to
    // -1.
    Run(lockEnd - Now(), 500);
    EXPECT_EQ(ui->LockType.load(), 1) << "at its deadline";
    Run(500, 500);
    EXPECT_EQ(ui->LockType.load(), -1);
    EXPECT_EQ(ui->LockTimeOut.load(), -1);
    // Ten hours without ticks, then ticks up to the deadline.
    ui->SysTimer.Stop();
    // Jumps to one second before the deadline, in microseconds. With the timer stopped the ten
    // hours do not turn into 72 000 ticks.
    time.clock().Advance((messageEnd - Now() - 1000) * 1000);
    ui->SysTimer.Start(500);
    Run(messageEnd - Now(), 500);
    EXPECT_EQ(ui->TopMsg, "Warning: software and models do not match!");
    Run(500, 500);
    EXPECT_TRUE(ui->TopMsg.isEmpty());
    EXPECT_EQ(ui->TopMsgTimeOut, -1);
}

TEST_F(House, TheCarrierGoingDownEndsTheRemoteKeyLock) {
    struct Step {
        const char* carrier;  // nullptr: no file
        unsigned char seen;
        bool lockKept;
    };
    // Only the change from 1 to 0 ends the lock: a second 0 keeps it. A missing file reads as
    // carrier present, so the 0 after it is a change again.
    const Step steps[] = {
        {"1\n", 1, true}, {"0\n", 0, false}, {"0\n", 0, true}, {nullptr, 1, true}, {"0\n", 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.carrier ? s.carrier : "missing");
        // Set anew for each step, as an earlier step may have ended it.
        SetKeyLocalTimer(KEY_LOCK_FOREVER);
        if (s.carrier)
            board.root.write(kCarrier, s.carrier);
        else
            QFile::remove(board.root.file(kCarrier));
        Run(500, 500);
        EXPECT_EQ(ui->LanCarrier, s.seen);
        EXPECT_EQ(KeyLocalTimer.load() == KEY_LOCK_FOREVER, s.lockKept);
    }
}

TEST_F(House, AnUnchangedRecordLeavesTheSettingsFileAlone) {
    ASSERT_EQ(board.root.read(kParmDatPath).size(), 2140);
    // A marker in place of the 2140 bytes: any save would overwrite it, so its survival over four
    // ticks shows that none took place.
    board.root.write(kParmDatPath, "untouched");
    Run(2000, 500);
    EXPECT_EQ(board.root.read(kParmDatPath), "untouched");
    HWinfo.Brightness = 55;
    Run(500, 500);
    EXPECT_EQ(board.root.read(kParmDatPath).size(), 2140);
}

TEST_F(House, ManualTriggerBlinksTheTriggerLed) {
    HWinfo.ChOnBits |= 1;
    HWinfo.Ch[0].Source = 2;
    HWinfo.Ch[0].WorkMode = WORK_SWEEP;
    ASSERT_TRUE(CSysParam::IsManual());
    std::vector<bool> led;
    for (int i = 0; i < 4; ++i) {
        Run(500, 500);
        // One sample per tick; the light changes on each, so samples one and three agree and their
        // neighbours differ.
        led.push_back(SysParam.LEDTrig());
    }
    EXPECT_EQ(led.size(), 4u);
    EXPECT_NE(led[0], led[1]);
    EXPECT_EQ(led[0], led[2]);
    EXPECT_NE(led[2], led[3]);
    HWinfo.Ch[0].Source = 0;
    Run(1000, 500);
    EXPECT_FALSE(SysParam.LEDTrig());
}

TEST_F(House, ThePortSwitchesOnceEachWayWhileTicksRunInItsMessage) {
    ASSERT_EQ(ui->UsbModeInUse, 0);
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        // Emptied so that the count below covers one switch only. More ticks run while the box is
        // open, and a second switch from one of them would log a second line.
        Lines().clear();
        HWinfo.UsbMode = mode;
        bool inBox = false;
        // Stopping a transport runs events too: the box's own loop is waited for.
        TickThroughPortBox([&] { inBox = ui->UsbModeInUse == mode && isTmc == mode; });
        EXPECT_TRUE(inBox);
        Run(2000, 500);
        EXPECT_EQ(isTmc.load(), mode);
        EXPECT_EQ(ui->UsbModeInUse, mode);
        EXPECT_EQ(Lines().filter("USB device port:").size(), 1) << Lines().join("\n").toStdString();
        EXPECT_EQ(CMessageBox::Instance, 0);
    }
}

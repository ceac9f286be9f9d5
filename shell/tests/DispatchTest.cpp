// Key dispatch of the main window: which entry dispatches under which lock,
// the overload protection, the function keys, the panel lock and the
// remote slots.
#include "Param/menu/CGroupParam.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/texts/CLan.h"
#include "Param/dialogs/CMessageBox.h"
#include "core/state/CSysParam.h"
#include "platform/seams/FpgaReg.h"
#include "remote/pclink/CComm.h"
#include "remote/pclink/CNetServer.h"
#include "remote/tests/Cmd13Frames.h"
#include "shell/tests/WindowFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Shared by all tests below. Dispatch is observed from outside in three ways: the keys the dialog
// filter was offered (seen), the register accesses the simulated board logged, and the paint
// events the window received. A test clears the log or the list just before the step it measures,
// as both only grow otherwise.
class DispatchTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Start();
        // Every key 0-93 that reaches the dialog stage is seen and passed on.
        ui->KeyFilter = [this](int, KBD_KEY key) {
            // Not handled means the key goes on to the menus, so recording it leaves the outcome
            // of a key as it would be without the filter.
            seen.push_back(key);
            return RUN_NOT_HANDLED;
        };
        ui->installEventFilter(&paints);
    }
    void TearDown() override {
        // The window holds a pointer to paints, a member of this fixture, so it is taken out
        // before the base class winds up.
        ui->removeEventFilter(&paints);
        WindowTest::TearDown();
    }

    // Accesses of one register since the log was cleared.
    int Accesses(int fpga, unsigned reg, char op) const {
        // Matches channel, register and direction together; the log is read from its start, so
        // earlier accesses count until ClearLog runs.
        int n = 0;
        for (const SimFpga::Access& a : board.sim().Log())
            if (a.fpga == fpga && a.reg == reg && a.op == op) ++n;
        return n;
    }
    // One look at the protection reads the register once per channel, so a single poll shows up as
    // 2, not 1.
    int Polls() const { return Accesses(CH1, FpgaReg::SafeReg, 'R') + Accesses(CH2, FpgaReg::SafeReg, 'R'); }

    struct PaintCount : QObject {
        int n = 0;
        // Returning false lets the window still handle the event. The filter sits on the window
        // alone, so paints of its child widgets are not counted.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } paints;
    // The count starts from zero on each call. The second pass gives a repaint that was posted
    // during the first one its chance to be delivered.
    int PaintsAfterEvents() {
        paints.n = 0;
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return paints.n;
    }

    std::vector<int> seen;
};

enum Entry { STEP, REMOTE, QT_EVENT };

// The three roads a key can take into the window. A panel or remote word carries the key in its
// low byte and may carry a knob count above it; the Qt road passes the word as the key code of an
// event.
void Send(CSG& ui, Entry entry, int word) {
    switch (entry) {
    case STEP: ui.KeyStepSlots(word); break;
    case REMOTE: ui.KeySlots(word); break;
    case QT_EVENT: {
        QKeyEvent e(QEvent::KeyPress, word, Qt::NoModifier);
        // sendEvent delivers before it returns, so the event may live on the stack and the caller
        // can check the result at once.
        QCoreApplication::sendEvent(&ui, &e);
        break;
    }
    }
}

}  // namespace

TEST_F(DispatchTest, EachEntryDispatchesUnderItsOwnLockRule) {
    struct Case {
        const char* name;
        Entry entry;
        int lock;
        int key;
        bool dispatched;  // reached the dialog stage (0-93) or polled the protection (94)
        bool stamped;     // last-key time taken
    } cases[] = {
        {"panel key, no lock", STEP, LOCK_NONE, KEY_CH2, true, true},
        {"panel key, USB link holds the panel", STEP, LOCK_USB, KEY_CH2, false, true},
        {"panel key, calibration holds the panel", STEP, LOCK_CAL, KEY_CH2, false, true},
        {"remote key, USB link holds the panel", REMOTE, LOCK_USB, KEY_CH2, true, false},
        {"remote key, LAN link holds the panel", REMOTE, LOCK_LAN, KEY_F3, true, false},
        {"Qt key event, no lock", QT_EVENT, LOCK_NONE, KEY_CH2, true, false},
        {"Qt key event, LAN link holds the panel", QT_EVENT, LOCK_LAN, KEY_CH2, false, false},
        {"idle tick, no lock", STEP, LOCK_NONE, KEY_IDLE, true, false},
        {"idle tick, panel locked", STEP, LOCK_USB, KEY_IDLE, false, false},
        {"code above 94", STEP, LOCK_NONE, 95, false, false},
        {"code 255", STEP, LOCK_NONE, KEY_NONE, false, false},
        {"refresh after a remote write", STEP, LOCK_NONE, KEY_REMOTE_CHANGED, true, true},
        {"knob step with a count", STEP, LOCK_NONE, KEY_KNOB_UP | 3 << 16, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->LockType = c.lock;
        // No clock value is negative, so -5 surviving to the end proves that the key took no time
        // stamp.
        ui->LastKey = -5;
        seen.clear();
        board.sim().ClearLog();
        // Advance counts microseconds: 1000 is one millisecond, which gives every case a tick of
        // its own and keeps a stamp from an earlier case from matching.
        time.clock().Advance(1000);
        const int64_t pressed = int64_t(clock_tick());
        Send(*ui, c.entry, c.key);
        // The count of a knob step sits from bit 16 up, so KEY_KNOB_UP | 3 << 16 must reach the
        // filter as plain KEY_KNOB_UP.
        const int code = c.key & 0xFF;
        // The idle key does not get as far as the filter, so its dispatch is recognised by the two
        // protection reads. Any other key must be the one and only entry in seen.
        const bool reached = code == KEY_IDLE ? Polls() == 2 : seen == std::vector<int>{code};
        EXPECT_EQ(reached, c.dispatched);
        if (!c.dispatched) {
            EXPECT_TRUE(seen.empty());
            EXPECT_EQ(Polls(), 0) << "a dropped key polls nothing";
        }
        EXPECT_EQ(ui->LastKey, c.stamped ? pressed : -5);
    }
    ui->LockType = LOCK_NONE;
}

TEST_F(DispatchTest, TrippedProtectionSwitchesTheOutputOffAndConsumesTheKey) {
    ui->OnKey(KEY_CH1);
    ASSERT_TRUE(CSysParam::ChState(CH1));
    ASSERT_EQ(MenuRegistry::TopCh(), CH1);
    // The script has to be in place before the key, because the protection is read while the key
    // is dispatched. Clearing the log after KEY_CH1 makes sure that a relay write found later
    // belongs to KEY_CH2.
    board.sim().Script(CH1, FpgaReg::SafeReg, {0xA5, 0x69});
    board.sim().ClearLog();
    seen.clear();
    QString shown;
    // OnKey does not return while the message box waits, so the check and the closing key are
    // queued beforehand and run inside the box's own event loop.
    QTimer::singleShot(0, ui.get(), [&] {
        for (QLabel* l : ui->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == *CLan::TStr(LAN_INDEX(159))) shown = l->text();
        EXPECT_EQ(CMessageBox::Instance, 1);
        // While the box is up it has its own filter in KeyFilter. The fixture's would have
        // recorded this F2, and seen is expected to be empty at the end.
        ui->KeyFilter(CH1, KEY_F2);  // the waiting box closes on F2
    });
    ui->OnKey(KEY_CH2);
    EXPECT_EQ(shown, "Channel load, please check the device connection!.");
    EXPECT_EQ(CMessageBox::Instance, 0);
    EXPECT_FALSE(CSysParam::ChState(CH1));
    // Bit 0 of ChOnBits belongs to CH1, and has to agree with ChState.
    EXPECT_FALSE(HWinfo.ChOnBits & 1);
    // The output relay went off; the key itself was not handled.
    bool relayOff = false;
    // Searches for a write of the single byte 0; a write of another value or to another channel
    // does not count.
    for (const SimFpga::Access& a : board.sim().Log())
        if (a.fpga == CH1 && a.reg == FpgaReg::ChOutput && a.op == 'W' && a.bytes == std::vector<uint8_t>{0}) relayOff = true;
    EXPECT_TRUE(relayOff);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(MenuRegistry::TopCh(), CH1) << "CH2 was not made the top channel";
}

TEST_F(DispatchTest, DialogFilterDecidesWhetherAKeyGoesOn) {
    // -1 passes CH1 on to the menus and the function keys.
    ui->OnKey(KEY_CH1);
    EXPECT_TRUE(CSysParam::ChState(CH1));
    // Any other result ends it there.
    ui->KeyFilter = [](int, KBD_KEY) { return RUN_OK; };
    // CH1 is on and is the top channel, so a key that got through would switch it off. The state
    // staying on shows that the filter ended it.
    ui->OnKey(KEY_CH1);
    EXPECT_TRUE(CSysParam::ChState(CH1));
    ui->ClearKeyFilter();
    // With the filter gone the same key toggles the output again, from on to off.
    ui->OnKey(KEY_CH1);
    EXPECT_FALSE(CSysParam::ChState(CH1));
}

TEST_F(DispatchTest, RemoteRefreshRunsTheChangeRoadAndSettlesTheRecord) {
    // A group on top that counts its Execute calls, as a remote write leaves it.
    struct Counting : CGroupParam {
        using CGroupParam::CGroupParam;
        RUN_INFO Execute() override {
            ++executes;
            return RUN_OK;
        }
        int executes = 0;
    };
    // Lives on this stack frame, so every global pointer set to it below has to go back to the
    // sine group before the test returns.
    Counting counting(CH1, CLan::MStr(MSTR_INDEX(12)), nullptr);
    Counting* top = &counting;
    CGroupParam* sine = SysParam[CH1][SLOT_SINE];
    SysParam[CH1][SLOT_BASE] = SysParam[CH1][SLOT_TOP] = top;
    SysParam.SetTopMenu(top);
    MenuRegistry::SetActiveMenu(top);
    // Writing the record directly, without any menu, is what makes it differ from the settled
    // state that IsUpdatedHWinfo compares with.
    HWinfo.Ch[0].Frequency = 2500;  // a remote write changed the record
    ASSERT_TRUE(SysParam.IsUpdatedHWinfo());
    ui->OnKey(KEY_REMOTE_CHANGED);
    EXPECT_EQ(top->executes, 1);
    EXPECT_FALSE(SysParam.IsUpdatedHWinfo()) << "the change road ends with UpdatedSetting";
    // The first refresh settled the record, so this one finds no difference and the count stays at
    // 1.
    ui->OnKey(KEY_REMOTE_CHANGED);
    EXPECT_EQ(top->executes, 1) << "nothing changed, nothing executed";
    SysParam[CH1][SLOT_BASE] = SysParam[CH1][SLOT_TOP] = sine;
    SysParam.SetTopMenu(sine);
    MenuRegistry::SetActiveMenu(sine);
}

TEST_F(DispatchTest, OnlyTheRemoteCloseKeyClosesTheWindow) {
    // The step entry treats the close key as an ordinary code: it lands in seen and the window
    // stays. Only the same code through KeySlots closes.
    ui->KeyStepSlots(KEY_CLOSE);
    EXPECT_TRUE(ui->isVisible());
    EXPECT_EQ(seen, std::vector<int>{KEY_CLOSE}) << "dispatched like any other key";
    ui->KeySlots(KEY_CLOSE);
    EXPECT_FALSE(ui->isVisible());
}

TEST_F(DispatchTest, ConsoleClosesOrRecomputesTheWaves) {
    // Neither 1 nor the screenshot code is dispatched as a key here, although the latter is a key
    // code; -1 is the value that closes.
    ui->TerminalSlots(1);
    ui->TerminalSlots(KEY_SCREENSHOT);
    EXPECT_TRUE(ui->isVisible());
    EXPECT_TRUE(seen.empty());
    ui->TerminalSlots(-1);
    EXPECT_FALSE(ui->isVisible());
}

TEST_F(DispatchTest, KeyEventClicksWhenTheBeepIsOn) {
    // The setting doubles as the expected count: two events are sent in each round, and with the
    // beep on just one write may result, so the empty code adds no click.
    for (int beep : {0, 1}) {
        HWinfo.Beep = beep;
        board.sim().ClearLog();
        Send(*ui, QT_EVENT, KEY_F1);
        Send(*ui, QT_EVENT, KEY_NONE);
        EXPECT_EQ(Accesses(1, FpgaReg::Beep, 'W'), beep) << "beep " << beep;
    }
}

TEST_F(DispatchTest, PanelLockRules) {
    struct Case {
        int held;
        int asking;
        bool can;
    } cases[] = {
        {LOCK_NONE, LOCK_USB, true}, {LOCK_NONE, LOCK_LAN, true}, {LOCK_CAL, LOCK_LAN, true},
        {LOCK_USB, LOCK_USB, true},  {LOCK_USB, LOCK_LAN, false}, {LOCK_LAN, LOCK_USB, false},
    };
    for (const Case& c : cases) {
        // Set directly, past the lock functions, so that each case starts from its holder whatever
        // the previous one left.
        ui->LockType = c.held;
        EXPECT_EQ(ui->IsCanLockWin(c.asking), c.can) << c.held << " asked by " << c.asking;
        // Asking and taking must agree. A refused attempt leaves the holder alone: with LOCK_USB
        // held, LOCK_LAN gets false and LockType stays LOCK_USB.
        EXPECT_EQ(ui->TryLockWin(c.asking, 15000), c.can) << c.held << " taken by " << c.asking;
        EXPECT_EQ(ui->LockType.load(), c.can ? c.asking : c.held);
    }
}

TEST_F(DispatchTest, NewLockRepaintsRenewalDoesNot) {
    PaintsAfterEvents();
    // Ten seconds on, no earlier repaint is within a frame of the next one, so the new lock may
    // paint at once.
    time.clock().Advance(10'000'000);
    const int64_t now = int64_t(clock_tick());
    ui->LockWin(LOCK_USB, 15000);
    EXPECT_EQ(ui->LockTimeOut.load(), now + 15000);
    EXPECT_EQ(CSG::LanIPLock.load(), 0);
    EXPECT_EQ(PaintsAfterEvents(), 1);
    ui->LockWin(LOCK_USB, 15000);
    EXPECT_EQ(PaintsAfterEvents(), 0);
    // The LAN link's lock also holds the address editors for a minute.
    ui->LockWin(LOCK_LAN, 15000);
    // The clock has not moved since now was taken, so the minute is exactly 60000 ms on top of it.
    EXPECT_EQ(CSG::LanIPLock.load(), now + 60000);
    // Released, then taken again once the deadline has passed.
    ui->LockWin(LOCK_NONE, 0);
    EXPECT_EQ(ui->LockType.load(), LOCK_NONE);
    time.clock().Advance(1000);
    ui->LockWin(LOCK_USB, 15000);
    // Within a frame of the last asked repaint the next one waits for its end.
    EXPECT_EQ(PaintsAfterEvents(), 0);
    // 1 ms had passed before, and these 16 ms complete the frame; the repaint held back above is
    // then delivered once.
    time.clock().Advance(16'000);
    EXPECT_EQ(PaintsAfterEvents(), 1);
}

TEST_F(DispatchTest, ATransferOfManyChunksRepaintsForTheLockIconOnly) {
    // The received file is written into this directory below the test's root, so it has to exist
    // before the first frame.
    QDir().mkpath(board.root.file("/media/mmcblk0p3/UserStorted"));
    CComm& link = *ui->pNetServer->Comm();
    time.clock().Advance(10'000'000);
    PaintsAfterEvents();  // the ticks' own
    const QByteArray block(4096, 'p');
    constexpr uint32_t kBlocks = 8;
    int paintsSeen = 0;
    // Events are run after every chunk, as they would be between reads of a link, so a repaint per
    // chunk would be counted and not merged away.
    auto feed = [&](QByteArray b) {
        link.CommOpt(b);
        paintsSeen += PaintsAfterEvents();
    };
    feed(Cmd13Frame({kFlagStart, "t.ddf", kBlocks * 4096, 2}, false));
    for (uint32_t k = 0; k < kBlocks; ++k) {
        feed(Cmd13Frame({kFlagData, "t.ddf", 4096, 2, k}, false, block));
        // A block of 4096 bytes goes in 16 pieces of 256; with its header frame that makes the 17
        // chunks per block.
        for (int at = 0; at < block.size(); at += 256) feed(block.mid(at, 256));
    }
    feed(Cmd13Frame({kFlagEnd, "t.ddf", 0, 2}, false));
    // The clock stood still during the transfer. 20 ms take it past a frame, so a repaint still
    // held back falls due and is counted.
    time.clock().Advance(20'000);
    paintsSeen += PaintsAfterEvents();
    EXPECT_EQ(QFileInfo(board.root.file("/media/mmcblk0p3/UserStorted/t.ddf")).size(), qint64(kBlocks * 4096));
    EXPECT_EQ(ui->LockType.load(), LOCK_NONE);
    // The lock icon shown, and gone again: 8 x 17 chunks.
    EXPECT_GE(paintsSeen, 1);
    EXPECT_LE(paintsSeen, 2);
}

TEST_F(DispatchTest, RepaintsAskedFromAnotherThreadComeOncePerFrame) {
    time.clock().Advance(10'000'000);
    PaintsAfterEvents();  // the ticks' own
    // Hand-over between the threads: 1 says the 500 rounds are done, 2 that the window has
    // painted, 3 that the last lock is taken. Each side waits for the other's number, so the last
    // lock surely comes after the first paint.
    std::atomic<int> phase{0};
    // A link that takes and releases the panel for every one of its chunks,
    // then, once the window has painted, takes it once more.
    std::thread reader([&] {
        for (int i = 0; i < 500; ++i) {
            ui->TryLockWin(LOCK_USB, 15000);
            ui->ReleaseWin(LOCK_USB, false, 15000);
        }
        phase = 1;
        while (phase.load() != 2) std::this_thread::yield();
        ui->TryLockWin(LOCK_USB, 15000);
        phase = 3;
    });
    int paintsSeen = 0;
    // Runs until the rounds are done and a paint was seen. The bound ends the loop if no paint
    // comes, so a failure shows as a wrong count and not as a hang.
    for (int i = 0; i < 100000 && (phase.load() < 1 || paintsSeen < 1); ++i) paintsSeen += PaintsAfterEvents();
    phase = 2;
    while (phase.load() != 3) paintsSeen += PaintsAfterEvents();
    reader.join();
    paintsSeen += PaintsAfterEvents();
    // The virtual clock has not moved, so all 1001 lock and release calls fall within one frame
    // and may cost one paint together.
    EXPECT_EQ(paintsSeen, 1) << "more than one repaint within a frame";
    time.clock().Advance(16'000);
    EXPECT_EQ(PaintsAfterEvents(), 1) << "the lock asked last is not shown";
}

TEST_F(DispatchTest, TwoLinksRacingForThePanelNeverBothWin) {
    for (int round = 0; round < 200; ++round) {
        ui->LockType = LOCK_NONE;
        std::atomic<int> ready{0};
        std::atomic<int> wins{0};
        auto link = [&](int type) {
            // Each thread reports in and spins until both have, so that the two attempts start as
            // close together as possible.
            ++ready;
            while (ready.load() < 2) {
            }
            if (ui->TryLockWin(type, 15000)) ++wins;
        };
        std::thread usb(link, LOCK_USB);
        std::thread lan(link, LOCK_LAN);
        usb.join();
        lan.join();
        // Exactly one: two wins would mean a shared panel, none would mean that the links had
        // blocked each other.
        ASSERT_EQ(wins.load(), 1) << "round " << round;
        ASSERT_NE(ui->LockType.load(), LOCK_NONE);
    }
    // Takes what the two threads posted to the window before the next test step changes the lock.
    QCoreApplication::processEvents();
    ui->LockType = LOCK_NONE;
}

TEST_F(DispatchTest, StatusMessageReplacesTheOldOneAndRepaints) {
    PaintsAfterEvents();
    ui->SetTopMsg("first", 1000);
    // The second call replaces text and deadline together, so the message ends after 5000 ms and
    // not after 1000, and both calls share one repaint.
    ui->SetTopMsg("second", 5000);
    EXPECT_EQ(ui->TopMsg, "second");
    EXPECT_EQ(ui->TopMsgTimeOut, int64_t(clock_tick()) + 5000);
    EXPECT_EQ(PaintsAfterEvents(), 1);
}

TEST_F(DispatchTest, SynchronisationPresetOfTheLink) {
    HWinfo.Language = 2;
    HWinfo.UsbMode = 1;
    HWinfo.Ch[0].Frequency = 1234;
    HWinfoRecord before;
    // Copied byte by byte, padding included, so that the memcmp below can differ only if the call
    // changed the record.
    std::memcpy(&before, &HWinfo, sizeof before);
    ui->SYNC_Opt_slot(5, 2);
    EXPECT_EQ(std::memcmp(&before, &HWinfo, sizeof before), 0) << "channel 2 is not an analog channel";

    // With 5 the named channel gets a sine and the other one DC; with 4, further down, both are
    // DC. Either way the named channel becomes the top one.
    ui->SYNC_Opt_slot(5, CH2);
    EXPECT_EQ(*CSysParam::BaseWave(CH1), WAVE_DC);
    EXPECT_EQ(*CSysParam::BaseWave(CH2), WAVE_SINE);
    EXPECT_EQ(MenuRegistry::TopCh(), CH2);
    EXPECT_TRUE(CSysParam::ChState(CH2));
    EXPECT_FALSE(CSysParam::ChState(CH1));
    EXPECT_EQ(HWinfo.Language, 2);
    EXPECT_EQ(HWinfo.UsbMode, 1);
    // 1234 was put in as a marker: its loss shows the preset ran, while language and USB mode, set
    // to other markers, had to survive it.
    EXPECT_NE(HWinfo.Ch[0].Frequency, 1234) << "the rest is preset";

    ui->SYNC_Opt_slot(4, CH1);
    EXPECT_EQ(*CSysParam::BaseWave(CH1), WAVE_DC);
    EXPECT_EQ(*CSysParam::BaseWave(CH2), WAVE_DC);
    EXPECT_EQ(MenuRegistry::TopCh(), CH1);
}

TEST_F(DispatchTest, ScreenGrabIsTheWholeWindow) {
    QImage image;
    ui->printfscreen_slot(&image);
    EXPECT_EQ(image.size(), QSize(800, 480));
}

TEST_F(DispatchTest, ChannelKeySwitchesTheOutputRelay) {
    // Ends on 1 on purpose: CH1 has to be on still when the last check looks whether CH2's key
    // left it alone.
    for (int on : {1, 0, 1}) {
        ui->KeyStepSlots(KEY_CH1);
        EXPECT_EQ(CSysParam::ChState(CH1), on == 1);
        EXPECT_EQ(board.sim().Peek(CH1, FpgaReg::ChOutput), uint64_t(on));
    }
    // CH2's key first makes CH2 the top channel, then switches it.
    ui->KeyStepSlots(KEY_CH2);
    EXPECT_EQ(MenuRegistry::TopCh(), CH2);
    // CH2 is on top now, so this second press reaches the output.
    ui->KeyStepSlots(KEY_CH2);
    EXPECT_EQ(board.sim().Peek(CH2, FpgaReg::ChOutput), 1u);
    EXPECT_EQ(board.sim().Peek(CH1, FpgaReg::ChOutput), 1u);
}

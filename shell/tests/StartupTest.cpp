// The main window's start-up on the simulated board: the gadget driver it
// loads for the stored USB-port mode, the model check, the boot font, the
// group slots, and that it goes on without the FPGA node, HAL or settings.
#include "Param/menu/CGroupParam.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/texts/CLan.h"
#include "core/state/CSysParam.h"
#include "functions/basic/CSine.h"
#include "platform/seams/FpgaReg.h"
#include "shell/tests/WindowFixture.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Returns the table's own text, so a check follows the language in use.
const char* StartupText(int i) { return *CLan::TStr(LAN_INDEX(i)); }

// Adds only a name for the tests. Each test calls Start() itself, after laying out the files and
// settings that the start-up is to find.
class StartupTest : public WindowTest {};

}  // namespace

// Only a readable record with mode 1 selects USBTMC; mode 0, no record and a refused one all fall
// back to the PC link.
TEST_F(StartupTest, StoredUsbPortModeChoosesTheGadgetDriverAndTransport) {
    struct Case {
        const char* name;
        int stored;  // -1: no file; -2: a refused file
        const char* command;
        unsigned char tmc;
        const char* node;
    } cases[] = {
        {"mode 1", 1, "modprobe g_usbtmc", 1, GadgetDrivers::kUsbtmcNode},
        {"mode 0", 0, "modprobe hostlink", 0, GadgetDrivers::kPcLinkNode},
        {"no file", -1, "modprobe hostlink", 0, GadgetDrivers::kPcLinkNode},
        {"refused file", -2, "modprobe hostlink", 0, GadgetDrivers::kPcLinkNode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied so that the commands counted below come from this start alone.
        board.root.write(CommandRunner::kLogPath, {});
        // The record of the case before must go, or "no file" would find one.
        QFile::remove(board.root.file(kParmDatPath));
        if (c.stored >= 0) StoreSettings([&](HWinfoRecord& r) { r.UsbMode = c.stored; });
        // The file has the right size, so it is the contents that get it refused, not the length.
        if (c.stored == -2) board.root.write(kParmDatPath, QByteArray(kHWinfoSize, '\x5a'));
        PreSetHWI();
        // No case expects 7, so a start that skipped reading the record, or kept the old value
        // after a refusal, would show.
        HWinfo.UsbMode = 7;  // whatever ran before: the record read decides
        Start();
        // The transport loads its driver once more after unloading both.
        const QStringList modprobes = Commands().filter("modprobe");
        ASSERT_EQ(modprobes.size(), 2);
        for (const QString& m : modprobes) EXPECT_TRUE(m.startsWith(c.command)) << m.toStdString();
        EXPECT_EQ(isTmc.load(), c.tmc);
        // The negative markers for a missing or refused file come out as mode 0.
        EXPECT_EQ(ui->UsbModeInUse, c.stored > 0 ? c.stored : 0);
        // Exactly one USB transport exists: the PC link's object or the SCPI thread. The network
        // server runs in both modes.
        EXPECT_EQ(ui->pUSBComm != nullptr, !c.tmc);
        EXPECT_EQ(ui->pScpiThread != nullptr, bool(c.tmc));
        EXPECT_NE(ui->pNetServer, nullptr);
        EXPECT_TRUE(board.root.exists(c.node));
        EXPECT_TRUE(CSG::IsMatchModels());
        EXPECT_TRUE(ui->TopMsg.isEmpty());
        // Outputs start off whatever was stored.
        EXPECT_FALSE(CSysParam::ChState(CH1));
        EXPECT_FALSE(CSysParam::ChState(CH2));
        Stop();
        // The simulation is renewed after Stop(), so that each case starts on a fresh one. Three
        // of the cases expect the same node, and one left behind would satisfy the check for the
        // next.
        GadgetDrivers::RemoveSimulation();
        GadgetDrivers::InstallSimulation();
    }
}

TEST_F(StartupTest, WithoutTheModelNodeTheWarningHoldsTenHoursAndModeKeysAreRefused) {
    // Has to come before Start(), since the model check looks for the node during start-up.
    GadgetDrivers::RemoveSimulation();  // the driver loads, but makes no node
    Start();
    EXPECT_FALSE(CSG::IsMatchModels());
    EXPECT_EQ(ui->TopMsg, StartupText(158));
    EXPECT_EQ(ui->TopMsg, "Warning: software and models do not match!");
    // Ten hours are 36,000,000 ms; taking them off the deadline gives the moment the warning was
    // set.
    const int64_t set = ui->TopMsgTimeOut - 36'000'000;
    // Set before the key thread started the program clock again, so it
    // lasts that much longer on the clock that runs now.
    EXPECT_GE(set, 0);

    for (KBD_KEY key : {KEY_MOD, KEY_SWEEP, KEY_BURST}) {
        SCOPED_TRACE(key);
        // Cleared before each key, so the warning found afterwards was set by this key and is not
        // left from start-up or the key before.
        ui->TopMsg.clear();
        ui->OnKey(key);
        EXPECT_EQ(ui->TopMsg, StartupText(158));
        // A refused key must change neither the channel's mode nor the menu on top.
        EXPECT_TRUE(CSysParam::IsBase(CH1));
        EXPECT_TRUE(SysParam.TopMenuIsBase(CH1));
    }
    // The other keys still work.
    ui->OnKey(KEY_CH1);
    EXPECT_TRUE(CSysParam::ChState(CH1));
}

// The counterpart of the refusal above: with the simulated driver making its node, the same key
// switches the mode and no warning appears.
TEST_F(StartupTest, ModeKeysWorkWhenTheModelIsKnown) {
    Start();
    ui->OnKey(KEY_SWEEP);
    EXPECT_TRUE(CSysParam::IsSweep(CH1));
    EXPECT_TRUE(ui->TopMsg.isEmpty());
}

// The slots from SLOT_SINE on own a group each, while base, top and mode only point at one of
// them. After start-up base and top are the sine, and mode is the first modulation group.
TEST_F(StartupTest, EveryGroupSlotIsFilledAndTheSineIsOnTop) {
    Start();
    for (CH_Num ch : {CH1, CH2}) {
        SCOPED_TRACE(ch);
        CSysParam::CHParam& g = SysParam[ch];
        for (int slot = SLOT_SINE; slot < GROUP_SLOTS; ++slot) {
            ASSERT_NE(g[slot], nullptr) << "slot " << slot;
            EXPECT_EQ(g[slot]->CH(), ch) << "slot " << slot;
        }
        EXPECT_NE(dynamic_cast<CSine*>(g[SLOT_SINE]), nullptr);
        EXPECT_EQ(g[SLOT_BASE], g[SLOT_SINE]);
        EXPECT_EQ(g[SLOT_TOP], g[SLOT_SINE]);
        EXPECT_EQ(g[SLOT_MODE], g[SLOT_MOD_FIRST]);
        EXPECT_STREQ(g[SLOT_SINE]->GetName(), *CLan::MStr(MSTR_INDEX(12))->name);
        EXPECT_STREQ(g[SLOT_DC]->GetName(), *CLan::MStr(MSTR_INDEX(19))->name);
        EXPECT_STREQ(g[SLOT_ARB]->GetName(), *CLan::MStr(MSTR_INDEX(17))->name);
        EXPECT_STREQ(g[GROUP_SLOTS - 1]->GetName(), *CLan::MStr(MSTR_INDEX(20))->name);
        // Compares each pair once; a group entered in two slots would pass the null and channel
        // checks above.
        for (int a = SLOT_SINE; a < GROUP_SLOTS; ++a)
            for (int b = a + 1; b < GROUP_SLOTS; ++b) EXPECT_NE(g[a], g[b]);
    }
    // The two channels must not share groups, or a setting made on one would appear on the other.
    EXPECT_NE(SysParam[CH1][SLOT_SINE], SysParam[CH2][SLOT_SINE]);
    EXPECT_NE(SysParam.pCounter, nullptr);
    EXPECT_NE(SysParam.pDigital, nullptr);
    EXPECT_NE(SysParam.pStorage, nullptr);
    EXPECT_NE(SysParam.pUtility, nullptr);
    EXPECT_NE(SysParam.pHelp, nullptr);
    EXPECT_NE(SysParam.pUser, nullptr);
    EXPECT_EQ(MenuRegistry::MainUI(), ui.get());
    EXPECT_EQ(CSG::ThisSG, ui.get());
    EXPECT_EQ(ui->LockType.load(), LOCK_NONE);
    // With no lock in force the timeout is -1, not 0.
    EXPECT_EQ(ui->LockTimeOut.load(), -1);
    EXPECT_EQ(CSG::LanIPLock.load(), 0);
    EXPECT_TRUE(ui->SysTimer.IsActive());
    // The period in milliseconds; the test of the saved record moves the clock by just this much.
    EXPECT_EQ(ui->SysTimer.IntervalMs(), 500);
}

// The settings are stored before Start(), which reads them and programs both channels without a
// key being pressed.
TEST_F(StartupTest, BothChannelsAreProgrammedFromTheStoredRecord) {
    StoreSettings([](HWinfoRecord& r) {
        r.Ch[0].Frequency = 1000;
        r.Ch[1].Frequency = 2000;
    });
    Start();
    // ceil(f * 2^48 / 255 MHz), 6 bytes of register 2 of the channel's FPGA.
    EXPECT_EQ(board.sim().Peek(CH1, FpgaReg::Fre) & 0xFFFFFFFFFFFFull, 1103823439ull);
    // Each word is rounded up by itself: 2000 Hz gives 2207646876.16 and so ...877, not twice the
    // word for 1000 Hz, which would be ...878. The mask keeps the 48 bits of the 6 bytes.
    EXPECT_EQ(board.sim().Peek(CH2, FpgaReg::Fre) & 0xFFFFFFFFFFFFull, 2207646877ull);
}

// Covers the three outcomes: copy when only the source exists, no copy when the target is there
// already, and none when there is nothing to copy from.
TEST_F(StartupTest, TheBootFontIsCopiedOnlyWhenTheTargetLacksIt) {
    struct Case {
        bool source;
        bool target;
        int copies;
    } cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " target " << c.target);
        board.root.write(CommandRunner::kLogPath, {});
        // Both files are removed first, since each case sets up its own and must not inherit them.
        QFile::remove(board.root.file("/SIMSUN.TTC"));
        QFile::remove(board.root.file("/usr/lib/fonts/SIMSUN.TTC"));
        if (c.source) board.root.write("/SIMSUN.TTC", "font");
        if (c.target) board.root.write("/usr/lib/fonts/SIMSUN.TTC", "font");
        Start();
        // Anchored at the start, so only commands that are themselves a cp count.
        const QStringList copies = Commands().filter(QRegularExpression("^cp "));
        EXPECT_EQ(copies.size(), c.copies);
        if (c.copies) {
            EXPECT_EQ(copies[0], "cp /SIMSUN.TTC /usr/lib/fonts/");
        }
        Stop();
    }
}

TEST_F(StartupTest, GoesOnWithoutTheFpgaNodeAndTheSystemBus) {
    // Removed before the start, so opening the node fails and the descriptor stays negative.
    QFile::remove(board.root.file("/dev/fpga"));
    Start();
    EXPECT_LT(CSetParam::fd, 0);
    // The root's bus socket is not served: HAL is missing, the PC's own bus untouched.
    EXPECT_TRUE(Logged(QString::fromUtf8("not find QDBusInterface！")));
    EXPECT_TRUE(Logged(board.root.file("/run/dbus/system_bus_socket")));
    EXPECT_TRUE(SysParam[CH1][SLOT_TOP] != nullptr);
    // A key still has to switch the channel on, although there is no hardware to program.
    ui->OnKey(KEY_CH1);
    EXPECT_TRUE(CSysParam::ChState(CH1));
}

TEST_F(StartupTest, TheHousekeepingTickSavesAChangedRecord) {
    Start();
    // Changed directly in memory with no call to save, so only the periodic comparison can write
    // it to the file.
    HWinfo.Brightness = 37;
    // The clock counts in microseconds: 500,000 is one period of the 500 ms timer, and the event
    // loop then delivers the tick.
    time.clock().Advance(500'000);
    QCoreApplication::processEvents();
    const QByteArray saved = board.root.read(kParmDatPath);
    // The size is checked first because the next line reads the bytes as a whole record.
    ASSERT_EQ(saved.size(), kHWinfoSize);
    EXPECT_EQ(reinterpret_cast<const HWinfoRecord*>(saved.constData())->Brightness, 37);
}

/*
 * Drives the LAN settings menu by keys and checks the commands it logs, the record in HWinfo and
 * the texts in its editors. A test first stores the settings, then builds the menu, which reads
 * them and starts a worker; FinishWorker moves the virtual clock and lets the GUI thread take the
 * results. The command log, HWinfo and CSG::LanIPLock are shared, so they are set or emptied
 * before the step under test. The last two tests work on the address and MAC editors alone,
 * without a menu.
 */
#include "shell/menus/CLanConfig.h"

#include "Param/texts/CLan.h"
#include "core/record/HWinfo.h"
#include "core/record/LanAddress.h"
#include "platform/seams/CommandRunner.h"
#include "remote/pclink/CNetServer.h"
#include "shell/menus/CIPEdit.h"
#include "shell/menus/CMACAddr.h"
#include "shell/menus/CUtility.h"
#include "shell/tests/PanelFixture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class LanConfig : public PanelTest {
protected:
    void SetUp() override {
        withPictures_ = false;
        PanelTest::SetUp();
        // The start-up's own LAN menu may sleep on the clock too: it
        // finishes first, so that the menu under test is the one sleeper.
        auto* utility = dynamic_cast<CUtility*>(SysParam.pUtility);
        ASSERT_NE(utility, nullptr);
        FinishWorker(utility->LanMenu());
        // A lock time left in the future would make the address editors refuse OK; -1 lifts the
        // lock.
        CSG::LanIPLock = -1;
        // Drops the commands of the start-up, so that Commands() begins empty.
        board.root.write(CommandRunner::kLogPath, {});
    }
    void TearDown() override {
        // A worker still asleep would otherwise outlive the clock and the panel that the base
        // class takes down.
        if (menu) FinishWorker(menu);
        Drop();
        PanelTest::TearDown();
    }
    void Store(int mode, const char* ip, const char* mask, const char* gateway, const char* mac) {
        HWinfo.LanMode = mode;
        Put(HWinfo.LanIp, sizeof HWinfo.LanIp, ip);
        Put(HWinfo.LanMask, sizeof HWinfo.LanMask, mask);
        Put(HWinfo.LanGateway, sizeof HWinfo.LanGateway, gateway);
        Put(HWinfo.LanMac, sizeof HWinfo.LanMac, mac);
    }
    static void Put(char* field, size_t size, const char* text) {
        std::memset(field, 0, size);
        std::memcpy(field, text, std::min(std::strlen(text), size - 1));
    }
    void Build() { menu = new CLanConfig(CH_SYSTEM, CLan::MStr(MSTR_INDEX(138)), nullptr); }
    // The menu lives until the program ends and never frees its items: a
    // test keeps the menus it is done with reachable.
    void Drop() {
        static auto* kept = new std::vector<CLanConfig*>;
        if (menu) kept->push_back(menu);
        // Without this, TearDown would finish and keep the same menu a second time.
        menu = nullptr;
    }
    // The worker sleeps its second on the program clock, then hands its
    // results to the GUI thread.
    void FinishWorker(CLanConfig* lan) {
        // A wait of zero only asks whether the worker is done. If not, it must be asleep before
        // the clock moves by its second (1000 * 1000 microseconds); the 5000 ms after that are
        // real time for it to end.
        if (!lan->WaitWorker(0)) {
            ASSERT_TRUE(time.clock().AwaitSleepers(1));
            time.clock().Advance(1000 * 1000);
            ASSERT_TRUE(lan->WaitWorker(5000));
        }
        // Needed even when the worker had already ended, because its results may still be waiting
        // for the GUI thread.
        Settle();
    }
    // The cast is unchecked, so the index must be that of an editor. Items() keeps the address
    // editors in DHCP mode too, where Size() is 2: item 1 is the IP address and item 2 the mask in
    // both modes.
    CIPEdit* Editor(int item) const { return static_cast<CIPEdit*>(menu->Items()[item]); }
    // Asks the machine the test runs on, as its interface address cannot be written down as a
    // constant.
    static QString InterfaceIp() {
        unsigned int ip = 0;
        CNetServer::getIP(&ip);
        return CLanConfig::IntToStr(ip);
    }

    CLanConfig* menu = nullptr;
};

// The arguments are built from the parsed numbers and not copied from the record: "010" becomes
// 10, which ifconfig could otherwise read as octal 8, and the MAC turns to upper case. The editor
// still shows the padded form.
TEST_F(LanConfig, StoredManualSettingsAreAppliedAtStartAsRebuiltArguments) {
    Store(1, "010.000.000.001", "255.255.255.000", "192.168.001.010", "0a:1b:2c:3d:4e:5f");
    Build();
    EXPECT_EQ(Commands(), QStringList({"ifconfig eth0 10.0.0.1", "ifconfig eth0 netmask 255.255.255.0",
                                       "route del default", "route add default gw 192.168.1.10",
                                       "ifconfig eth0 hw ether 0A:1B:2C:3D:4E:5F"}));
    EXPECT_EQ(Editor(1)->GetParamStr(), "010.000.000.001");
    EXPECT_EQ(menu->Size(), 5);
}

TEST_F(LanConfig, TextsNotInStrictFormRunNothingAndEditAsZeros) {
    // A command appended, nothing at all, an option appended, a number above 255 and no digits:
    // each must fail as a whole instead of being used up to the bad part.
    const char* const ips[] = {"1.2.3.4;reboot", "", "1.2.3.4 -x", "1.2.3.256", "a.b.c.d"};
    for (const char* ip : ips) {
        SCOPED_TRACE(ip);
        board.root.write(CommandRunner::kLogPath, {});
        Store(1, ip, ip, ip, ip);
        Build();
        EXPECT_TRUE(Commands().isEmpty()) << Commands().join('|').toStdString();
        EXPECT_EQ(Editor(1)->GetParamStr(), CIPEdit::kZeroAddress);
        FinishWorker(menu);
        Drop();
    }
    // Here the MAC begins with a complete address; the text after it must still keep the whole
    // field from being used.
    Store(1, "", "", "", "00:1A:2B:3C:4D:5E;reboot");
    Build();
    EXPECT_TRUE(Commands().isEmpty());
}

TEST_F(LanConfig, DhcpModeListsTypeAndMacAndShowsTheInterface) {
    Store(0, "010.000.000.001", "", "", "");
    Build();
    EXPECT_EQ(menu->Size(), 2);
    EXPECT_EQ(Editor(1)->GetParamStr(), InterfaceIp());
    EXPECT_TRUE(Commands().isEmpty());
    // A confirmed MAC is not applied in DHCP mode.
    menu->Onkey(KEY_F2, 1);
    menu->Onkey(KEY_OK, 1);
    menu->Onkey(KEY_OK, 1);
    EXPECT_TRUE(Commands().isEmpty());
}

TEST_F(LanConfig, OkOnAnAddressAppliesItAndRewritesTheRecordFromTheInterface) {
    Store(1, "010.000.000.001", "", "", "");
    Build();
    FinishWorker(menu);
    board.root.write(CommandRunner::kLogPath, {});
    // The key moves the selection although it is reported as not handled.
    EXPECT_EQ(menu->Onkey(KEY_F2, 1), RUN_NOT_HANDLED);
    EXPECT_EQ(menu->Onkey(KEY_OK, 1), RUN_OK);
    EXPECT_TRUE(Editor(1)->Editing());
    // The OK that opens the editor already applies the address. The second command asks the
    // interface for its state, from which the record is rewritten.
    EXPECT_EQ(Commands(), QStringList({"ifconfig eth0 10.0.0.1", "ifconfig eth0"}));
    EXPECT_STREQ(HWinfo.LanIp, InterfaceIp().toLatin1().constData());
    EXPECT_EQ(Editor(1)->GetParamStr(), "010.000.000.001") << "the editor keeps its text";
    EXPECT_TRUE(Lines().contains("config ifconfig eth0 10.0.0.1")) << Lines().join('|').toStdString();

    board.root.write(CommandRunner::kLogPath, {});
    // The six digits overwrite 010.000 in place and the cursor steps over the dot, giving
    // 192.168.000.001. The last OK closes the editor and applies the address again.
    for (KBD_KEY key : {KEY_1, KEY_9, KEY_2, KEY_1, KEY_6, KEY_8, KEY_OK}) menu->Onkey(key, 1);
    EXPECT_FALSE(Editor(1)->Editing());
    EXPECT_EQ(Commands(), QStringList({"ifconfig eth0 192.168.0.1", "ifconfig eth0"}));
}

TEST_F(LanConfig, KnobMovesTheSelectionRoundWhileNotEditingAndLeftGoesBack) {
    Store(1, "", "", "", "");
    Build();
    menu->Onkey(KEY_KNOB_UP, 1);
    // Manual mode lists five rows, so one step back from 0 wraps to 4.
    EXPECT_EQ(menu->Sel(), 4) << "from the first to the last";
    menu->Onkey(KEY_KNOB_DOWN, 1);
    EXPECT_EQ(menu->Sel(), 0);
    EXPECT_EQ(CParam::ActiveParam, menu->Items()[0]);
    EXPECT_EQ(menu->Onkey(KEY_HELP, 1), RUN_NOT_HANDLED);
}

// The text of the carrier file, and whether the change to DHCP must then restart networking.
struct CarrierCase {
    const char* carrier;
    bool restarts;
};

TEST_F(LanConfig, ChangeToDhcpRestartsNetworkingOnlyWithCarrierAndIgnoresKeysMeanwhile) {
    for (const CarrierCase& c : {CarrierCase{"1\n", true}, CarrierCase{"0\n", false}}) {
        SCOPED_TRACE(c.carrier);
        board.root.write(kCarrier, c.carrier);
        Store(1, "010.000.000.001", "", "", "");
        Build();
        // The worker started by Build must be done, or the menu would still be pending and ignore
        // F1.
        FinishWorker(menu);
        board.root.write(CommandRunner::kLogPath, {});
        // Lines of the first pass would otherwise satisfy the check for the second.
        Lines().clear();

        menu->Onkey(KEY_F1, 1);
        // The mode changes at once; the address follows when the worker is done.
        EXPECT_EQ(HWinfo.LanMode, 0);
        EXPECT_TRUE(menu->Pending());
        EXPECT_EQ(ui->TopMsg, "Getting IP ...");
        EXPECT_EQ(ui->TopMsgTimeOut, Now() + 100000);
        EXPECT_EQ(Editor(2)->GetParamStr(), "255.255.255.000");
        // The key counts as handled but does nothing. If it were obeyed, the mode would toggle
        // back to 1.
        EXPECT_EQ(menu->Onkey(KEY_F1, 1), RUN_OK);
        EXPECT_EQ(HWinfo.LanMode, 0) << "ignored while pending";

        FinishWorker(menu);
        EXPECT_FALSE(menu->Pending());
        // The long time-out of 100000 is cut to 200 from now, so the message goes away soon after
        // the result is there.
        EXPECT_EQ(ui->TopMsgTimeOut, Now() + 200);
        EXPECT_EQ(Commands().contains("/etc/init.d/networking restart"), c.restarts);
        EXPECT_TRUE(Lines().contains(c.restarts ? "lan isOnline" : "lan is not Online"));
        EXPECT_EQ(Editor(1)->GetParamStr(), InterfaceIp());
        EXPECT_STREQ(HWinfo.LanIp, "010.000.000.001") << "DHCP leaves the stored texts";
        Drop();
    }
}

// One key on an opened editor: the text and cursor before, the key, then the expected return
// value, text and cursor.
struct EditCase {
    bool mac;
    const char* text;
    int cursor;
    KBD_KEY key;
    int result;
    const char* after;
    int cursorAfter;
};

TEST(LanEditor, Keys) {
    CSG::LanIPLock = -1;
    // In an address the digits work on a group of three: 9 typed at the front of 200 would give
    // 900 and is limited to 255, and the knob stops at 0 and 255. In a MAC the knob turns a single
    // hex digit round without a carry, so 0F goes to 00. The cursor skips separators, from 2 to 4
    // in an address and from 1 to 3 in a MAC.
    const EditCase cases[] = {
        {false, "200.000.000.000", 0, KEY_9, 0, "255.000.000.000", 1},
        {false, "255.000.000.000", 2, KEY_KNOB_UP, 0, "255.000.000.000", 2},
        {false, "254.000.000.000", 2, KEY_KNOB_UP, 0, "255.000.000.000", 2},
        {false, "000.000.000.000", 2, KEY_KNOB_DOWN, 0, "000.000.000.000", 2},
        {false, "000.000.000.000", 5, KEY_DOT, 0, "000.000.000.000", 8},
        {false, "000.000.000.000", 13, KEY_DOT, 0, "000.000.000.000", 12},
        {false, "000.000.000.000", 2, KEY_RIGHT, 0, "000.000.000.000", 4},
        {false, "000.000.000.000", 4, KEY_LEFT, 0, "000.000.000.000", 2},
        {false, "000.000.000.000", 0, KEY_LEFT, 0, "000.000.000.000", 0},
        {false, "000.000.000.000", 14, KEY_RIGHT, 0, "000.000.000.000", 14},
        {false, "000.000.000.000", 0, KEY_SIGN, -1, "000.000.000.000", 0},
        {true, "09:00:00:00:00:00", 1, KEY_KNOB_UP, 0, "0A:00:00:00:00:00", 1},
        {true, "0A:00:00:00:00:00", 1, KEY_KNOB_DOWN, 0, "09:00:00:00:00:00", 1},
        {true, "0F:00:00:00:00:00", 1, KEY_KNOB_UP, 0, "00:00:00:00:00:00", 1},
        {true, "00:00:00:00:00:00", 0, KEY_KNOB_DOWN, 0, "F0:00:00:00:00:00", 0},
        {true, "00:00:00:00:00:00", 1, KEY_7, 0, "07:00:00:00:00:00", 3},
        {true, "00:00:00:00:00:00", 4, KEY_DOT, 0, "00:00:00:00:00:00", 4},
        {true, "00:00:00:00:00:00", 0, KEY_SIGN, -1, "00:00:00:00:00:00", 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.cursor) + " key " + std::to_string(c.key));
        std::unique_ptr<CIPEdit> editor(c.mac ? new CMACAddr(CH_SYSTEM, nullptr) : new CIPEdit(CH_SYSTEM, nullptr));
        editor->SetParamStr(c.text);
        editor->at(c.cursor);
        ASSERT_EQ(editor->at(), c.cursor);
        // Until OK opens the editor a digit must leave the text alone, or the expected text below
        // would not match.
        EXPECT_EQ(editor->Onkey(KEY_1, 1), RUN_NOT_HANDLED) << "not editing";
        ASSERT_EQ(editor->Onkey(KEY_OK, 1), RUN_OK);
        EXPECT_EQ(editor->Onkey(c.key, 1), c.result);
        EXPECT_EQ(editor->GetParamStr(), c.after);
        EXPECT_EQ(editor->at(), c.cursorAfter);
    }
}

TEST(LanEditor, LanLinkLockStopsTheAddressEditorOnly) {
    CIPEdit address(CH_SYSTEM, nullptr);
    CMACAddr mac(CH_SYSTEM, nullptr);
    // Widened to 64 bits before the addition, so that the sum does not wrap at the width of the
    // tick.
    CSG::LanIPLock = int64_t(clock_tick()) + 60000;
    EXPECT_EQ(address.Onkey(KEY_OK, 1), RUN_NOT_HANDLED);
    EXPECT_EQ(mac.Onkey(KEY_OK, 1), RUN_OK);
    CSG::LanIPLock = -1;
    EXPECT_EQ(address.Onkey(KEY_OK, 1), RUN_OK);
}

}  // namespace

// Identification, system and factory commands: message in, exact reply and
// error list out, and what the settings record and the main window got.
#include "core/record/HWinfo.h"
#include "core/record/HWinfoStore.h"
#include "remote/tests/scpi/ScpiWorkerFixture.h"

#include <cstring>

#include <set>

namespace {

// Every family with its own rows, each pattern once, and the null row at the end.
TEST(ScpiTableTest, TwoHundredEightyEightPatternsEachOnce) {
    EXPECT_EQ(ScpiSystemRows().size(), 31u);
    EXPECT_EQ(ScpiChannelRows().size(), 116u);
    EXPECT_EQ(ScpiDigitalRows().size(), 30u);
    EXPECT_EQ(ScpiKeyRows().size(), 111u);
    std::set<std::string> patterns;
    size_t n = 0;
    for (; scpi_commands[n].pattern; ++n) {
        EXPECT_NE(scpi_commands[n].callback, nullptr) << scpi_commands[n].pattern;
        patterns.insert(scpi_commands[n].pattern);
    }
    EXPECT_EQ(n, 288u);
    EXPECT_EQ(patterns.size(), n);
}

class ScpiSystemTest : public ScpiWorkerFixture {
protected:
    void SetUp() override {
        PreSetHWI();
        ScpiWorkerFixture::SetUp();
    }
};

struct SystemCase {
    std::string message;
    std::string reply;
    std::vector<int16_t> errors;
};

TEST_F(ScpiSystemTest, RepliesAndErrorsAsTheTableSays) {
    const SystemCase cases[] = {
        {"*IDN?\n", "KOVAL Technologies,WG-SIM 2000,SN42,00.00.0001\r\n", {}},
        {"IDN?\n", "ZKR7XXX%EN#SNSN42\r\n", {}},
        {"SYST:BEEP?;BRIG?\n", "1;100\r\n", {}},
        {"SYST:BEEP ON;SYST:BRIG 60\n", "", {-113}},
        {"SYST:BRIG 55\n", "", {}},
        {"SYST:BRIG?\n", "100\r\n", {}},
        {"SYST:BRIG 60;BRIG?\n", "60\r\n", {}},
        {"SYST:SLEEP:TIM 5MIN;TIM?\n", "5MIN\r\n", {}},
        {"SYST:SLEEP:TIME 60min;TIME?\n", "60MIN\r\n", {}},
        {"SYST:LANG KOREan;LANG?\n", "KOREan\r\n", {}},
        {"SYST:LANG 2\n", "", {-224}},
        {"SYST:NUMB:FORM SPAC;FORM?\n", "SPACe\r\n", {}},
        {"SYST:PHAS:MOD?\n", "SYNChronization\r\n", {}},
        {"SYST:PHAS:MOD IND\n", "", {}},
        {"SYST:BEEP\n", "", {-109, -109}},
        {"SYST:BEEP OFF;BEEP?\n", "0\r\n", {}},
        {"FACTORY:MIS:SN ABC123;SN?\n", "ABC123\r\n", {}},
        {"*IDN?;IDN?\n", "KOVAL Technologies,WG-SIM 2000,ABC123,00.00.0001;ZKR7XXX%EN#SNABC123\r\n", {}},
        {"FACTORY:MIS:SN 'AB/12'\n", "", {-224}},
        {"FACTORY:MIS:SN 0123456789012345678901234567890123456789;SN?\n", "0123456789012345678901234567890\r\n", {}},
        {"SYST:LOCK ON;LOCK?\n", "1\r\n", {}},
        {"SYST:LOCK OFF;LOCK?\n", "0\r\n", {}},
    };
    for (const SystemCase& c : cases) {
        ScpiClearErrors();
        EXPECT_EQ(Send(c.message), c.reply) << c.message;
        EXPECT_EQ(ScpiErrors(), c.errors) << c.message;
    }
    EXPECT_EQ(HWinfo.ScreenSaver, 4);
    EXPECT_EQ(HWinfo.Language, 3);
    EXPECT_EQ(HWinfo.Brightness, 60);
    EXPECT_TRUE(host.Called("brightness 60"));
    EXPECT_FALSE(host.Called("brightness 55"));
    EXPECT_TRUE(host.Called("SetKeyLocalTimer 4294967295"));
    EXPECT_TRUE(host.Called("SetRealKeyLock 255 on"));
    EXPECT_TRUE(host.Called("SetKeyLocalTimer 0"));
}

TEST_F(ScpiSystemTest, TheErrorListIsReadNewestFirst) {
    Send("SYST:LANG 2\n");      // -224
    Send("NOPE\n");             // -113
    Send("SYST:BRIG 1 V\n");    // -138, -109
    EXPECT_EQ(Send("SYST:ERR?\n"), "-109,\"Missing parameter\"\r\n");
    EXPECT_EQ(Send("SYST:ERR?\n"), "-138,\"Suffix not allowed\"\r\n");
    EXPECT_EQ(Send("SYST:ERR?\n"), "-113,\"Undefined header\"\r\n");
    EXPECT_EQ(Send("SYST:ERR?;ERR?\n"), "-224,\"Illegal parameter value\";0,\"No error\"\r\n");
    for (int i = 0; i < 105; ++i) Sys_Error(int16_t(-i));
    EXPECT_EQ(ScpiErrors().size(), 100u);
    EXPECT_EQ(ScpiErrors().front(), -5);
    Send("SYST:ERR\n");
    EXPECT_EQ(Send("SYST:ERR?\n"), "0,\"No error\"\r\n");
}

TEST_F(ScpiSystemTest, TheSettingsImageGoesOutAndComesBack) {
    const std::string reply = Send("SYST:CONF?\n");
    ASSERT_EQ(reply.size(), 6u + 2140 + 2);
    EXPECT_EQ(reply.substr(0, 6), "#42140");
    const std::string image = reply.substr(6, 2140);
    HWinfo.Brightness = 70;
    EXPECT_EQ(Send("SYST:CONF\n"), "");
    EXPECT_EQ(Send(image), "");
    EXPECT_EQ(HWinfo.Brightness, 100);
    EXPECT_TRUE(ScpiErrors().empty());

    const struct {
        std::string image;
        int16_t error;
    } refused[] = {
        {image.substr(0, 2139), -108},
        {image + "x", -108},
        {std::string(image).replace(100, 1, "\x7f"), -224},
    };
    for (const auto& r : refused) {
        ScpiClearErrors();
        HWinfo.Brightness = 70;
        Send("SYST:CONF\n");
        Send(r.image);
        EXPECT_EQ(HWinfo.Brightness, 70) << r.image.size();
        EXPECT_EQ(ScpiErrors(), std::vector<int16_t>{r.error}) << r.image.size();
    }
}

TEST_F(ScpiSystemTest, InfoNamesTheModelAndTheSystemFile) {
    const std::string info = Send("SYST:INFO?\n");
    EXPECT_EQ(info.substr(0, 31), "20220225,00.00.0001,L 2.0,AWG,Z");
    EXPECT_NE(info.find("MHz,2.0GSa/s,4CH,WG-SIM 2000,**,SN42,*,*\r\n"), std::string::npos) << info;
}

// The system information is read once, when the worker starts: a query
// answers while the GUI thread is busy elsewhere (no event loop runs here).
TEST_F(ScpiSystemTest, IdentificationAnswersWhileTheGuiThreadIsBusy) {
    host.sysInfo[0] = "CHANGED LATER";
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(scpi_msg_cmd_write("*IDN?\n", 6), 0);
        ASSERT_TRUE(scpi_msg_wait_idle(5 * 1000 * 1000)) << "query " << i;
        EXPECT_EQ(TakeReply(), Idn()) << "query " << i;
    }
}

}  // namespace

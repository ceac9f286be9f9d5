// Identification, system and factory commands: message in, exact reply and
// error list out, and what the settings record and the main window got.
#include "core/record/HWinfo.h"
#include "core/record/HWinfoStore.h"
#include "remote/tests/scpi/ScpiWorkerFixture.h"

#include <cstring>

#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The command set: each pattern a set and its query, a set only or a query only.
const char* const kSetsAndQueries[] = {
         "CHANnel#:AMPLitude:UNIT", "CHANnel#:ARB:MODe", "CHANnel#:BASe:AMPLitude", "CHANnel#:BASe:ARB",
         "CHANnel#:BASe:DUTY", "CHANnel#:BASe:FREQuency", "CHANnel#:BASe:HIGH", "CHANnel#:BASe:LOW",
         "CHANnel#:BASe:OFFSet", "CHANnel#:BASe:PERiod", "CHANnel#:BASe:PHASe", "CHANnel#:BASe:PWIDth",
         "CHANnel#:BASe:WAVe", "CHANnel#:BURSt:CYCLes", "CHANnel#:BURSt:GATe:POLarity", "CHANnel#:BURSt:PERiod",
         "CHANnel#:BURSt:PHASe", "CHANnel#:BURSt:TYPe", "CHANnel#:FM:FREQuency:DEV", "CHANnel#:FSK:FREQuency",
         "CHANnel#:HARMonic:ORDer", "CHANnel#:HARMonic:ORDer#:AMPLitude", "CHANnel#:HARMonic:ORDer#:PHASe",
         "CHANnel#:HARMonic:TOTal:ORDer", "CHANnel#:HARMonic:TYPe", "CHANnel#:HARMonic:USEr:TYPe",
         "CHANnel#:INVersion", "CHANnel#:LIMit:ENABle", "CHANnel#:LIMit:LOWer", "CHANnel#:LIMit:UPPer",
         "CHANnel#:LOAD", "CHANnel#:MODE", "CHANnel#:MODulate:ARB", "CHANnel#:MODulate:DEPTh",
         "CHANnel#:MODulate:FREQuency", "CHANnel#:MODulate:IQMap", "CHANnel#:MODulate:RATio",
         "CHANnel#:MODulate:SOURce", "CHANnel#:MODulate:TYPe", "CHANnel#:MODulate:WAVe", "CHANnel#:OSK:TIMe",
         "CHANnel#:OUTPut", "CHANnel#:OUTPut:SYNC", "CHANnel#:PM:PHASe:DEV", "CHANnel#:PSK:PHASe#",
         "CHANnel#:PSK:PNCode", "CHANnel#:PULSe:FALL", "CHANnel#:PULSe:RISe", "CHANnel#:PWM:DUTY",
         "CHANnel#:QAM:PNCode", "CHANnel#:RAMP:SYMMetry", "CHANnel#:SWEep:FREQuency:STARt",
         "CHANnel#:SWEep:FREQuency:STOP", "CHANnel#:SWEep:TIMe", "CHANnel#:SWEep:TYPe", "CHANnel#:TRIGger:OUTPut",
         "CHANnel#:TRIGger:SOURce", "DIGital", "DIGital:AS", "DIGital:AS:INTerval", "DIGital:DATa", "DIGital:FORMat",
         "DIGital:IIC:ADDRess", "DIGital:IIC:CLOCk", "DIGital:SPI:CLOCk", "DIGital:TYPe", "DIGital:UART:BAUDrate",
         "DIGital:UART:DATa", "DIGital:UART:PARity", "DIGital:UART:STOP", "FACTORY:MIS:SN", "SYSTem:BEEP",
         "SYSTem:BRIGhtness", "SYSTem:CONFigure", "SYSTem:CYMometer", "SYSTem:ERRor", "SYSTem:LANGuage",
         "SYSTem:LOCK", "SYSTem:NUMBer:FORMat", "SYSTem:PHASe:MODe", "SYSTem:SLEEP:TIMe",
};
// These go into the wanted set exactly as written, so no query form is asked of them.
const char* const kSetsOnly[] = {
         "*RST", "CHANnel#:BURSt:TRIGger", "CHANnel#:SWEep:TRIGger", "DIGital:TRIGger", "WARB#:CARRier",
         "WARB#:MODulate",
};
// Each entry carries its own question mark, because CommandSet appends one only to the patterns
// that have both forms.
const char* const kQueriesOnly[] = {
         "*IDN?", "DISPlay:DATA?", "IDN?", "SYSTem:CYMometer:DUTY?", "SYSTem:CYMometer:FREQuency?",
         "SYSTem:CYMometer:NWIDTh?", "SYSTem:CYMometer:PERiod?", "SYSTem:CYMometer:PWIDTh?", "SYSTem:INFO?",
};
// The panel keys: KEY:k, KEY:k:LOCK and KEY:k:LOCK? for each, KEY:k:LED? for those with a LED.
const char* const kKeys[] = {"NUM0", "NUM1", "NUM2", "NUM3", "NUM4", "NUM5", "NUM6", "NUM7", "NUM8", "NUM9", "DOT",
                             "SYMBOL", "BACKspace", "MOD", "SWEep", "BURSt", "SINe", "SQUare", "RAMP", "PULSe", "ARB",
                             "HARMonic", "NOISe", "DC", "CH1", "CH2", "UTILity", "RIGHt", "LEFT", "OK", "UP", "DOWN"};
// Every name here is also in kKeys; CommandSet adds only the LED query for it.
const char* const kKeyLeds[] = {"CH1", "CH2", "MOD", "SWEep", "BURSt", "SINe", "SQUare",
                                "RAMP", "PULSe", "ARB", "HARMonic", "NOISe", "DC"};

// Expands the lists into full patterns: "SYSTem:BEEP" gives itself and "SYSTem:BEEP?", while key
// "CH1" gives KEY:CH1, KEY:CH1:LOCK, KEY:CH1:LOCK? and, having a LED, KEY:CH1:LED?. A key without
// one, such as "DOT", gives three.
std::set<std::string> CommandSet() {
    std::set<std::string> want(std::begin(kSetsOnly), std::end(kSetsOnly));
    want.insert(std::begin(kQueriesOnly), std::end(kQueriesOnly));
    for (const char* p : kSetsAndQueries) want.insert({p, std::string(p) + "?"});
    want.insert({"KEY:LED?", "KEY:LOCK?"});
    for (const std::string k : kKeys) want.insert({"KEY:" + k, "KEY:" + k + ":LOCK", "KEY:" + k + ":LOCK?"});
    for (const std::string k : kKeyLeds) want.insert("KEY:" + k + ":LED?");
    return want;
}

// Every row has a pattern and a handler up to the null row at the end, each
// pattern once, and every command of the set is there.
TEST(ScpiTableTest, EveryCommandOnceEachWithItsHandler) {
    std::set<std::string> patterns;
    const scpi_command_t* c = scpi_commands;
    for (; c->pattern; ++c) {
        // The row before is read only once c has moved past the first row, so c[-1] stays inside
        // the table.
        EXPECT_NE(*c->pattern, '\0') << "an empty pattern before the end, after " << (c == scpi_commands ? "none" : c[-1].pattern);
        EXPECT_NE(c->callback, nullptr) << c->pattern;
        // The insert reports false for a pattern already seen. The comparison is by exact text, so
        // the spelling with its capitals counts.
        EXPECT_TRUE(patterns.insert(c->pattern).second) << c->pattern << " twice";
    }
    // The loop stops on the null pattern alone; the end row must have a null handler as well.
    EXPECT_EQ(c->callback, nullptr);
    for (const std::string& p : CommandSet()) EXPECT_EQ(patterns.count(p), 1u) << p << " missing";
}

// A parameter the code table offers as a query only, anywhere in the table:
// its query is matched and answered, and so are the rows after it.
TEST(ScpiTableTest, AQueryOnlyParameterMidTableIsMatched) {
    // A copy of its own, so the row added below never reaches the parameters the instrument uses.
    std::vector<RemoteParamCodes::ScpiParam> params = RemoteParamCodes::ScpiParams();
    // Starting from an existing row gives the fields that are not overwritten below values that
    // are already in use.
    RemoteParamCodes::ScpiParam extra = params[params.size() / 2];
    extra.header = "CHANnel#:TEST:VALue";
    extra.value = RemoteParamCodes::ScpiValue::Double;
    extra.set = RemoteParamCodes::ScpiSet::None;
    params.insert(params.begin() + long(params.size() / 2), extra);
    std::vector<scpi_command_t> table = ScpiChannelRowsOf(params);
    // The parser finds the end of the table by this null row. It has to be added before
    // table.data() is handed over, since growing the vector may move the rows.
    table.push_back({nullptr, nullptr, 0});
    const char* lastQuery = nullptr;
    for (const scpi_command_t& c : table)
        if (c.pattern && std::string(c.pattern).back() == '?') lastQuery = c.pattern;

    // Static, because the callbacks below are lambdas turned into plain function pointers and so
    // cannot capture a local.
    static std::string reply;
    // The error callback discards its error and the write callback collects the reply; the three
    // optional callbacks stay null.
    const scpi_interface_t io = {[](scpi_t*, int_fast16_t) { return 1; },
                                 [](scpi_t*, const char* d, size_t n) { reply.append(d, n); return n; },
                                 nullptr, nullptr, nullptr};
    scpi_t context;
    char buffer[256];
    SCPI_Init(&context, table.data(), &io, scpi_units_def, "M", "P", "S", "V", buffer, sizeof buffer);
    // The query is taken by value because a newline is added to it and the parser wants a writable
    // buffer. That newline ends the message and makes the parser run it at once, so the reply is
    // complete on return.
    const auto ask = [&](std::string query) {
        reply.clear();
        query += '\n';
        SCPI_Input(&context, query.data(), int(query.size()));
        return reply;
    };
    // Nothing stands behind this context: the field reads 0.
    EXPECT_EQ(ask("CHAN2:TEST:VAL?"), "0.000000e+00 \r\n");
    std::string last = lastQuery;
    // Puts channel 1 in place of the first '#', as in "CHANnel1:". The last query must contain a
    // '#', or replace throws.
    last.replace(last.find('#'), 1, "1");
    EXPECT_EQ(ask(last), "0.000000e+00 \r\n") << last;
}

class ScpiSystemTest : public ScpiWorkerFixture {
protected:
    // PreSetHWI comes first because the base SetUp sets the serial SN42 and starts the worker,
    // which should find the record already preset.
    void SetUp() override {
        PreSetHWI();
        ScpiWorkerFixture::SetUp();
    }
};

// One message with its exact reply, line end included, and the errors it leaves, oldest first.
struct SystemCase {
    std::string message;
    std::string reply;
    std::vector<int16_t> errors;
};

TEST_F(ScpiSystemTest, RepliesAndErrorsAsTheTableSays) {
    // The rows share one instrument and run in order, so later ones rely on earlier ones: the
    // serial ABC123 shows up in the next identification. After a semicolon a header continues from
    // the previous path, which is why "SYST:BEEP ON;SYST:BRIG 60" gives -113 and brightness still
    // reads 100. Brightness 55 is ignored without an error, and a serial of 40 digits is cut to
    // 31.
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
        // Without this a row would also see the errors of the rows before it.
        ScpiClearErrors();
        EXPECT_EQ(Send(c.message), c.reply) << c.message;
        EXPECT_EQ(ScpiErrors(), c.errors) << c.message;
    }
    // The record holds what the last accepted setting left: 60MIN is stored as 4, and KOREan as 3,
    // which the refused "LANG 2" did not disturb.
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
    // One message can queue two errors; the later one, -109, is then read first.
    Send("SYST:BRIG 1 V\n");    // -138, -109
    EXPECT_EQ(Send("SYST:ERR?\n"), "-109,\"Missing parameter\"\r\n");
    EXPECT_EQ(Send("SYST:ERR?\n"), "-138,\"Suffix not allowed\"\r\n");
    EXPECT_EQ(Send("SYST:ERR?\n"), "-113,\"Undefined header\"\r\n");
    EXPECT_EQ(Send("SYST:ERR?;ERR?\n"), "-224,\"Illegal parameter value\";0,\"No error\"\r\n");
    // Queues 0, -1 and so on to -104, which is 105 entries for 100 places. The oldest five, 0 to
    // -4, drop out, so the front is -5.
    for (int i = 0; i < 105; ++i) Sys_Error(int16_t(-i));
    EXPECT_EQ(ScpiErrors().size(), 100u);
    EXPECT_EQ(ScpiErrors().front(), -5);
    // The form without a question mark empties the list: 100 errors were waiting, yet the next
    // query finds none.
    Send("SYST:ERR\n");
    EXPECT_EQ(Send("SYST:ERR?\n"), "0,\"No error\"\r\n");
}

TEST_F(ScpiSystemTest, TheSettingsImageGoesOutAndComesBack) {
    const std::string reply = Send("SYST:CONF?\n");
    // A block header of 6 bytes, 2140 bytes of image and the closing "\r\n". In "#42140" the 4
    // says that four length digits follow.
    ASSERT_EQ(reply.size(), 6u + 2140 + 2);
    EXPECT_EQ(reply.substr(0, 6), "#42140");
    const std::string image = reply.substr(6, 2140);
    // Differs from the 100 inside the image, so reading 100 again proves that the image was
    // applied.
    HWinfo.Brightness = 70;
    EXPECT_EQ(Send("SYST:CONF\n"), "");
    // The command before armed the transfer, so this whole message is taken as data. It is sent
    // without the block header, and the 255 byte limit on commands does not apply.
    EXPECT_EQ(Send(image), "");
    EXPECT_EQ(HWinfo.Brightness, 100);
    EXPECT_TRUE(ScpiErrors().empty());

    // One byte short and one byte over are refused for their size; a changed byte at the right
    // size is refused for its content.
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
        // Arming covers a single message, so every image needs it anew.
        Send("SYST:CONF\n");
        Send(r.image);
        // A refused image must leave the current settings alone, not just report an error.
        EXPECT_EQ(HWinfo.Brightness, 70) << r.image.size();
        EXPECT_EQ(ScpiErrors(), std::vector<int16_t>{r.error}) << r.image.size();
    }
}

TEST_F(ScpiSystemTest, InfoNamesTheModelAndTheSystemFile) {
    const std::string info = Send("SYST:INFO?\n");
    // The first 31 characters are fixed; "L 2.0" is the third entry of the system information the
    // fixture supplies.
    EXPECT_EQ(info.substr(0, 31), "20220225,00.00.0001,L 2.0,AWG,Z");
    EXPECT_NE(info.find("MHz,2.0GSa/s,4CH,WG-SIM 2000,**,SN42,*,*\r\n"), std::string::npos) << info;
}

// The system information is read once, when the worker starts: a query
// answers while the GUI thread is busy elsewhere (no event loop runs here).
TEST_F(ScpiSystemTest, IdentificationAnswersWhileTheGuiThreadIsBusy) {
    // The worker already exists by now, so Idn() still expects the old model name.
    host.sysInfo[0] = "CHANGED LATER";
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(scpi_msg_cmd_write("*IDN?\n", 6), 0);
        // Blocks without running events. Send would not do here, as its WaitIdle serves the GUI
        // thread and would hide a worker that depends on it.
        ASSERT_TRUE(scpi_msg_wait_idle(5 * 1000 * 1000)) << "query " << i;
        EXPECT_EQ(TakeReply(), Idn()) << "query " << i;
    }
}

}  // namespace

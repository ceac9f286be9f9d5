// Channel commands: parameter writes as the main window gets them, record
// bytes, replies and error entries.
#include "core/record/HWinfo.h"
#include "core/record/HWinfoStore.h"

#include <QDir>
#include <QFile>
#include "remote/tests/scpi/ScpiWorkerFixture.h"

namespace {

// Sends channel commands as SCPI text and checks what comes of them: the calls the fake main
// window recorded, the reply text and the error entries. The sets are followed through to the
// window's parameter codes and, in places, to the global HWinfo record. The queries start from
// values planted in that record, so a reply can be judged without trusting a set. The wave file
// test builds its own folders under the fixture's root and follows a name from the command to the
// path kept in SysParam. Rows within a test share the record, so their order matters.
class ScpiChannelTest : public ScpiWorkerFixture {
protected:
    void SetUp() override {
        // HWinfo is global and the tests write into it, so it is preset before each one. Without
        // this a value such as PnCode or LevelSel would carry over into the next test.
        PreSetHWI();
        ScpiWorkerFixture::SetUp();
    }
};

// One message with the calls and the error codes it must leave, both in the order they were made.
// With both lists empty, the message must be taken without an error.
struct Case {
    std::string message;
    std::vector<std::string> calls;
    std::vector<int16_t> errors;
};

// Follows a set all the way to the window's "write channel code value" line. The channel there
// counts from 0, so CHAN2 is written as 1, and CHAN0 and CHAN3 are refused with -108 before
// anything is written.
TEST_F(ScpiChannelTest, SetsReachTheMainWindowAsParameterCodes) {
    // Some values change on the way. A period goes out as a frequency under the same code 32777: 1
    // mS becomes 1 / 0.001 = 1000, and a period of 0 or less is refused. The unit of an amplitude
    // picks the code: none gives 32779, Vrms 32780, dBm 32781. A harmonic's code moves with its
    // order, and a suffix above 16 is held at 16: ORD5 is 32904, and ORD20 is 32904 + (16 - 5) =
    // 32915. The same excess given as a parameter, ORD 17, is refused instead.
    const Case cases[] = {
        {"CHAN1:BAS:FREQ 1kHZ\n", {"write 0 32777 1000.000000"}, {}},
        {"CHAN1:BAS:FREQ 1V\n", {}, {-224}},
        {"CHAN1:BAS:FREQ 1e999\n", {}, {-224, -109}},  // the reader's entry, then the handler's
        {"CHAN2:BAS:PER 1mS\n", {"write 1 32777 1000.000000"}, {}},
        {"CHAN1:BAS:PER 0\n", {}, {-224}},
        {"CHAN1:BAS:PER -1\n", {}, {-224}},
        {"CHAN3:OUTP ON\n", {}, {-108}},
        {"CHAN0:OUTP ON\n", {}, {-108}},
        {"CHAN2:OUTP ON\n", {"write 1 32769 1.000000"}, {}},
        {"CHAN1:BAS:AMPL 2Vrms\n", {"write 0 32780 2.000000"}, {}},
        {"CHAN1:BAS:AMPL 2\n", {"write 0 32779 2.000000"}, {}},
        {"CHAN1:BAS:AMPL 0 dBm\n", {"write 0 32781 0.000000"}, {}},
        {"CHAN1:BAS:AMPL 2 HZ\n", {}, {-224}},
        {"CHAN1:HARM:ORD5:AMPL 0.5\n", {"write 0 32904 0.500000"}, {}},
        {"CHAN1:HARM:ORD20:AMPL 0.25\n", {"write 0 32915 0.250000"}, {}},
        {"CHAN1:HARM:ORD5:PHAS 90\n", {"write 0 32919 90.000000"}, {}},
        {"CHAN1:HARM:ORD 17\n", {}, {-224}},
        {"CHAN1:BAS:WAV SQU\n", {"write 0 32776 1.000000"}, {}},
        {"CHAN1:MODE SWE\n", {"write 0 32768 2.000000"}, {}},
        {"CHAN1:PSK:PHAS2 45\n", {"write 0 33035 45.000000"}, {}},
        {"CHAN1:PSK:PHAS4 45\n", {}, {-224}},
        {"CHAN1:BURS:CYCL 5\n", {"write 0 33541 5.000000"}, {}},
        {"CHAN1:BAS:OFFS\n", {}, {-109, -109}},
        {"CHAN1:LOAD 0.5\n", {}, {-222}},
        {"CHAN1:LOAD 0\n", {}, {-222}},
        {"CHAN1:LOAD -1e300\n", {}, {-222}},
        {"CHAN1:LOAD 50 V\n", {}, {-224}},
        {"CHAN1:PULS:FALL 1V\n", {}, {-224, -224}},
        {"CHAN1:PULS:RIS 1V\n", {}, {-224}},
        {"CHAN1:MOD:RAT 1V\n", {}, {-224}},
        {"CHAN1:HARM:TOT:ORD 0\n", {}, {-224}},
        {"CHAN1:PSK:PNC PN11\n", {}, {-224, -109}},
        {"CHAN1:TRIG:SOUR\n", {}, {-109, -109}},
        {"CHAN1:SWE:TRIG\n", {}, {-200}},  // the sweep source is internal
        {"CHAN3:BURS:TRIG\n", {}, {-108}},
    };
    // Calls and errors are cleared per row so that a row is judged by its own message. The record
    // is left alone, which lets the checks after the loop see what the harmonic rows stored.
    for (const Case& c : cases) {
        host.Clear();
        ScpiClearErrors();
        EXPECT_EQ(Send(c.message), "") << c.message;
        EXPECT_EQ(host.Calls(), c.calls) << c.message;
        EXPECT_EQ(ScpiErrors(), c.errors) << c.message;
    }
    // The harmonic arrays begin at order 2, so an order sits at index order - 2: order 5 at 3, and
    // the ORD20 row, held at 16, at 14.
    EXPECT_EQ(HWinfo.Ch[0].HarmAmp[3], 0.5);   // byte 504: order 5
    EXPECT_EQ(HWinfo.Ch[0].HarmAmp[14], 0.25); // byte 592: order 16
    EXPECT_EQ(HWinfo.Ch[0].HarmPhase[3], 90);
}

// Plants values in the record and reads them back through queries. In the rows that set first, the
// query after ';' has no leading colon and so continues the path of the set: "CHAN1:INV ON;INV?"
// asks for CHAN1:INV.
TEST_F(ScpiChannelTest, QueriesAnswerFromTheRecord) {
    HWinfo.Ch[0].Frequency = 1000;
    // The unit decides which amplitude field is answered from: with unit 2 the query must give
    // AmpVrms, 0.5.
    HWinfo.Ch[1].AmpUnit = 2;
    HWinfo.Ch[1].AmpVrms = 0.5;
    HWinfo.Ch[0].ModType = 4;
    HWinfo.Ch[0].Source = 1;  // the Source choice's position: External
    // A load is cut to a whole number, 999.9 to 999, and anything above 1000 is held at 1000, even
    // 1e300. The PSK query relies on the QAM row just before it, because both use one stored code.
    const struct {
        std::string message;
        std::string reply;
    } cases[] = {
        {"CHAN1:BAS:FREQ?\n", "1.000000e+03 \r\n"},
        {"CHAN2:BAS:AMPL?\n", "5.000000e-01 \r\n"},
        {"CHAN2:AMPL:UNIT?\n", "VRMS\r\n"},
        {"CHAN1:MOD:TYP?\n", "FSK\r\n"},
        {"CHAN1:MOD:SOUR?\n", "EXTernal\r\n"},
        {"CHAN1:LOAD 50;LOAD?\n", "50\r\n"},
        {"CHAN1:LOAD 999.9;LOAD?\n", "999\r\n"},
        {"CHAN1:LOAD 5000;LOAD?\n", "1000\r\n"},
        {"CHAN2:LOAD 1001;LOAD?\n", "1000\r\n"},
        {"CHAN2:LOAD 1e300;LOAD?\n", "1000\r\n"},
        {"CHAN1:INV ON;INV?\n", "1\r\n"},
        {"CHAN1:OUTP:SYNC INV;SYNC?\n", "INVersion\r\n"},
        {"CHAN1:HARM:TYP USER;TYP?\n", "USER\r\n"},
        {"CHAN1:HARM:TOT:ORD 9;ORD?\n", "9\r\n"},
        {"CHAN1:PULS:RIS 1uS;RIS?\n", "1.000000e-06 \r\n"},
        {"CHAN1:PSK:PNC PN15;PNC?\n", "PN15\r\n"},
        {"CHAN1:QAM:PNC PN11;PNC?\n", "PN11\r\n"},
        {"CHAN1:PSK:PNC?\n", "PN11\r\n"},  // a code only QAM offers keeps its name
        {"CHAN1:QAM:PNC PN25;PNC?\n", "PN25\r\n"},
        {"CHAN2:TRIG:OUTP RIS;OUTP?\n", "RISe\r\n"},
        {"CHAN2:TRIG:OUTP FALL;OUTP?\n", "FALL\r\n"},
        {"SYST:CYM:FREQ?;PER?;DUTY?;PWIDT?;NWIDT?\n",
         "0.000000e+00 ;0.000000e+00 ;0.000000e+00 ;0.000000e+00 ;0.000000e+00 \r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Send(c.message), c.reply) << c.message;
    EXPECT_TRUE(ScpiErrors().empty());
    EXPECT_EQ(HWinfo.Ch[1].TrigOut, 2);  // the position of Fall, which stands for code 3
    // Left by the last row that set a code, PN25.
    EXPECT_EQ(HWinfo.Ch[0].PnCode, 7);
    // These two queries also change the record: asking for the offset selects 0 and asking for the
    // high level selects 1. Starting from 1 makes the change to 0 visible.
    HWinfo.Ch[0].LevelSel = 1;
    Send("CHAN1:BAS:OFFS?\n");
    EXPECT_EQ(HWinfo.Ch[0].LevelSel, 0);
    Send("CHAN1:BAS:HIGH?\n");
    EXPECT_EQ(HWinfo.Ch[0].LevelSel, 1);
}

// A wave file the reader takes: 16 points.
QByteArray SmallWave() { return QByteArray("[HEAD]: w\r\n[DATA]:16\r\n") + QByteArray(32, '\1'); }

// Wave files are found by name below the keyword's folder, in name order,
// never through a link and never outside the folder; one the reader refuses
// is refused as a missing one is, and changes nothing.
TEST_F(ScpiChannelTest, ArbitraryWavesAreFoundByNameBelowTheirFolder) {
    // Two files share a name so that the search order shows. "a" must win over "B", so case is
    // ignored; in plain byte order "B" would come first.
    board_.root.write("/home/ArbWaveLib/B/wave.bsv", SmallWave());
    board_.root.write("/home/ArbWaveLib/a/wave.bsv", SmallWave());
    board_.root.write("/home/ArbWaveLib/a/nodata.bsv", "[HEAD]: w\r\nVPP:1\r\n");
    // 16 points need 32 data bytes and this file has 30, so the reader must refuse it.
    board_.root.write("/home/ArbWaveLib/a/short.bsv", QByteArray("[HEAD]: w\r\n[DATA]:16\r\n") + QByteArray(30, '\1'));
    board_.root.write("/home/other/secret.bsv", SmallWave());
    QDir().mkpath(board_.root.file("/home/ArbWaveLib/c"));
    // The link's target is a good wave, so a refusal can come from the link alone and not from the
    // content.
    ASSERT_TRUE(QFile::link(board_.root.file("/home/other/secret.bsv"), board_.root.file("/home/ArbWaveLib/c/link.bsv")));
    // The two accepted rows come first and the refused ones after them, so the paths checked below
    // also show that a refusal keeps the earlier choice.
    const Case cases[] = {
        {"CHAN1:BAS:ARB INT,\"wave.bsv\"\n", {}, {}},
        {"CHAN2:MOD:ARB INT,\"wave.bsv\"\n", {}, {}},
        {"CHAN1:BAS:ARB INT,\"link.bsv\"\n", {}, {-224}},
        {"CHAN1:BAS:ARB INT,\"../other/secret.bsv\"\n", {}, {-224}},
        {"CHAN1:BAS:ARB INT,\"c/link.bsv\"\n", {}, {-224}},
        {"CHAN1:BAS:ARB INT,\"\"\n", {}, {-224}},
        {"CHAN1:BAS:ARB USER,\"wave.bsv\"\n", {}, {-224}},
        {"CHAN1:BAS:ARB INT\n", {}, {-109, -109}},
        {"CHAN3:BAS:ARB INT,\"wave.bsv\"\n", {}, {-108}},
        {"CHAN1:BAS:ARB INT,\"nodata.bsv\"\n", {}, {-224}},
        {"CHAN1:BAS:ARB INT,\"short.bsv\"\n", {}, {-224}},
        {"CHAN2:MOD:ARB INT,\"nodata.bsv\"\n", {}, {-224}},
    };
    // The calls are not compared here; the outcome is read from the errors and, afterwards, from
    // SysParam.
    for (const Case& c : cases) {
        ScpiClearErrors();
        EXPECT_EQ(Send(c.message), "") << c.message;
        EXPECT_EQ(ScpiErrors(), c.errors) << c.message;
    }
    EXPECT_EQ(SysParam.GetArbFileInfo(CH1).filePath(), "/home/ArbWaveLib/a/wave.bsv");
    EXPECT_EQ(Send("CHAN1:BAS:ARB?\n"), "INTernal,\"wave.bsv\"\r\n");
    EXPECT_EQ(Send("CHAN2:MOD:ARB?\n"), "INTernal,\"wave.bsv\"\r\n");
    // A name of more bytes than characters comes back whole.
    board_.root.write(QString::fromUtf8("/media/mmcblk0p3/UserStorted/w\u00e4ve.bsv"), SmallWave());
    // The name has 8 characters but 9 bytes in UTF-8. A reply measured in characters would lose
    // its last byte.
    EXPECT_EQ(Send("CHAN2:BAS:ARB USER,\"w\xc3\xa4ve.bsv\"\n"), "");
    EXPECT_EQ(Send("CHAN2:BAS:ARB?\n"), "USER,\"w\xc3\xa4ve.bsv\"\r\n");
    // The keyword in the reply is worked out from the path: this one, set by hand with no file
    // behind it, must read as EXTernal.
    SysParam.GetArbFileInfo(CH2) = QFileInfo("/media/sda1/x/ext.bsv");
    EXPECT_EQ(Send("CHAN2:BAS:ARB?\n"), "EXTernal,\"ext.bsv\"\r\n");
    // The paths live in SysParam, outside the fixture, so they are emptied here to keep them from
    // later tests.
    SysParam.GetArbFileInfo(CH1) = QFileInfo();
    SysParam.GetArbFileInfo(CH2) = QFileInfo();
    SysParam.GetModArbFileInfo(CH2) = QFileInfo();
}

}  // namespace

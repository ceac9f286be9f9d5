// Values the settings record refuses, and a serial number the calibration
// file does not take, from the PC's side: SCPI over the USBTMC node and the
// PC link over its TCP port, with the error queue, the saved "Parm.dat", the
// calibration file and a restart on the same root.
#include "core/state/CSysParam.h"
#include "core/record/HWinfoStore.h"
#include "core/record/StorePaths.h"
#include "remote/pclink/CNetServer.h"
#include "remote/scpi/worker/scpi_thread.h"
#include "remote/tests/Cmd13Frames.h"
#include "shell/tests/PcLinksWindowFixture.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/PcLinkPeer.h"
#include "testsupport/UsbtmcPeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Error-queue entries as SYSTem:ERRor? replies them.
constexpr char kNoError[] = "0,\"No error\"";
constexpr char kOutOfRange[] = "-222,\"Data out of range\"";
constexpr char kIllegal[] = "-224,\"Illegal parameter value\"";
constexpr char kExecution[] = "-200,\"Execution error\"";

class RefusedWritesTest : public PcLinksWindowTest {
protected:
    // The base SetUp starts no window, so the calibration file is in place before StartWith brings
    // one up. The two loads differ from each other, so a write landing on the wrong channel shows.
    void SetUp() override {
        PcLinksWindowTest::SetUp();
        board.root.write(StorePaths::CalFile, "[SN:OLD-1]\r\n");
        StartWith([](HWinfoRecord& r) {
            r.Ch[0].Load = 50;
            r.Ch[1].Load = 75;
            r.UartInterval = 2.5;
        });
    }
};

// What the command list says a set refuses, and the error it names, on the
// instrument itself: each changes nothing.
TEST_F(RefusedWritesTest, WhatTheCommandListCallsRefusedQueuesItsError) {
    // Set, query and two error reads travel as one program message. For the first row the reply is
    // SINe, then -222, then no error: the wave stayed, and exactly one error was queued. Reading
    // both entries also leaves the queue empty for the next row.
    const struct {
        const char* message;
        std::string reply;  // the query's reply, then the two newest errors
    } cases[] = {
        {"CHAN1:BAS:WAV TRI;WAV?", Entries({"SINe", kOutOfRange, kNoError})},
        {"CHAN1:BAS:FREQ 0;FREQ?", Entries({"1.000000e+03 ", kOutOfRange, kNoError})},
        {"CHAN1:BAS:PER 0;FREQ?", Entries({"1.000000e+03 ", kIllegal, kNoError})},
        {"CHAN1:HARM:TOT:ORD 17;ORD?", Entries({"16", kIllegal, kNoError})},
        {"CHAN1:PSK:PHAS4 10;:CHAN1:BAS:WAV?", Entries({"SINe", kIllegal, kNoError})},
        // The phase mode takes no setting and names no error.
        {"SYST:PHAS:MOD IND;MOD?", Entries({"SYNChronization", kNoError, kNoError})},
    };
    // The expected replies above are these starting values, so a refused set has to answer them
    // unchanged.
    ASSERT_EQ(HWinfo.Ch[0].BaseWave, 0) << "a sine";
    ASSERT_EQ(HWinfo.Ch[0].Frequency, 1000);
    for (const auto& c : cases) EXPECT_EQ(AskWithErrors(c.message), c.reply) << c.message;
}

TEST_F(RefusedWritesTest, LoadsAndSendIntervalsOutsideTheRecordsRangesAreRefused) {
    // Rows run in order on one window, and each row's last three columns are the state so far, not
    // only its own effect. A load above the range is taken as the highest, 5000 and 1001 both
    // becoming 1000 without an error, while 0 and 0.5 are refused and leave the load alone. Moving
    // a row changes what the later ones must expect.
    const struct {
        const char* message;
        std::string reply;  // its queries' replies, then the two newest errors
        int32_t load1, load2;
        double interval;
    } cases[] = {
        {"CHAN1:LOAD 0", Entries({kOutOfRange, kNoError}), 50, 75, 2.5},
        {"CHAN1:LOAD 5000", Entries({kNoError, kNoError}), 1000, 75, 2.5},
        {"CHAN2:LOAD 1001;LOAD?", Entries({"1000", kNoError, kNoError}), 1000, 1000, 2.5},
        {"CHAN2:LOAD 0.5;LOAD?", Entries({"1000", kOutOfRange, kNoError}), 1000, 1000, 2.5},
        {"DIG:AS:INT -1", Entries({kOutOfRange, kNoError}), 1000, 1000, 2.5},
        {"DIG:AS:INT 100;INT?", Entries({"2.500000e+00 ", kOutOfRange, kNoError}), 1000, 1000, 2.5},
        {"DIG:AS:INT 500mS", Entries({kNoError, kNoError}), 1000, 1000, 0.5},
    };
    ASSERT_EQ(HWinfo.DigitalType, 0) << "the UART";
    for (const auto& c : cases) {
        EXPECT_EQ(AskWithErrors(c.message), c.reply) << c.message;
        EXPECT_EQ(HWinfo.Ch[0].Load, c.load1) << c.message;
        EXPECT_EQ(HWinfo.Ch[1].Load, c.load2) << c.message;
        EXPECT_EQ(HWinfo.UartInterval, c.interval) << c.message;
    }
    // SavedRecord runs the housekeeping tick that writes the file, so it has to come before the
    // restart that reads it.
    const HWinfoRecord saved = SavedRecord();
    EXPECT_EQ(saved.Ch[0].Load, 1000);
    EXPECT_EQ(saved.Ch[1].Load, 1000);
    EXPECT_EQ(saved.UartInterval, 0.5);

    Restart();
    // Restart clears the log before starting, so this looks at the new start alone: the saved
    // record was accepted.
    EXPECT_FALSE(Logged("factory defaults used"));
    EXPECT_EQ(Ask("CHAN1:LOAD?;:CHAN2:LOAD?;:DIG:AS:INT?\n"), "1000;1000;5.000000e-01 \r\n");
}

// Over SCPI a load of 5000 is lowered to 1000, but inside an image it makes the whole image
// refused. Brightness 42 is the witness: it would show if part of a refused image were taken.
TEST_F(RefusedWritesTest, SettingsImagesWithALoadPastTheRangeAreRefusedWhole) {
    unsigned char image[kHWinfoSize];
    TakeSettingsImage(image);
    auto* r = reinterpret_cast<HWinfoRecord*>(image);
    r->Brightness = 42;
    r->Ch[0].Load = 5000;
    // The check word is computed again after each edit, so the two images differ in validity by
    // the load alone and the refusal can't come from a stale check word.
    r->CheckWord = HWinfoCheckWord(image);
    const QByteArray refused(reinterpret_cast<const char*>(image), kHWinfoSize);
    r->Ch[0].Load = 1000;
    r->CheckWord = HWinfoCheckWord(image);
    const QByteArray sound(reinterpret_cast<const char*>(image), kHWinfoSize);
    const HWinfoRecord before = HWinfo;

    Tell("SYST:CONF\n");
    Tell(refused);
    // The empty message sends just the two error reads; their reply also shows that the image sent
    // before has been handled, so the record can be compared.
    EXPECT_EQ(AskWithErrors(""), Entries({kIllegal, kNoError}));
    EXPECT_EQ(std::memcmp(&HWinfo, &before, sizeof before), 0) << "SYSTem:CONFigure changed the record";
    EXPECT_EQ(SendFileOverLan("config.set", refused), COMM_FILE_KIND);
    EXPECT_EQ(std::memcmp(&HWinfo, &before, sizeof before), 0) << "config.set changed the record";
    EXPECT_EQ(SavedRecord().Brightness, before.Brightness);

    // The same image with a load the field holds is taken.
    EXPECT_EQ(SendFileOverLan("config.set", sound), COMM_OK);
    EXPECT_EQ(HWinfo.Brightness, 42);
    EXPECT_EQ(HWinfo.Ch[0].Load, 1000);
    const HWinfoRecord saved = SavedRecord();
    EXPECT_EQ(saved.Brightness, 42);
    EXPECT_EQ(saved.Ch[0].Load, 1000);
    Restart();
    EXPECT_EQ(Ask("SYST:BRIG?;:CHAN1:LOAD?\n"), "42;1000\r\n");
}

TEST_F(RefusedWritesTest, ASerialNumberIsTakenOnlyWhenTheCalibrationFileHoldsIt) {
    EXPECT_EQ(AskWithErrors("FACTORY:MIS:SN?;SN SN_0;SN?"), Entries({"OLD-1", "SN_0", kNoError, kNoError}));
    const std::string idn = Ask("*IDN?\n");
    EXPECT_NE(idn.find(",SN_0,"), std::string::npos) << idn;
    // This content is the reference for both faults: it is what the folder fault puts back and
    // what the file must still hold afterwards.
    const QByteArray cal = CalFile();
    EXPECT_TRUE(cal.startsWith("[SN:SN_0]\r\n"));
    ASSERT_GT(cal.size(), 100) << "the full disk below holds less";

    const QString folder = board.root.file("/AppData");
    // The first fault puts a plain file where the folder was, and its mend restores folder and
    // content. The full disk needs no mend, so there the final comparison shows that the failed
    // write left the old file whole.
    const struct {
        const char* name;
        bool full;
        std::function<void()> spoil, mend;
    } faults[] = {
        {"the calibration folder unwritable", false,
         [&] {
             ASSERT_TRUE(QDir(folder).removeRecursively());
             board.root.write("/AppData", "not a folder");
         },
         [&] {
             ASSERT_TRUE(QFile::remove(folder));
             board.root.write(StorePaths::CalFile, cal);
         }},
        {"the disk full", true, [] {}, [] {}},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        f.spoil();
        {
            // The limit lives only in this block, so it is gone before the file is mended and read
            // again.
            std::unique_ptr<FileSizeLimit> full;
            if (f.full) full = std::make_unique<FileSizeLimit>();
            // Both routes report the failed store in their own way, -200 over SCPI and a refused
            // state over the link, and the query in the same message still answers the old number.
            EXPECT_EQ(AskWithErrors("FACTORY:MIS:SN ABC;SN?"), Entries({"SN_0", kExecution, kNoError}));
            EXPECT_EQ(WriteSerialOverLan("LINK-2"), COMM_PARAM_REFUSED);
        }
        EXPECT_STREQ(CSysParam::GetSN(), "SN_0");
        EXPECT_EQ(Ask("*IDN?\n"), idn);
        f.mend();
        EXPECT_EQ(CalFile(), cal);
    }

    // A block's content is the number.
    EXPECT_EQ(AskWithErrors("FACTORY:MIS:SN #17BLOCK04;SN?"), Entries({"BLOCK04", kNoError, kNoError}));
    // In #17BLOCK04 the 1 says that one length digit follows and the 7 counts the characters of
    // BLOCK04; none of the header reaches the file.
    EXPECT_TRUE(CalFile().startsWith("[SN:BLOCK04]\r\n"));
    EXPECT_NE(Ask("*IDN?\n").find(",BLOCK04,"), std::string::npos);
    Restart();
    EXPECT_EQ(Ask("FACTORY:MIS:SN?\n"), "BLOCK04\r\n");

    // The same number was refused under both faults, so taking it now shows that the file, not the
    // number, was the reason.
    EXPECT_EQ(WriteSerialOverLan("LINK-2"), COMM_OK);
    EXPECT_TRUE(CalFile().startsWith("[SN:LINK-2]\r\n"));
    // After a restart the number can come only from the file, not from the memory of the window
    // that took it.
    Restart();
    EXPECT_STREQ(CSysParam::GetSN(), "LINK-2");
    EXPECT_NE(Ask("*IDN?\n").find(",LINK-2,"), std::string::npos);
}

}  // namespace

// Calibration text and model-limits file: the golden text, save and load,
// what the reader accepts and what it refuses.
#include "core/cal/CCalFile.h"

#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "core/record/StorePaths.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempRoot.h"

#include <QFileInfo>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a temporary root, freshly initialised channels and a known serial number. The
// calibration lives in globals, so TearDown has to undo what a test changed there.
class CalFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = HWinfo;
        for (HWinfoParam& r : HWinfo.Ch) r.Load = 1000;
        SysParam.Init();
        CSysParam::SetSN("0000000001");
    }
    void TearDown() override {
        HWinfo = saved_;
        // The limits tests change these two globals. They are put back before Init because the
        // amplitude tables are built from them.
        MAX_VPP = 20.0;
        MAX_VPP_Freq = 2e6;
        SysParam.Init();  // the built-in limits again
    }
    static CChCharacter& Ch(int c) { return *CSysParam::Character(CH_Num(c)); }
    // Looks a range up by its code and dereferences the result, so callers must pass a code that
    // exists: 27, 26, 25, 24, 16 or 0, the six that a DC block lists.
    static AmpSWMap& Range(int c, unsigned char code) { return *Ch(c).GetATTtoAmpMap(code); }
    static QString Cal(const char* body) { return QString::fromLatin1(body); }

    TempRoot root_;
    HWinfoRecord saved_;
};

// The DC text of an uncalibrated channel, gain 1 and offset 0 in each range; the tests replace %d
// with the channel number.
const char kDcBlock[] =
    "[T:DC]\r\n"
    "[CH:%d]\r\n"
    "[ATT:27][A:1.000000][B:0.000000]\r\n"
    "[ATT:26][A:1.000000][B:0.000000]\r\n"
    "[ATT:25][A:1.000000][B:0.000000]\r\n"
    "[ATT:24][A:1.000000][B:0.000000]\r\n"
    "[ATT:16][A:1.000000][B:0.000000]\r\n"
    "[ATT:00][A:1.000000][B:0.000000]\r\n"
    "[CH:END]\r\n"
    "[T:END]\r\n\r\n";
// A channel without AC points still gets its block, with nothing between the channel marks.
const char kEmptyAcBlock[] = "[T:AC]\r\n[CH:%d]\r\n[CH:END]\r\n[T:END]\r\n\r\n";

TEST_F(CalFileTest, GoldenTextWithoutAcPoints) {
    ASSERT_TRUE(CSetParam::SaveCalData());
    // The order is fixed: serial number, the DC blocks of both channels, then the AC blocks of
    // both. The comparison is byte for byte, including the CRLF line ends.
    const QByteArray expected = QByteArray("[SN:0000000001]\r\n") + QByteArray(kDcBlock).replace("%d", "0") +
                                QByteArray(kDcBlock).replace("%d", "1") + QByteArray(kEmptyAcBlock).replace("%d", "0") +
                                QByteArray(kEmptyAcBlock).replace("%d", "1");
    EXPECT_EQ(root_.read(StorePaths::CalFile), expected);
    struct stat st;
    ASSERT_EQ(::stat(root_.file(StorePaths::CalFile).toLocal8Bit().constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: owner may write, others may
    // read.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(CalFileTest, AcBlockLines) {
    Range(0, 25).ac.clear();
    CChCharacter::SetAddACCalValue(Ch(0).GetATTtoAmpForMap(25, 0.2), 1e6, 1.0);
    // Asking again for amplitude 0.2 yields the entry made before, so the text has one [V:] line
    // with two points under it. Ranges without points are left out of the block.
    CChCharacter::SetAddACCalValue(Ch(0).GetATTtoAmpForMap(25, 0.2), 5e7, 0.985);
    QByteArray text;
    CCalFile().SaveACToFlie(text, &Ch(0));
    EXPECT_EQ(text, QByteArray("[T:AC]\r\n[CH:0]\r\n[ATT:25]\r\n[V:0.200000]\r\n[1.000e+06:1.000000]\r\n"
                               "[5.000e+07:0.985000]\r\n[CH:END]\r\n[T:END]\r\n\r\n"));
}

TEST_F(CalFileTest, SaveClearLoadReproducesTheData) {
    Ch(0).SetDCCalValue(27, 1.05, 0.0123);
    Ch(1).SetDCCalValue(0, 0.95, -0.5);
    // Frequency and factor have more digits than the text keeps, so the load shows the rounding:
    // 1.23456e6 comes back as 1.235e6 and 0.9876543 as 0.987654.
    CChCharacter::SetAddACCalValue(Ch(0).GetATTtoAmpForMap(25, 0.2), 1.23456e6, 0.9876543);
    CChCharacter::SetAddACCalValue(Ch(0).GetATTtoAmpForMap(25, 0.2), 5e7, 0.985);
    CChCharacter::SetAddACCalValue(Ch(0).GetATTtoAmpForMap(25, 0.05), 1e6, 1.01);
    CChCharacter::SetAddACCalValue(Ch(1).GetATTtoAmpForMap(16, 4.0), 2e6, 0.99);
    // 0.05 was added after 0.2; sorting puts the amplitudes in rising order, which the checks
    // after the load rely on.
    Ch(0).SortACCalValue(25);
    ASSERT_TRUE(CSetParam::SaveCalData());
    const QByteArray saved = root_.read(StorePaths::CalFile);

    CSetParam::CalClearAll();
    EXPECT_FALSE(root_.exists(StorePaths::CalFile));
    // The lookup by index gives null after the last range, which ends the loop.
    for (int c : {0, 1})
        for (int i = 0; AmpSWMap* r = Ch(c).GetAmpATTMap(i); ++i) {
            EXPECT_EQ(r->A, 1.0);
            EXPECT_EQ(r->B, 0.0);
            EXPECT_TRUE(r->ac.isEmpty());
        }
    // A different serial number shows that the load takes the one in the text. The file is already
    // deleted, so the values can come from nowhere else.
    CSysParam::SetSN("other");
    CSetParam::LoadCalData(QString::fromLatin1(saved));  // as a received text

    EXPECT_STREQ(CSysParam::GetSN(), "0000000001");
    EXPECT_DOUBLE_EQ(Range(0, 27).A, 1.05);
    EXPECT_DOUBLE_EQ(Range(0, 27).B, 0.0123);
    EXPECT_DOUBLE_EQ(Range(1, 0).A, 0.95);
    EXPECT_DOUBLE_EQ(Range(1, 0).B, -0.5);
    const QVector<ACAmpFre>& ac = Range(0, 25).ac;
    ASSERT_EQ(ac.size(), 2);
    EXPECT_DOUBLE_EQ(ac[0].amp, 0.05);
    EXPECT_DOUBLE_EQ(ac[1].amp, 0.2);
    ASSERT_EQ(ac[1].points.size(), 2);
    EXPECT_DOUBLE_EQ(ac[1].points[0].freq, 1.235e6);    // four significant digits
    EXPECT_DOUBLE_EQ(ac[1].points[0].factor, 0.987654);  // six decimals
    EXPECT_DOUBLE_EQ(ac[1].points[1].freq, 5e7);
    ASSERT_EQ(Range(1, 16).ac.size(), 1);
    EXPECT_DOUBLE_EQ(Range(1, 16).ac[0].points[0].factor, 0.99);
    // Written again, the same bytes.
    ASSERT_TRUE(CSetParam::SaveCalData());
    // The loaded values already have the precision of the text, so writing them again rounds
    // nothing further.
    EXPECT_EQ(root_.read(StorePaths::CalFile), saved);
}

TEST_F(CalFileTest, ReaderAcceptsRangesByRAndBlocksInAnyOrder) {
    // [R:] is accepted in place of [ATT:], stray words between fields are passed over, AC may come
    // before DC and channel 1 before 0, one block may hold both channels, and fields may share a
    // line.
    CSetParam::LoadCalData(Cal("noise [T:AC]\r\n[CH:1]\r\n[R:24]\r\n[V:0.5]\r\n[1.000e+06:0.900000]\r\n[CH:END]\r\n"
                               "[CH:0] [ATT:25] x [V:0.1] [2e6:0.8] [CH:END]\r\n[T:END]\r\n"
                               "[T:DC]\r\n[CH:1]\r\n[R:27]junk[A:1.1][B:0.2]\r\n[CH:END]\r\n[T:END]\r\n"));
    EXPECT_DOUBLE_EQ(Range(1, 27).A, 1.1);
    EXPECT_DOUBLE_EQ(Range(1, 27).B, 0.2);
    ASSERT_EQ(Range(1, 24).ac.size(), 1);
    EXPECT_DOUBLE_EQ(Range(1, 24).ac[0].points[0].factor, 0.9);
    ASSERT_EQ(Range(0, 25).ac.size(), 1);
    EXPECT_DOUBLE_EQ(Range(0, 25).ac[0].points[0].freq, 2e6);
    EXPECT_STREQ(CSysParam::GetSN(), "0000000001");  // no "[SN:" keeps the stored one
}

TEST_F(CalFileTest, AMissingAmplitudeEndsTheChannelsAcBlock) {
    // Range 24 has no [V:] field, so reading of channel 0 stops there: range 25 is kept, 24 and 16
    // stay empty. The next block, for channel 1, is read normally.
    CSetParam::LoadCalData(Cal("[T:AC][CH:0][ATT:25][V:0.2][1e6:0.9][ATT:24][1e6:0.8][ATT:16][CH:END][T:END]"
                               "[T:AC][CH:1][ATT:25][V:0.2][1e6:0.7][CH:END][T:END]"));
    EXPECT_EQ(Range(0, 25).ac.size(), 1);
    EXPECT_TRUE(Range(0, 24).ac.isEmpty());
    EXPECT_TRUE(Range(0, 16).ac.isEmpty());
    ASSERT_EQ(Range(1, 25).ac.size(), 1);
    EXPECT_DOUBLE_EQ(Range(1, 25).ac[0].points[0].factor, 0.7);
}

TEST_F(CalFileTest, DcGainOutsideItsBandResetsTheRange) {
    // Both ranges start away from the defaults, so that being reset and being left alone can be
    // told apart.
    Ch(0).SetDCCalValue(25, 1.1, 0.3);
    Ch(0).SetDCCalValue(24, 1.1, 0.3);
    CSetParam::LoadCalData(Cal("[T:DC][CH:0][ATT:25][A:1.3][B:0.1][ATT:24][A:x][B:0.1][CH:END][T:END]"));
    // A gain of 1.3 parses but is out of the band, so gain and offset both return to 1 and 0
    // instead of keeping 1.1 and 0.3.
    EXPECT_EQ(Range(0, 25).A, 1.0);
    EXPECT_EQ(Range(0, 25).B, 0.0);
    EXPECT_DOUBLE_EQ(Range(0, 24).A, 1.1);  // an unparsed A skips the range
}

TEST_F(CalFileTest, UnparsedItemsAreSkipped) {
    // Range 27 is preset because 283 cut to eight bits is 283 - 256 = 27; a reader that cut the
    // code would overwrite this gain with 0.9.
    Ch(1).SetDCCalValue(27, 1.1, 0.3);
    CSetParam::LoadCalData(Cal("[T:DC][CH:0][ATT:26][A:nan][B:0.1][ATT:25][A:1.01][B:inf]"
                               "[ATT:24][A:1.02][B:0.01][CH:END]"
                               "[CH:1][ATT:283][A:0.9][B:0.1][CH:END][T:END]"
                               "[T:AC][CH:0][ATT:25][V:0.2][1e6:0][2e6:-1][3e6:nan][inf:0.9][4e6:0.95][CH:END][T:END]"));
    EXPECT_EQ(Range(0, 26).A, 1.0);
    // A gain of 1.01 alone is not taken: with an infinite offset the whole range is skipped.
    EXPECT_EQ(Range(0, 25).A, 1.0);
    EXPECT_DOUBLE_EQ(Range(0, 24).A, 1.02);
    // 283 is no range code (not 27): it ends its block.
    EXPECT_DOUBLE_EQ(Range(1, 27).A, 1.1);
    // The points end at the first refused one.
    ASSERT_EQ(Range(0, 25).ac.size(), 1);
    // The amplitude entry exists, but its first point has factor 0 and is refused, so the valid
    // 4e6 point after it is not reached either.
    EXPECT_TRUE(Range(0, 25).ac[0].points.isEmpty());
    double freq = 0, factor = 0;
    int next = 0;
    for (const char* point : {"[1e6:0]", "[1e6:-0.5]", "[1e6:nan]", "[inf:0.9]", "[1e6:]", "[:0.9]"})
        EXPECT_FALSE(CCalFile().GetDataAC(point, 0, next, freq, factor)) << point;
}

// A serial number that breaks the rule, by a space or semicolon, by being empty or by its length,
// is ignored and the stored one stays.
TEST_F(CalFileTest, SerialNumberPassesTheSerialRule) {
    struct Case {
        const char* line;
        const char* stored;
    };
    const Case cases[] = {
        {"[SN:AB C;1]", "0000000001"},
        {"[SN:]", "0000000001"},
        {"[SN:12345678901234567890123456789012]", "0000000001"},  // 32 characters
        {"[SN:WG-2026_07.a]", "WG-2026_07.a"},
    };
    for (const Case& c : cases) {
        // Serial number and gains are reset for each row, so that no result can come from the row
        // before.
        CSysParam::SetSN("0000000001");
        Ch(0).SetAllDCCalValue(1.0, 0.0);
        CSetParam::LoadCalData(Cal(c.line) + "[T:DC][CH:0][ATT:27][A:1.1][B:0][CH:END][T:END]");
        EXPECT_STREQ(CSysParam::GetSN(), c.stored) << c.line;
        EXPECT_DOUBLE_EQ(Range(0, 27).A, 1.1) << c.line;  // the rest still loads
    }
}

TEST_F(CalFileTest, NoFileMeansUncalibratedAndTheFallbackIsRead) {
    Ch(0).SetDCCalValue(27, 1.1, 0.3);
    CChCharacter::SetAddACCalValue(Ch(1).GetATTtoAmpForMap(25, 0.2), 1e6, 0.9);
    // An empty text makes the loader turn to the files. With neither file there, earlier
    // calibration is cleared instead of kept.
    CSetParam::LoadCalData(QString());
    EXPECT_EQ(Range(0, 27).A, 1.0);
    EXPECT_TRUE(Range(1, 25).ac.isEmpty());

    root_.write(StorePaths::CalFileFallback, "[T:DC][CH:1][ATT:16][A:1.05][B:0][CH:END][T:END]");
    CSetParam::LoadCalData(QString());
    EXPECT_DOUBLE_EQ(Range(1, 16).A, 1.05);
    // The fallback file is still there with 1.05, so reading 0.95 shows that the main file takes
    // precedence.
    root_.write(StorePaths::CalFile, "[T:DC][CH:1][ATT:16][A:0.95][B:0][CH:END][T:END]");
    CSetParam::LoadCalData(QString());
    EXPECT_DOUBLE_EQ(Range(1, 16).A, 0.95);
}

TEST_F(CalFileTest, AFailedSaveKeepsThePreviousFile) {
    ASSERT_TRUE(CSetParam::SaveCalData());
    const QByteArray before = root_.read(StorePaths::CalFile);
    // Makes the data differ from the saved file, so that a partly or fully replaced file would
    // fail the comparison below.
    Ch(0).SetDCCalValue(27, 1.1, 0.3);
    bool saved = true;
    testing::internal::CaptureStdout();
    {
        // The limit lasts for this inner block, so it is lifted again before the output and the
        // old file are examined.
        FileSizeLimit full;
        saved = CSetParam::SaveCalData();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "calibration file not written.\n");
    EXPECT_FALSE(saved);
    EXPECT_EQ(root_.read(StorePaths::CalFile), before);
    EXPECT_DOUBLE_EQ(Range(0, 27).A, 1.1);  // the data in memory stays
}

TEST_F(CalFileTest, Primitives) {
    CCalFile f;
    int next = 7;
    EXPECT_EQ(f.ParseField("ab[x:12]cd", "[x:", "]", 0, next), "12");
    // next becomes the position just after the closing mark: two letters, three for [x:, two
    // digits and the bracket make 8. Without a closing mark it keeps its value.
    EXPECT_EQ(next, 8);
    next = 3;
    EXPECT_EQ(f.ParseField("ab[x:12", "[x:", "]", 0, next), "");
    EXPECT_EQ(next, 3);
    EXPECT_EQ(f.ParseField("", "[x:", "]", 0, next), "");
    // Starting at position 1 misses the first opening mark, so the second field is found.
    EXPECT_EQ(f.ParseField("[x:1][x:2]", "[x:", "]", 1, next), "2");
    double v = 0;
    EXPECT_TRUE(f.ParseFieldValue("[A:1.5]", "[A:", "]", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(f.ParseFieldValue("[A:]", "[A:", "]", v));
    EXPECT_FALSE(f.ParseFieldValue("[A:inf]", "[A:", "]", v));
    // A failed parse leaves the caller's variable alone, so it still holds the earlier 1.5.
    EXPECT_EQ(v, 1.5);
    double freq = 0, factor = 0;
    EXPECT_TRUE(f.GetDataAC("x[1.000e+06:0.5]", 0, next, freq, factor));
    EXPECT_EQ(freq, 1e6);
    EXPECT_EQ(factor, 0.5);
    // The closing bracket is at position 15, and reading goes on after it.
    EXPECT_EQ(next, 16);
    QString type;
    EXPECT_EQ(f.GetDataRang("[T:XY]..[T:END]", type, 0, next), "");
    // The type is handed back although it is neither DC nor AC and no body is returned. The
    // channel lookup below differs: for channel 2 it leaves ch at 5.
    EXPECT_EQ(type, "XY");
    int ch = 5;
    EXPECT_EQ(f.GetDataCH("[CH:2]x[CH:END]", ch, 0, next), "");
    EXPECT_EQ(ch, 5);
}

class LimitsFileTest : public CalFileTest {
protected:
    // A 200 MHz model with its limits file.
    void Model(const QByteArray& limits) {
        // The device node selects the model and the file holds its limits. Both must be in place
        // before Init, which reads them.
        root_.write("/dev/DDS200M", {});
        root_.write("/AppData/DDS200M.hpi", limits);
        SysParam.Init();
    }
};

TEST_F(LimitsFileTest, MaxVppLineSetsHalfTheAmplitudeAndItsFrequency) {
    // The line gives a frequency and a peak-to-peak value; half of it is stored, 30 / 2 = 15.
    Model("[MAX_Vpp:3000000,30]\r\n");
    EXPECT_EQ(MAX_VPP, 15.0);
    EXPECT_EQ(MAX_VPP_Freq, 3e6);
    // The tables are built from them.
    EXPECT_EQ(Ch(0).GetMaxAmpAtFreq(2.5e6), 7.5);
    // 3.5e6 lies above the 3e6 of the line, so the limit of 7.5, half of 15, no longer applies and
    // 10.0 does.
    EXPECT_EQ(Ch(1).GetMaxAmpAtFreq(3.5e6), 10.0);
    EXPECT_EQ(Range(0, 0).offset, 7.5);

    Model("[MAX_Vpp:2000000,40]\n");
    EXPECT_EQ(MAX_VPP, 20.0);
    EXPECT_EQ(MAX_VPP_Freq, 2e6);
}

TEST_F(LimitsFileTest, LinesThatChangeNothing) {
    const char* lines[] = {
        "[MAX_Vpp:3000000]\n",     "[MAX_Vpp:3e6,]\n",        "[MAX_Vpp:inf,30]\n", "[MAX_Vpp:3e6,-30]\n",
        "[MAX_Vpp:3e6,nan]\n",     "[Fre_Square:0]\n",        "[Fre_Square:inf]\n", "[Fre_Square:x]\n",
        "[Fre_Sine:300e6]\n",      "MAX_Vpp:3e6,30\n",
    };
    // Each line gets its own file and Init. A missing or non-finite number, a negative amplitude,
    // a zero frequency, a sine limit of 300e6 and a key without its bracket all leave the limits
    // as they were.
    for (const char* line : lines) {
        Model(line);
        EXPECT_EQ(MAX_VPP, 20.0) << line;
        EXPECT_EQ(MAX_VPP_Freq, 2e6) << line;
        EXPECT_EQ(Bandwidth.MaxSineFre, 200e6) << line;
        EXPECT_EQ(Bandwidth.MaxSquareFre, 60e6) << line;
    }
}

TEST_F(LimitsFileTest, FrequencyLinesChangeTheirOwnLimitOnly) {
    Model("[Fre_Square:45e6]\n[Fre_Ramp:6e6]\r\n[Fre_Pulse:55e6]\n[Fre_Arb:70e6]\n");
    EXPECT_EQ(Bandwidth.MaxSquareFre, 45e6);
    EXPECT_EQ(Bandwidth.MaxRampFre, 6e6);
    EXPECT_EQ(Bandwidth.MaxPulseFre, 55e6);
    EXPECT_EQ(Bandwidth.MaxArbFre, 70e6);
    EXPECT_EQ(Bandwidth.MaxSineFre, 200e6);
    EXPECT_EQ(Bandwidth.MaxHarmonicFre, 100e6);
    EXPECT_EQ(MAX_VPP, 20.0);

    Model("[Fre_Square:45e6][Fre_Ramp:6e6]\n");  // one key per line, the first found
    EXPECT_EQ(Bandwidth.MaxSquareFre, 45e6);
    // Init brought the ramp limit back from 6e6 to 5e6, and the second key on the line did not
    // change it again.
    EXPECT_EQ(Bandwidth.MaxRampFre, 5e6);
}

TEST_F(LimitsFileTest, OnlyTheModelsOwnFileIsRead) {
    // A file for another model lies beside the right one, which is empty, so 45e6 would show that
    // the wrong file was read.
    root_.write("/AppData/DDS160M.hpi", "[Fre_Square:45e6]\n");
    Model("");
    EXPECT_EQ(Bandwidth.MaxSquareFre, 60e6);
    CCalFile().LoadBandwidthRange(QString(), Bandwidth, MAX_VPP_Freq, MAX_VPP);  // an empty path: nothing
    EXPECT_EQ(Bandwidth.MaxSquareFre, 60e6);
}

TEST_F(LimitsFileTest, LongLinesAreReadIn120ByteParts) {
    // 118 spaces and the first two characters of the key fill 120 bytes; the rest falls into the
    // next part, so neither part holds the whole key.
    Model(QByteArray(118, ' ') + "[Fre_Square:45e6]\n");  // the key is cut by the line limit
    EXPECT_EQ(Bandwidth.MaxSquareFre, 60e6);
    // Here the spaces fill the first part exactly, and the second starts with the complete key.
    Model(QByteArray(120, ' ') + "[Fre_Square:45e6]\n");  // the key starts the next part
    EXPECT_EQ(Bandwidth.MaxSquareFre, 45e6);
}

}  // namespace

// The parser layer against a small table whose handlers record what they
// read: headers, suffixes, program data, paths, replies and error entries.
#include "remote/scpi/parser/ScpiHeaderIndex.h"
#include "remote/scpi/parser/ScpiParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the SCPI parser with a small command table and compares everything that comes out of it.
// Input text is split into units and matched to a row of kTable; the row's handler reads its
// parameter and logs a line, while the callbacks in kInterface collect errors and output. All of
// it lands in one Recorder, reached through gRec, which is set for the length of a fixture test.
// The last two tests skip the parser and call the header index and the keyword matcher directly.
struct Recorder {
    std::vector<std::string> calls;  // one line per handler run
    std::vector<int> errors;
    std::string out;
};
// Handlers and callbacks are plain functions and cannot carry the fixture along, so they find its
// recorder here. It is null outside a fixture test, and a handler run then would crash.
Recorder* gRec = nullptr;

// The numeric suffixes in header order: CHAN1:HARM:ORD5 gives "#1#5". A suffix left out still
// counts, as 1.
std::string Numbers(scpi_t* c) {
    std::string s;
    for (int32_t n : c->numbers) s += "#" + std::to_string(n);
    return s;
}
// Logs the pattern of the matched row and not the header as typed, so a case proves which row ran.
// The handlers call it after their parameter is read, so a failed read leaves no line.
void Log(scpi_t* c, const std::string& what) { gRec->calls.push_back(std::string(c->cmd->pattern) + Numbers(c) + what); }

// Name, unit number and factor. "1 kHZ" becomes 1 * 1e3 = 1000 with unit 7. Names match in any
// case, so "5 MVPP" is read as millivolts and gives 0.005 with unit 2. The null row ends the
// table.
const scpi_unit_def_t kUnits[] = {
    {"mV", 1, 1e-3}, {"V", 1, 1},       {"mVpp", 2, 1e-3}, {"Vpp", 2, 1},     {"HZ", 7, 1},
    {"kHZ", 7, 1e3}, {"MHZ", 7, 1e6},   {"MIN", 10, 60},   {"S", 10, 1},      {nullptr, 0, 0},
};
// "5MIN" could also be read as the number 5 with the unit MIN from kUnits; the parser must offer
// it here as a keyword and give 1.
const scpi_choice_def_t kSleep[] = {{"CLOSe", 0}, {"5MIN", 1}, {"15MIN", 2}, {nullptr, 0}};

// Unit 0 in the logged line means that none was given.
scpi_result_t Number(scpi_t* c) {
    scpi_number_t n;
    if (!SCPI_ParamNumber(c, nullptr, &n, true)) return SCPI_RES_ERR;
    char text[64];
    std::snprintf(text, sizeof text, " %g u%d", n.value, n.unit);
    Log(c, text);
    return SCPI_RES_OK;
}
// The small buffer is deliberate input to the test: 16 bytes hold 15 characters and a terminator,
// so an 18-character text must come back cut to its first 15. Doubled quotes inside a string come
// back single.
scpi_result_t Text(scpi_t* c) {
    char text[16];
    size_t n = 0;
    if (!SCPI_ParamCopyText(c, text, sizeof text, &n, true)) return SCPI_RES_ERR;
    Log(c, " [" + std::string(text, n) + "]");
    return SCPI_RES_OK;
}
// A fraction is cut, 60.7 to 60, and a unit is refused with -138.
scpi_result_t Int(scpi_t* c) {
    int32_t v = 0;
    if (!SCPI_ParamInt(c, &v, true)) return SCPI_RES_ERR;
    Log(c, " " + std::to_string(v));
    return SCPI_RES_OK;
}
scpi_result_t Bool(scpi_t* c) {
    bool v = false;
    if (!SCPI_ParamBool(c, &v, true)) return SCPI_RES_ERR;
    Log(c, v ? " ON" : " OFF");
    return SCPI_RES_OK;
}
scpi_result_t Choice(scpi_t* c) {
    int32_t v = 0;
    if (!SCPI_ParamChoice(c, kSleep, &v, true)) return SCPI_RES_ERR;
    Log(c, " " + std::to_string(v));
    return SCPI_RES_OK;
}
// The data is taken by pointer and length, whatever form it came in: a bare word, a quoted string
// without its quotes, or a block without its head.
scpi_result_t Characters(scpi_t* c) {
    const char* p = nullptr;
    size_t n = 0;
    if (!SCPI_ParamCharacters(c, &p, &n, true)) return SCPI_RES_ERR;
    Log(c, " [" + std::string(p, n) + "]");
    return SCPI_RES_OK;
}
// In "#15ab;cd" the 1 announces one length digit and the 5 the length, so the ';' is data and does
// not end the unit. "#0" has no length and runs to the end of the message.
scpi_result_t Block(scpi_t* c) {
    const char* p = nullptr;
    size_t n = 0;
    if (!SCPI_ParamArbitraryBlock(c, &p, &n, true)) return SCPI_RES_ERR;
    Log(c, " [" + std::string(p, n) + "]");
    return SCPI_RES_OK;
}
scpi_result_t Plain(scpi_t* c) {
    Log(c, "");
    return SCPI_RES_OK;
}
scpi_result_t ReplyOne(scpi_t* c) {
    Log(c, "");
    SCPI_ResultInt(c, 1);
    return SCPI_RES_OK;
}
// Two results in one reply are joined by a comma, while the replies of separate units are joined
// by ';'. The scientific form brings its own trailing blank.
scpi_result_t ReplyTwo(scpi_t* c) {
    Log(c, "");
    SCPI_ResultInt(c, 100);
    SCPI_ResultScientific(c, 1000);
    return SCPI_RES_OK;
}

// A '#' in a pattern takes a number, but digits written out are literal: KEY:NUM2 finds no row
// although NUM0 and NUM1 exist. A set and its query are separate rows. The null row ends the
// table, both for the parser and for the header index.
const scpi_command_t kTable[] = {
    {"*IDN?", ReplyOne, 0},
    {"CHANnel#:BASe:FREQuency", Number, 0},
    {"CHANnel#:BASe:AMPLitude", Number, 0},
    {"CHANnel#:HARMonic:ORDer#:AMPLitude", Number, 0},
    {"SYSTem:BEEP", Bool, 0},
    {"SYSTem:BEEP?", ReplyOne, 0},
    {"SYSTem:BRIGhtness", Int, 0},
    {"SYSTem:BRIGhtness?", ReplyTwo, 0},
    {"SYSTem:SLEEP:TIMe", Choice, 0},
    {"FACTORY:MIS:SN", Text, 0},
    {"FACTORY:MIS:NAMe", Characters, 0},
    {"KEY:NUM0", Plain, 48},
    {"KEY:NUM1", Plain, 49},
    {"KEY:CH1", Plain, 79},
    {"WARB#:CARRier", Block, 0},
    {nullptr, nullptr, 0},
};

// The write callback returns the count it took, here all of it.
const scpi_interface_t kInterface = {
    [](scpi_t*, int_fast16_t code) { gRec->errors.push_back(int(code)); return 1; },
    [](scpi_t*, const char* d, size_t n) { gRec->out.append(d, n); return n; },
    nullptr, nullptr, nullptr,
};

class ScpiParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before SCPI_Init, so that the callbacks have a recorder from the moment the context
        // knows them.
        gRec = &rec;
        SCPI_Init(&ctx, kTable, &kInterface, kUnits, "M", "P", "S", "V", buffer, sizeof buffer);
    }
    void TearDown() override { gRec = nullptr; }
    // Passes the length along, so zero bytes within a message reach the parser.
    void Input(const std::string& s) { SCPI_Input(&ctx, s.data(), int(s.size())); }

    Recorder rec;
    scpi_t ctx;
    // Its size is the input limit that the longest-message test counts on.
    char buffer[256];
};

struct Case {
    std::string input;
    std::vector<std::string> calls;
    std::vector<int> errors;
    const char* out;
};

// Covers messages that can be split into units, whether or not a row or a value then fits. A
// surplus parameter is noticed after the handler has run, so "BEEP ON,OFF" leaves both a call and
// -108.
TEST_F(ScpiParserTest, MessagesRunTheirUnitsAsTheTableSays) {
    // After ';' a header continues the path of the unit before it, suffix included: AMPL after
    // CHAN2:BAS:FREQ is CHAN2:BAS:AMPL. For the same reason "SYST:BEEP ON;SYST:BRIG 60" fails with
    // -113, since the second header is looked up below SYST; a leading colon goes back to the
    // root. The row with zero bytes gives its length, 10 characters and 2 zeros, because a plain
    // literal would end at the first zero.
    const Case cases[] = {
        {"CHAN:BAS:FREQ 5\n", {"CHANnel#:BASe:FREQuency#1 5 u0"}, {}, ""},
        {"CHANNEL2:base:frequency 5\n", {"CHANnel#:BASe:FREQuency#2 5 u0"}, {}, ""},
        {"chan2:bas:freq 1 kHZ\n", {"CHANnel#:BASe:FREQuency#2 1000 u7"}, {}, ""},
        {"CHAN1:BAS:FREQ 2MHZ", {"CHANnel#:BASe:FREQuency#1 2e+06 u7"}, {}, ""},
        {"CHAN1:BAS:AMPL 5 MVPP\n", {"CHANnel#:BASe:AMPLitude#1 0.005 u2"}, {}, ""},
        {"CHAN1:BAS:AMPL 1.5 E 2 V\n", {"CHANnel#:BASe:AMPLitude#1 150 u1"}, {}, ""},
        {"CHAN1:BAS:FREQ #H1F\n", {"CHANnel#:BASe:FREQuency#1 31 u0"}, {}, ""},
        {"CHAN1:BAS:FREQ #q17;AMPL #B101\n",
         {"CHANnel#:BASe:FREQuency#1 15 u0", "CHANnel#:BASe:AMPLitude#1 5 u0"}, {}, ""},
        {"CHAN1:BAS:FREQ 3 PARSEC\n", {}, {-131}, ""},
        {"CHAN1:BAS:FREQ 1e999\n", {}, {-224}, ""},
        {"CHAN1:HARM:ORD5:AMPL 0.5\n", {"CHANnel#:HARMonic:ORDer#:AMPLitude#1#5 0.5 u0"}, {}, ""},
        {"CHAN1:HARM:ORD:AMPL 1\n", {"CHANnel#:HARMonic:ORDer#:AMPLitude#1#1 1 u0"}, {}, ""},
        // relative paths after ';', common headers leave them alone
        {"CHAN1:BAS:FREQ 1kHZ;AMPL 2\n",
         {"CHANnel#:BASe:FREQuency#1 1000 u7", "CHANnel#:BASe:AMPLitude#1 2 u0"}, {}, ""},
        {"CHAN2:BAS:FREQ 1kHZ;*IDN?;AMPL 2\n",
         {"CHANnel#:BASe:FREQuency#2 1000 u7", "*IDN?", "CHANnel#:BASe:AMPLitude#2 2 u0"}, {}, "1\r\n"},
        {"SYST:BEEP ON;SYST:BRIG 60\n", {"SYSTem:BEEP ON"}, {-113}, ""},
        {"SYST:BEEP ON;:SYST:BRIG 60\n", {"SYSTem:BEEP ON", "SYSTem:BRIGhtness 60"}, {}, ""},
        {"SYST:BEEP?;BRIG?\n", {"SYSTem:BEEP?", "SYSTem:BRIGhtness?"}, {}, "1;100,1.000000e+03 \r\n"},
        // a newline starts a new program message at the root
        {"SYST:BEEP?\nBRIG?\n", {"SYSTem:BEEP?"}, {-113}, "1\r\n"},
        {"A\nSYST:BEEP?\n", {"SYSTem:BEEP?"}, {-113}, "1\r\n"},
        // literal digits and suffixes
        {"KEY:NUM0;NUM1;:KEY:CH1\n", {"KEY:NUM0", "KEY:NUM1", "KEY:CH1"}, {}, ""},
        {"KEY:NUM2\n", {}, {-113}, ""},
        {"KEY:CH\n", {}, {-113}, ""},
        {"SYST2:BEEP ON\n", {}, {-113}, ""},
        // keywords, strings and blocks
        {"SYST:SLEEP:TIM 5MIN\n", {"SYSTem:SLEEP:TIMe 1"}, {}, ""},
        {"SYST:SLEEP:TIM clos\n", {"SYSTem:SLEEP:TIMe 0"}, {}, ""},
        {"SYST:SLEEP:TIM 7MIN\n", {}, {-224}, ""},
        {"SYST:SLEEP:TIM 'x'\n", {}, {-104}, ""},
        {"FACTORY:MIS:SN \"A\"\"B\"\n", {"FACTORY:MIS:SN [A\"B]"}, {}, ""},
        {"FACTORY:MIS:SN 'it''s'\n", {"FACTORY:MIS:SN [it's]"}, {}, ""},
        {"FACTORY:MIS:SN ABC123\n", {"FACTORY:MIS:SN [ABC123]"}, {}, ""},
        {"FACTORY:MIS:SN 0123456789ABCDEFGH\n", {"FACTORY:MIS:SN [0123456789ABCDE]"}, {}, ""},
        {"FACTORY:MIS:NAM #17BLOCK04\n", {"FACTORY:MIS:NAMe [BLOCK04]"}, {}, ""},
        {"FACTORY:MIS:NAM #0x;y\n", {"FACTORY:MIS:NAMe [x;y]"}, {}, ""},
        {"FACTORY:MIS:NAM 'a b'\n", {"FACTORY:MIS:NAMe [a b]"}, {}, ""},
        {"FACTORY:MIS:NAM ab1\n", {"FACTORY:MIS:NAMe [ab1]"}, {}, ""},
        {"WARB:CARR #15ab;cd\n", {"WARB#:CARRier#1 [ab;cd]"}, {}, ""},
        {"WARB2:CARR #0x;y\n", {"WARB#:CARRier#2 [x;y]"}, {}, ""},
        {"SYST:BRIG 60.7\n", {"SYSTem:BRIGhtness 60"}, {}, ""},
        {"SYST:BRIG 60 V\n", {}, {-138}, ""},
        {"SYST:BEEP 0\n", {"SYSTem:BEEP OFF"}, {}, ""},
        {"SYST:BEEP MAYBE\n", {}, {-224}, ""},
        // missing and surplus parameters
        {"SYST:BEEP\n", {}, {-109}, ""},
        {"SYST:BEEP ON,OFF\n", {"SYSTem:BEEP ON"}, {-108}, ""},
        // zero bytes are blanks; the end of the message ends the last unit
        {std::string("SYST:BEEP?\0\0", 12), {"SYSTem:BEEP?"}, {}, "1\r\n"},
        {"SYST:BEEP?\r\n", {"SYSTem:BEEP?"}, {}, "1\r\n"},
    };
    for (const Case& c : cases) {
        // The recorder is emptied in place, so gRec stays valid. The context is not set up again,
        // so a row also shows that the one before left nothing behind.
        rec = Recorder{};
        Input(c.input);
        EXPECT_EQ(rec.calls, c.calls) << c.input;
        EXPECT_EQ(rec.errors, c.errors) << c.input;
        EXPECT_EQ(rec.out, c.out) << c.input;
    }
}

TEST_F(ScpiParserTest, UnlexableUnitsRunNothingAndSpareTheNextMessage) {
    // A newline normally limits the damage to its own message. An open quote is the exception: it
    // takes in the newline and all that follows, so the BEEP? after it never runs. "#19ab"
    // promises 9 bytes and has 3, counting the newline.
    const Case cases[] = {
        {"FACTORY:MIS:SN \"open\nSYST:BEEP?\n", {}, {-151}, ""},
        {"SYST:BEEP?;FACTORY:MIS:SN 'open\n", {"SYSTem:BEEP?"}, {-151}, "1\r\n"},
        {"SYST:BEEP %\nSYST:BEEP?\n", {"SYSTem:BEEP?"}, {-101}, "1\r\n"},
        {"$SYST:BEEP?\nSYST:BEEP?\n", {"SYSTem:BEEP?"}, {-101}, "1\r\n"},
        {"SYST:BEEP,ON\n", {}, {-103}, ""},
        {"SYST:BEEP ON OFF\n", {}, {-103}, ""},
        {"SYST:BEEP ON,\n", {}, {-103}, ""},
        {"WARB:CARR #19ab\n", {}, {-104}, ""},
        {"WARB:CARR #3x\nSYST:BEEP?\n", {"SYSTem:BEEP?"}, {-104}, "1\r\n"},
        {"CHAN1:BAS:FREQ #HZZ\n", {}, {-104}, ""},
        {"CHAN1:BAS:FREQ #X1\n", {}, {-104}, ""},
        {"CHAN1:BAS:FREQ .\n", {}, {-104}, ""},
    };
    for (const Case& c : cases) {
        rec = Recorder{};
        Input(c.input);
        EXPECT_EQ(rec.calls, c.calls) << c.input;
        EXPECT_EQ(rec.errors, c.errors) << c.input;
        EXPECT_EQ(rec.out, c.out) << c.input;
    }
}

TEST_F(ScpiParserTest, InputTakesAtMostTheBufferLessItsTerminator) {
    // 11 characters, 243 blanks and the newline make 255, one less than the buffer. The blank unit
    // after ';' is no error.
    std::string longest = "SYST:BEEP?;" + std::string(255 - 11 - 1, ' ') + "\n";
    ASSERT_EQ(longest.size(), 255u);
    Input(longest);
    EXPECT_EQ(rec.out, "1\r\n");
    EXPECT_TRUE(rec.errors.empty());

    rec = Recorder{};
    // One byte more, 256, and the input is refused as a whole: -223 is entered and not even the
    // BEEP? at its front runs.
    Input(longest + " ");
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(rec.errors, std::vector<int>{-223});
    EXPECT_EQ(rec.out, "");
}

// Uses the linear scan as the measure for the index. The headers mix hits with near misses, such
// as CHANN and FREQU, which are neither the short nor the long form of their keyword.
TEST(ScpiHeaderIndexTest, FindsWhatTheLinearScanFinds) {
    ScpiHeaderIndex index(kTable);
    const char* headers[] = {"CHAN:BAS:FREQ", "CHANNEL2:BASE:FREQUENCY", "CHANN:BAS:FREQ", "CHAN:BASE:FREQU",
                             "*IDN?", "*IDN", "SYST:BEEP?", "SYSTEM:BEEP", "KEY:NUM0", "KEY:NUM9",
                             "KEY:CH1", "KEY:CH2", "WARB12:CARR", "CHAN1:HARM:ORD16:AMPL", "FACTORY:MIS:SN",
                             "FACT:MIS:SN"};
    for (const char* h : headers) {
        ScpiHeader header;
        ASSERT_TRUE(ScpiSplitHeader(h, std::strlen(h), &header)) << h;
        std::vector<int32_t> a, b;
        const int row = index.Find(header, &a);
        EXPECT_EQ(row, index.FindLinear(header, &b)) << h;
        // The suffixes count only for a header that was found; after a miss their content is left
        // open.
        if (row >= 0) {
            EXPECT_EQ(a, b) << h;
        }
    }
}

// The capitals of a keyword are its short form: SYNChronization matches as SYNC or in full. SYN is
// too short, and INDE lies between the two forms of INDependent, so both are refused.
TEST(ScpiChoiceTest, KeywordsMatchShortOrLongFormOnly) {
    const scpi_choice_def_t mode[] = {{"INDependent", 0}, {"SYNChronization", 1}, {nullptr, 0}};
    const struct {
        const char* text;
        int tag;  // -1 no match
    } cases[] = {{"IND", 0}, {"independent", 0}, {"SYNC", 1}, {"synchronization", 1}, {"INDE", -1}, {"SYN", -1}};
    for (const auto& c : cases) {
        int32_t tag = -1;
        const bool found = SCPI_ChoiceTag(mode, c.text, std::strlen(c.text), &tag);
        // The result is taken through found, so a tag written during a failed match would not
        // count.
        EXPECT_EQ(found ? tag : -1, c.tag) << c.text;
    }
}

}  // namespace

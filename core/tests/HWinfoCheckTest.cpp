/*
 * Checks that a settings record with one bad field is refused whole and that a sound one is
 * accepted, whether it comes from memory, from a set file or from the file read at start. Most
 * tests take SavedDefaults, change some fields and let Sealed compute the check word afresh, so
 * that a refusal comes from the field rules and not from a stale sum. HWinfo is the shared live
 * record: PreSetHWI fills it with defaults, and a refused load must leave it as it was. The last
 * tests put single values to the rules and compare the rules with the record's field table.
 */
#include "core/hw/CSetParam.h"
#include "core/record/HWinfoCheck.h"
#include "core/record/HWinfoStore.h"
#include "core/tests/RecordFieldTable.h"
#include "testsupport/TempRoot.h"

#include <QByteArray>
#include <QDir>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// NAN is a float. As a double it can stand in one braced list with other doubles.
constexpr double kNaN = NAN;

// The defaults as the instrument saves them: magic, stamp, check word.
HWinfoRecord SavedDefaults() {
    // Overwrites the live HWinfo on the way to the copy, so a test that needs its own live values
    // must set them after this call.
    PreSetHWI();
    HWinfoRecord r = HWinfo;
    std::memcpy(r.Magic, kHWinfoMagic, sizeof kHWinfoMagic);
    std::strcpy(r.BuildStamp, CSetParam::ReadSoftDate());
    return r;
}

// Takes a copy, so the caller's record keeps its old check word. Call it after the last change to
// a field, since a later one would make the sum stale.
QByteArray Sealed(HWinfoRecord r) {
    r.CheckWord = HWinfoCheckWord(reinterpret_cast<const unsigned char*>(&r));
    return QByteArray(reinterpret_cast<const char*>(&r), kHWinfoSize);
}

bool Load(const QByteArray& image) {
    return LoadSysParamData(reinterpret_cast<const unsigned char*>(image.constData()), image.size(), false);
}

// Clears the field first, so nothing of a longer old text stays behind the new one. A text as long
// as the field fills it and leaves no closing NUL.
void SetText(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min(size, std::strlen(text)));
}

struct Damage {
    const char* field;  // what the checker names
    int channel;        // -1 for a system field
    std::function<void(HWinfoRecord&)> change;
};

// Many values lie one step outside an edge that the test of accepted values uses: ChOnBits 16
// against 15, Load 0 and 1001 against 1 and 1000, I2cAddress 1024 against 1023, BurstCycles 50001
// against 50000. The memset rows fill a text field to its last byte, so it has no closing NUL. A
// bad array element is reported under the name of the array, as with HarmAmp[14].
const Damage kDamaged[] = {
    {"TopCh", -1, [](HWinfoRecord& r) { r.TopCh = 99; }},
    {"TopCh", -1, [](HWinfoRecord& r) { r.TopCh = -1; }},
    {"TopAnalogCh", -1, [](HWinfoRecord& r) { r.TopAnalogCh = 2; }},
    {"ChOnBits", -1, [](HWinfoRecord& r) { r.ChOnBits = 16; }},
    {"BuildStamp", -1, [](HWinfoRecord& r) { std::memset(r.BuildStamp, 'x', sizeof r.BuildStamp); }},
    {"CounterLevel", -1, [](HWinfoRecord& r) { r.CounterLevel = HUGE_VAL; }},
    {"CounterLevel", -1, [](HWinfoRecord& r) { r.CounterLevel = 2.6; }},
    {"CounterSensitivity", -1, [](HWinfoRecord& r) { r.CounterSensitivity = 100.5; }},
    {"UartClock", -1, [](HWinfoRecord& r) { r.UartClock = 9; }},
    {"UartInterval", -1, [](HWinfoRecord& r) { r.UartInterval = 100; }},
    {"UartInterval", -1, [](HWinfoRecord& r) { r.UartInterval = -1; }},
    {"UartBaud", -1, [](HWinfoRecord& r) { r.UartBaud = 12; }},
    {"I2cAddress", -1, [](HWinfoRecord& r) { r.I2cAddress = 1024; }},
    {"SpiClock", -1, [](HWinfoRecord& r) { r.SpiClock = INT_MIN; }},
    {"LanIp", -1, [](HWinfoRecord& r) { SetText(r.LanIp, sizeof r.LanIp, "1.2.3.256"); }},
    {"LanMask", -1, [](HWinfoRecord& r) { SetText(r.LanMask, sizeof r.LanMask, "255.255.0"); }},
    {"LanGateway", -1, [](HWinfoRecord& r) { SetText(r.LanGateway, sizeof r.LanGateway, "1.2.3.4;reboot"); }},
    {"LanGateway", -1, [](HWinfoRecord& r) { std::memset(r.LanGateway, '1', sizeof r.LanGateway); }},
    {"LanMac", -1, [](HWinfoRecord& r) { SetText(r.LanMac, sizeof r.LanMac, "00:11:22:33:44:5g"); }},
    {"Language", -1, [](HWinfoRecord& r) { r.Language = -1; }},
    {"Brightness", -1, [](HWinfoRecord& r) { r.Brightness = 0; }},
    {"UsbMode", -1, [](HWinfoRecord& r) { r.UsbMode = 2; }},
    {"WorkMode", 0, [](HWinfoRecord& r) { r.Ch[0].WorkMode = 16; }},
    {"AmpUnit", 1, [](HWinfoRecord& r) { r.Ch[1].AmpUnit = 7; }},
    {"Load", 0, [](HWinfoRecord& r) { r.Ch[0].Load = 0; }},
    {"Load", 1, [](HWinfoRecord& r) { r.Ch[1].Load = 5000; }},
    {"Load", 0, [](HWinfoRecord& r) { r.Ch[0].Load = 1001; }},
    {"Frequency", 0, [](HWinfoRecord& r) { r.Ch[0].Frequency = kNaN; }},
    {"HarmAmp", 1, [](HWinfoRecord& r) { r.Ch[1].HarmAmp[14] = -HUGE_VAL; }},
    {"HarmOrder", 0, [](HWinfoRecord& r) { r.Ch[0].HarmOrder = 1000; }},
    {"HarmOrder", 1, [](HWinfoRecord& r) { r.Ch[1].HarmOrder = INT_MIN; }},
    {"HarmUserMask", 0, [](HWinfoRecord& r) { r.Ch[0].HarmUserMask = INT_MIN; }},
    {"ArbFile", 1, [](HWinfoRecord& r) { std::memset(r.Ch[1].ArbFile, 'a', sizeof r.Ch[1].ArbFile); }},
    {"Source", 0, [](HWinfoRecord& r) { r.Ch[0].Source = 3; }},
    {"TrigOut", 1, [](HWinfoRecord& r) { r.Ch[1].TrigOut = 3; }},
    {"BurstCycles", 0, [](HWinfoRecord& r) { r.Ch[0].BurstCycles = 50001; }},
    {"PnCode", 1, [](HWinfoRecord& r) { r.Ch[1].PnCode = 8; }},
    {"QamMap", 0, [](HWinfoRecord& r) { r.Ch[0].QamMap = 7; }},
};

class HWinfoCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLastSavedImage();
        // The temporary tree starts without this directory, and mkfifo in a later test does not
        // create missing ones.
        QDir().mkpath(root.file("/home/root"));
    }
    TempRoot root;
};

}  // namespace

TEST_F(HWinfoCheckTest, DamagedFieldsAreNamedAndTheImageIsRefusedChangingNothing) {
    for (const Damage& d : kDamaged) {
        HWinfoRecord image = SavedDefaults();
        d.change(image);
        // 7 is neither the -1 of a system field nor a channel index, so a checker that leaves the
        // channel unset is caught.
        int channel = 7;
        const char* bad = HWinfoCheck::FirstBadField(image, &channel);
        ASSERT_NE(bad, nullptr) << d.field;
        EXPECT_STREQ(bad, d.field);
        EXPECT_EQ(channel, d.channel) << d.field;

        // Building the image has already rewritten HWinfo, so the live record is set up only now.
        // Its 77 differs from the image's frequency, so even a load that copied part of the image
        // would show in the memcmp.
        PreSetHWI();
        HWinfo.Ch[0].Frequency = 77.0;
        const HWinfoRecord before = HWinfo;
        EXPECT_FALSE(Load(Sealed(image))) << d.field;
        EXPECT_EQ(std::memcmp(&HWinfo, &before, kHWinfoSize), 0) << d.field;
    }
}

TEST_F(HWinfoCheckTest, DamagedParmDatGivesTheDefaultsAtStart) {
    // Seen: a NaN frequency, top channel 99, unit 7 and order 1000 loaded and saved back.
    HWinfoRecord image = SavedDefaults();
    image.Ch[0].Frequency = kNaN;
    image.TopCh = 99;
    image.Ch[1].AmpUnit = 7;
    image.Ch[0].HarmOrder = 1000;
    image.UsbMode = 1;
    root.write(kParmDatPath, Sealed(image));
    // Both the file and the live record hold 1, so the 0 expected below can come only from the
    // defaults.
    HWinfo.UsbMode = 1;
    InitHWI();
    EXPECT_EQ(HWinfo.TopCh, 0);
    EXPECT_EQ(HWinfo.Ch[0].Frequency, 1000.0);
    EXPECT_EQ(HWinfo.UsbMode, 0) << "the defaults' PC link";
    SaveSysParam(kParmDatPath);
    EXPECT_TRUE(HWinfoCheck::Passes(HWinfo)) << "what is saved back is sound";
}

TEST_F(HWinfoCheckTest, DamagedSetFileChangesNothing) {
    HWinfoRecord image = SavedDefaults();
    image.Ch[1].WorkMode = -5;
    root.write("/media/sda1/a.set", Sealed(image));
    PreSetHWI();
    // Marks the live record, so that a load falling back to defaults would be noticed as well as
    // one that takes the file.
    HWinfo.Ch[1].Frequency = 55.0;
    const HWinfoRecord before = HWinfo;
    EXPECT_FALSE(LoadSysParam("/media/sda1/a.set"));
    EXPECT_EQ(std::memcmp(&HWinfo, &before, kHWinfoSize), 0);
}

TEST_F(HWinfoCheckTest, EveryValueTheInstrumentCanHoldPasses) {
    // Each entry puts several fields on their limits at once. A frequency of -1e300 and an offset
    // of 4.9e-324, the smallest positive double, pass because those fields need only be finite.
    // Source depends on the channel's list, which need not be continuous: 6 passes here, while 5
    // is refused further down.
    const std::function<void(HWinfoRecord&)> edges[] = {
        [](HWinfoRecord& r) { r.TopCh = 3; r.TopAnalogCh = 1; r.ChOnBits = 15; },
        [](HWinfoRecord& r) { r.Ch[1].WorkMode = 15; r.Ch[0].ModType = 11; r.Ch[0].BaseWave = 8; },
        [](HWinfoRecord& r) { r.Ch[0].Load = 1; r.Ch[1].Load = 1000; },
        [](HWinfoRecord& r) { r.Ch[0].Source = 6; r.Ch[1].Source = 2; r.Ch[0].TrigOut = 1; r.Ch[1].TrigOut = 2; },
        [](HWinfoRecord& r) { r.Ch[0].HarmOrder = 1; r.Ch[0].HarmUserMask = 0x7FFF; r.Ch[1].HarmEditOrder = 16; },
        [](HWinfoRecord& r) { r.Ch[0].PnCode = 7; r.Ch[1].QamMap = 6; r.Ch[0].BurstCycles = 50000; },
        [](HWinfoRecord& r) { r.UartClock = 1843200; r.UartBaud = 11; r.I2cAddress = 1023; r.SpiClock = 40000000; },
        [](HWinfoRecord& r) { r.DArbClock = 1000; r.I2cClock = 10000; r.Brightness = 1; r.ScreenSaver = 4; },
        [](HWinfoRecord& r) { r.Ch[0].Frequency = -1e300; r.Ch[1].Offset = 4.9e-324; },
        [](HWinfoRecord& r) { r.CounterLevel = -2.5; r.CounterSensitivity = 0; r.UartInterval = 0.001; r.UartClock = 10; },
        [](HWinfoRecord& r) {
            SetText(r.LanIp, sizeof r.LanIp, "255.255.255.255");
            SetText(r.LanMask, sizeof r.LanMask, "0.0.0.0");
            SetText(r.LanGateway, sizeof r.LanGateway, "192.168.1.1");
            SetText(r.LanMac, sizeof r.LanMac, "0a:1B:2c:3D:4e:5F");
        },
        [](HWinfoRecord& r) { SetText(r.Ch[0].ArbFile, sizeof r.Ch[0].ArbFile, "/home/ArbWaveLib/Common/AbsSine.bsv"); },
    };
    for (const auto& edge : edges) {
        // Starts from fresh defaults each time, so a failure points to one entry and not to a mix.
        HWinfoRecord image = SavedDefaults();
        edge(image);
        const char* bad = HWinfoCheck::FirstBadField(image);
        EXPECT_EQ(bad, nullptr) << bad;
        EXPECT_TRUE(Load(Sealed(image)));
    }
}

TEST_F(HWinfoCheckTest, TheInstrumentsOwnSaveLoadsBack) {
    PreSetHWI();
    HWinfo.Ch[0].Frequency = 12345.0;
    SaveSysParam(kParmDatPath);
    // Copied after the save, so anything the save itself puts into the record is part of the
    // comparison.
    const HWinfoRecord saved = HWinfo;
    // Wipes the 12345 from the live record. Without this the comparison would hold even if the
    // load did nothing.
    PreSetHWI();
    ASSERT_TRUE(LoadSysParam(kParmDatPath));
    EXPECT_EQ(std::memcmp(&HWinfo, &saved, kHWinfoSize), 0);
}

// The whole text has to match, so a trailing space, dot or newline is refused. Empty counts as
// valid for both kinds. An address part may have leading zeros up to three digits: "001" passes,
// "0004" does not. The last row has the 17 characters of a MAC, but its first group has one digit
// and its last has three.
TEST(HWinfoCheck, LanTexts) {
    struct Case {
        const char* text;
        bool address, mac;
    } cases[] = {
        {"", true, true},
        {"1.2.3.4", true, false},
        {"001.002.003.004", true, false},
        {"255.255.255.255", true, false},
        {"256.1.1.1", false, false},
        {"1.2.3", false, false},
        {"1.2.3.4.", false, false},
        {"1..3.4", false, false},
        {"1.2.3.4 ", false, false},
        {" 1.2.3.4", false, false},
        {"1.2.3.0004", false, false},
        {"-1.2.3.4", false, false},
        {"1.2.3.4\n", false, false},
        {"00:11:22:aa:BB:cc", false, true},
        {"00:11:22:aa:BB", false, false},
        {"00:11:22:aa:BB:cc:", false, false},
        {"00-11-22-aa-BB-cc", false, false},
        {"0:11:22:aa:BB:cc0", false, false},
    };
    for (const Case& c : cases) {
        char field[24] = {};
        std::strcpy(field, c.text);
        // 16 is exactly enough for the longest address, 15 characters and the NUL.
        EXPECT_EQ(HWinfoCheck::IsAddressField(field, 16), c.address) << '"' << c.text << '"';
        EXPECT_EQ(HWinfoCheck::IsMacField(field, sizeof field), c.mac) << '"' << c.text << '"';
    }
    char full[16];
    std::memset(full, '1', sizeof full);
    EXPECT_FALSE(HWinfoCheck::IsAddressField(full, sizeof full)) << "no NUL inside the field";
    char tail[16] = "1.2.3.4";
    tail[10] = 'x';  // after the NUL: not part of the text
    EXPECT_TRUE(HWinfoCheck::IsAddressField(tail, sizeof tail));
}

TEST_F(HWinfoCheckTest, AFifoAtParmDatDoesNotHangTheStart) {
    const std::string fifo = root.file(kParmDatPath).toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer comes, so the start runs on a second thread
    // and the test can give up after ten seconds. The non-blocking open below then acts as the
    // writer that frees it; with no reader present that open fails at once instead of hanging too.
    auto start = std::async(std::launch::async, [] { InitHWI(); });
    if (start.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go, so the test can end.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // The thread has to end before the test returns, because the future's destructor would
        // wait for it anyway.
        start.wait();
        if (writer >= 0) ::close(writer);
        FAIL() << "start-up hung on the FIFO";
    }
    EXPECT_EQ(HWinfo.Brightness, 100) << "the defaults";
}

// A writer asks the field's own rule before it stores one value.
TEST(HWinfoCheck, OneFieldTakesWhatItsRuleTakes) {
    // A rule is found by the field's offset, counted from the start of the channel block or of the
    // whole record as the second column says. The value's type must fit the field, and the offset
    // must be where a field begins, so Invert + 1 is refused even with the harmless value 0. Where
    // no rule exists any value is taken, as for 12345.
    const struct {
        const char* name;
        bool channel;
        size_t offset;
        int32_t value;
        bool takes;
    } ints[] = {
        {"I2C address 1023", false, offsetof(HWinfoRecord, I2cAddress), 1023, true},
        {"I2C address 1024", false, offsetof(HWinfoRecord, I2cAddress), 1024, false},
        {"I2C address -1", false, offsetof(HWinfoRecord, I2cAddress), -1, false},
        {"SPI clock 5", false, offsetof(HWinfoRecord, SpiClock), 5, false},
        {"SPI clock at its bottom", false, offsetof(HWinfoRecord, SpiClock), HWinfoCheck::kSpiClock.lo, true},
        {"I2C clock 0", false, offsetof(HWinfoRecord, I2cClock), 0, false},
        {"inversion 5", true, offsetof(HWinfoParam, Invert), 5, false},
        {"inversion 1", true, offsetof(HWinfoParam, Invert), 1, true},
        {"a source from the list", true, offsetof(HWinfoParam, Source), 6, true},
        {"a source off the list", true, offsetof(HWinfoParam, Source), 5, false},
        {"an int into a double field", true, offsetof(HWinfoParam, Frequency), 5, false},
        {"an int inside a field", true, offsetof(HWinfoParam, Invert) + 1, 0, false},
        {"a field without a rule", false, offsetof(HWinfoRecord, Reserved1884), 12345, true},
    };
    for (const auto& c : ints) {
        const bool got = c.channel ? HWinfoCheck::ChannelFieldTakes(c.offset, c.value)
                                   : HWinfoCheck::SystemFieldTakes(c.offset, c.value);
        EXPECT_EQ(got, c.takes) << c.name;
    }
    const size_t amp = offsetof(HWinfoParam, HarmAmp);
    // The elements are 8-byte doubles, so 8 * 14 is the start of HarmAmp[14], while 4 lies in the
    // middle of the first element.
    EXPECT_TRUE(HWinfoCheck::ChannelFieldTakes(amp + 8 * 14, 1.5)) << "an element of an array";
    EXPECT_FALSE(HWinfoCheck::ChannelFieldTakes(amp + 4, 1.5)) << "not at an element's start";
    EXPECT_FALSE(HWinfoCheck::ChannelFieldTakes(amp, kNaN));
    EXPECT_FALSE(HWinfoCheck::SystemFieldTakes(offsetof(HWinfoRecord, I2cInterval), INFINITY));
    EXPECT_FALSE(HWinfoCheck::ChannelFieldTakes(offsetof(HWinfoParam, Invert), 1.0)) << "a double into an int field";
}

namespace {

// Matches by offset and not by name. The section has to pick the list first, because channel
// offsets count from the start of a channel block and may equal those of system fields. A null
// result means that the field has no rule.
const HWinfoCheck::FieldRule* RuleAt(const TableField& f) {
    const bool channel = f.section == "ch";
    for (const HWinfoCheck::FieldRule& r : channel ? HWinfoCheck::ChannelRules() : HWinfoCheck::SystemRules())
        if (r.offset == f.offset) return &r;
    return nullptr;
}

// The type of the argument selects the overload, so an integer field must be asked with an
// int32_t. The cast needs a v within that type's range.
bool Takes(const TableField& f, double v) {
    const size_t at = size_t(f.offset);
    if (f.section == "ch")
        return f.isDouble ? HWinfoCheck::ChannelFieldTakes(at, v) : HWinfoCheck::ChannelFieldTakes(at, int32_t(v));
    return f.isDouble ? HWinfoCheck::SystemFieldTakes(at, v) : HWinfoCheck::SystemFieldTakes(at, int32_t(v));
}

// The values the table's rule of an integer field allows: lo..hi (a list's
// positions, a mask's values, a range), or none for a field without one.
bool IntBounds(const TableField& f, int32_t* lo, int32_t* hi) {
    // A list of four entries gives 0..3, and a mask of 15 bits gives 0..32767. The shift needs a
    // width below 31. When the result is false, lo and hi are left untouched.
    if (f.rule == "range") *lo = int32_t(f.args.at(0)), *hi = int32_t(f.args.at(1));
    else if (f.rule == "list") *lo = 0, *hi = int32_t(f.args.size()) - 1;
    else if (f.rule == "bits") *lo = 0, *hi = (int32_t(1) << int(f.args.at(0))) - 1;
    else return false;
    return true;
}

}  // namespace

TEST(HWinfoCheck, RulesAreTheRangesAndListsOfTheRecordsFieldTable) {
    const std::vector<TableField> table = ReadFieldTable();
    // A fixed count, so that rows lost in reading the table cannot pass unnoticed as fields that
    // were never compared.
    ASSERT_EQ(table.size(), 118u) << "every field of the table";
    int covered = 0;
    for (const TableField& f : table) {
        SCOPED_TRACE(f.line);
        ASSERT_GT(f.size, 0);
        const HWinfoCheck::FieldRule* r = RuleAt(f);
        if (r) {
            // Counted so that the end of the test can also find rules that no row of the table
            // leads to.
            ++covered;
            EXPECT_EQ(r->size, f.size) << r->name;
        }
        // Reserved doubles are not skipped here: they go on to the finite-number checks below.
        if (f.rule == "check" || f.rule == "magic" || f.rule == "kept" || (f.rule == "reserved" && !f.isDouble)) {
            EXPECT_EQ(r, nullptr) << "no rule on " << f.rule << " bytes";
            continue;
        }
        int32_t lo = 0, hi = 0;
        // The order matters: IntBounds is reached only for integer fields that are not texts, and
        // only it fills lo and hi.
        const bool bounded = f.isDouble || f.rule == "text" || IntBounds(f, &lo, &hi);
        if (!r && !bounded) continue;  // an integer without a range takes what its type holds
        ASSERT_NE(r, nullptr) << "the checker has a rule for the field";
        if (f.rule == "text") {
            EXPECT_TRUE(r->kind == HWinfoCheck::kText || r->kind == HWinfoCheck::kAddress ||
                        r->kind == HWinfoCheck::kMac);
            continue;
        }
        EXPECT_TRUE(Takes(f, f.deflt)) << "the default " << f.deflt;
        if (f.isDouble) {
            ASSERT_EQ(r->kind, HWinfoCheck::kReal);
            // Without a range in the table the limits are those of the type, which means any
            // finite number.
            const double lo = f.rule == "range" ? f.args.at(0) : -DBL_MAX;
            const double hi = f.rule == "range" ? f.args.at(1) : DBL_MAX;
            EXPECT_EQ(r->lo, lo);
            EXPECT_EQ(r->hi, hi);
            // For a field without a range lo + hi is 0, so the midpoint does not overflow.
            for (double v : {lo, hi, (lo + hi) / 2}) EXPECT_TRUE(Takes(f, v)) << v;
            // nextafter gives the closest double outside each limit, and from DBL_MAX upwards that
            // is infinity itself.
            for (double v : {std::nextafter(lo, -INFINITY), std::nextafter(hi, INFINITY), kNaN, double(INFINITY),
                             double(-INFINITY)})
                EXPECT_FALSE(Takes(f, v)) << v;
            continue;
        }
        // Such a field can still have a rule, and then its size and its default have been checked
        // by this point.
        if (!bounded) continue;  // an integer without a range keeps what its users accept
        ASSERT_EQ(r->kind, HWinfoCheck::kRange) << r->name;
        EXPECT_EQ(r->lo, lo) << r->name;
        EXPECT_EQ(r->hi, hi) << r->name;
        // A default outside the range (a field not set yet) is taken as well.
        const bool unset = f.deflt < lo || f.deflt > hi;
        EXPECT_EQ(r->unsetToo, unset) << r->name;
        // Halves the distance instead of the sum, since lo + hi could overflow for limits near the
        // top of the type.
        for (int32_t v : {lo, hi, lo + (hi - lo) / 2}) EXPECT_TRUE(Takes(f, v)) << v;
        // All four must be refused, except one that is the unset default. With a range of 0..3 and
        // a default of -1, for example, lo - 1 is taken and the others are not. The steps outside
        // need a lo above INT32_MIN and a hi below INT32_MAX.
        for (int32_t v : {lo - 1, hi + 1, INT32_MIN, INT32_MAX})
            EXPECT_EQ(Takes(f, v), unset && v == int32_t(f.deflt)) << v;
    }
    // The loop goes from fields to rules, so a rule at an offset the table lacks would escape it.
    // Comparing the counts closes that gap.
    size_t rules = HWinfoCheck::ChannelRules().count + HWinfoCheck::SystemRules().count;
    EXPECT_EQ(size_t(covered), rules) << "every rule is on a field of the table";
}

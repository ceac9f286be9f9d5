// Every set row against the settings record's own field checks: a value at
// or past a bound is refused and changes nothing, or it is stored so that
// the saved record loads again and gives the value back.
#include "core/record/HWinfo.h"
#include "core/record/HWinfoCheck.h"
#include "core/record/HWinfoStore.h"
#include "remote/tests/scpi/ScpiWorkerFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class ScpiRecordChecksTest : public ScpiWorkerFixture {
protected:
    void SetUp() override {
        PreSetHWI();
        ScpiWorkerFixture::SetUp();
    }
};

// Rows that arm an upload (the next message is data), change the serial
// number file, only act through keys and locks, or store nothing but send a
// parameter code after a pause (the codes have their own such test) are
// left to their own tests.
bool Skipped(const std::string& pattern) {
    if (pattern == "CHANnel#:OUTPut") return true;
    for (const char* p : {"SYSTem:CONFigure", "DIGital:DATa", "WARB#:", "FACTORY:", "KEY:", "*RST", "SYSTem:LOCK"})
        if (pattern.rfind(p, 0) == 0) return true;
    return false;
}

// The header as sent: every numeric suffix 1.
std::string Header(const std::string& pattern) {
    std::string h;
    for (char c : pattern) h += c == '#' ? std::string("1") : std::string(1, c);
    return h;
}

TEST_F(ScpiRecordChecksTest, ASetIsRefusedOrStoredSoThatTheRecordLoadsAgain) {
    // At and past the bounds of the record's int and choice fields, the
    // int32 edges, and what the number reader refuses.
    const char* const values[] = {"-2147483649", "-2147483648", "-1e300", "-100000", "-1", "-0.5", "0", "0.5",
                                  "1",           "2",           "3",      "4",       "5",  "6",    "7", "8",
                                  "9",           "12",          "16",     "17",      "99", "101",  "1000",
                                  "1023",        "1024",        "9999",   "10000",   "50001", "99999",
                                  "1000001",     "1843201",     "40000001", "2147483647", "2147483648", "1e300",
                                  "1e999",       "NAN",         "INF",    "NINF",    "ON", "OFF"};
    int rows = 0;
    for (const scpi_command_t* c = scpi_commands; c->pattern; ++c) {
        const std::string pattern = c->pattern;
        if (pattern.back() == '?' || Skipped(pattern)) continue;
        ++rows;
        for (const char* v : values) {
            const std::string message = Header(pattern) + " " + v + "\n";
            PreSetHWI();
            const HWinfoRecord before = HWinfo;
            ScpiClearErrors();
            Send(message);
            if (std::memcmp(&before, &HWinfo, sizeof HWinfo) == 0) continue;  // refused, or nothing to store
            int ch = -1;
            const char* bad = HWinfoCheck::FirstBadField(HWinfo, &ch);
            EXPECT_EQ(bad, nullptr) << message << " stored " << bad << " of channel " << ch;
            // Saved and loaded as the next start loads "Parm.dat".
            unsigned char image[kHWinfoSize];
            TakeSettingsImage(image);
            PreSetHWI();
            EXPECT_TRUE(LoadSysParamData(image, kHWinfoSize, true)) << message;
            EXPECT_EQ(std::memcmp(image, &HWinfo, sizeof HWinfo), 0) << message << ": the value comes back";
        }
    }
    EXPECT_GT(rows, 70);
}

}  // namespace

/*
 * Checks the built-in English texts, first as a raw table and then as loaded into the text slots.
 * The fixture makes a fresh root and builds the language pack in it, which also fills the slots
 * that the tests read. Many checks compare addresses and not characters, because equal texts are
 * meant to share one place in the pool.
 */
#include "Param/texts/CLan.h"
#include "Param/texts/LangTable.h"
#include "Param/texts/TextSlots.h"
#include "testsupport/TempRoot.h"

#include <QDir>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

class English : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory must exist first, as the pack is written below it.
        QDir().mkpath(root.file("/home"));
        CLan().MakeLPKEnglish();
    }
    TempRoot root;
};

const char* Short(int i) { return *CLan::TStr(LAN_INDEX(i)); }

// Takes a pointer to member, so one loop serves name, alias and help. The field leads to a slot
// and the slot to the text, hence two dereferences to reach the first character.
std::set<int> EmptyOf(const char** _MenuTEXT::*field) {
    std::set<int> empty;
    for (int i = 0; i < LanMenuCount; ++i)
        if (**(MenuText(i)->*field) == '\0') empty.insert(i);
    return empty;
}

// Both ends of a span are included: {27, 37} adds 11 indices and {0, 0} adds one.
std::set<int> Range(std::initializer_list<std::pair<int, int>> spans) {
    std::set<int> s;
    for (auto span : spans)
        for (int i = span.first; i <= span.second; ++i) s.insert(i);
    return s;
}

}  // namespace

// Needs no fixture, since it reads the table directly without filling any slot.
TEST(EnglishTableFile, HasExactlyOneWellFormedRowPerSlot) {
    std::vector<QByteArray> texts;
    EXPECT_TRUE(LangTable::Read(LangTable::English.table, texts));
    EXPECT_EQ(texts.size(), size_t(LanMapCount));
}

TEST_F(English, FixedSlotsAndTheQuotedExamples) {
    EXPECT_STREQ(Short(103), "The set Value is out of range.");
    EXPECT_STREQ(*CLan::GetErroStr(RUN_INFO(5)), "The set Value is out of range.");
    EXPECT_STREQ(*CLan::GetErroStr(RUN_INFO(8)), "The file data or parameter errors.");
    EXPECT_STREQ(Short(135), "Message");
    EXPECT_STREQ(*MenuText(30)->name, "Inverse\nTrig");
    EXPECT_STREQ(*MenuText(30)->alias, "Inverse Trig");
    for (int slot : {0, 98}) EXPECT_STREQ(Short(slot), "") << slot;
    EXPECT_STREQ(*MenuText(0)->name, "");
    EXPECT_STREQ(*MenuText(0)->alias, "");
    EXPECT_STREQ(*MenuText(0)->help, "");
    // The empty text is the first pool byte and every empty slot shares it.
    EXPECT_EQ(Short(0), LanMem);
    EXPECT_EQ(Short(98), LanMem);
    EXPECT_EQ(*MenuText(0)->help, LanMem);
}

TEST_F(English, QuirksAreKeptByteForByte) {
    struct Case { const char* got; const char* want; };
    // The misspellings, doubled spaces and trailing spaces are the expected values. Correcting one
    // in the table makes this test fail.
    const Case cases[] = {
        {Short(19), "Return "},
        {Short(42), "Triangel"},
        {Short(97), "Please input "},
        {Short(134), "Mannal"},
        {Short(149), "SUM mode, carrier only allows only allows Sine, Square, Pulse, Ramp, Arb, Harmonic and Noise."},
        {Short(159), "Channel load, please check the device connection!."},
        {Short(162), "Logical  Version: "},
        {*MenuText(2)->name, "Ch2"},
        {*MenuText(16)->help, "Can outputthe white Gaussian noise with full bandwidth and adjustable amplitude."},
        {*MenuText(37)->alias, "Complex\nWavelets"},
        {*MenuText(45)->help, "Setting the time from a counting burst starting time to to next burst starting time. "},
        {*MenuText(49)->alias, "Sensitivity"},
        {*MenuText(59)->name, "56700"},
        {*MenuText(85)->help, "Set up the  Rise time."},
        {*MenuText(89)->alias, "Width"},
        {*MenuText(122)->help, "Set the edge oscillation time of the prosecution modulation"},
        {*MenuText(173)->help, "Switching input character case status ."},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.got, c.want);
}

TEST_F(English, EmptyAliasesAndHelpTextsAreExactlyTheTablesOnes) {
    EXPECT_EQ(EmptyOf(&_MenuTEXT::alias), Range({{0, 11}, {51, 63}, {134, 134}, {138, 140}, {170, 173}}));
    EXPECT_EQ(EmptyOf(&_MenuTEXT::help), Range({{0, 0}, {27, 37}, {51, 63}, {71, 76}, {143, 143}, {170, 170}}));
    EXPECT_EQ(EmptyOf(&_MenuTEXT::name), Range({{0, 0}}));
    for (int i = 1; i < LanShortCount; ++i) {
        // Slot 98 is empty on purpose, as is slot 0, where the loop does not start.
        if (i == 98) continue;
        EXPECT_STRNE(Short(i), "") << i;
    }
}

TEST_F(English, EqualTextsShareStorageAndThePoolStaysSmall) {
    // With plain char pointers EXPECT_EQ compares addresses, so this proves shared storage where
    // EXPECT_STREQ would only prove equal text.
    EXPECT_EQ(*MenuText(12)->name, Short(1));  // "Sine"
    EXPECT_EQ(*MenuText(12)->alias, Short(1));
    EXPECT_EQ(*MenuText(150)->help, *MenuText(144)->help);
    // The pack holds the used pool: even, and a third of the pool at most.
    const QByteArray pack = root.read("/home/Language/English.lpk");
    // Has to come first: a pack of exactly 2896 bytes would leave a pool of 0, which passes both
    // checks below.
    ASSERT_GT(pack.size(), 2896);
    EXPECT_LT(pack.size() - 2896, LanMemSize / 3);
    EXPECT_EQ((pack.size() - 2896) % 2, 0);
}

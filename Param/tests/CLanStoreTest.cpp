/*
 * Tests the language store, where SetLanguage and SetMSTR place texts in the LanMem pool and point
 * slots of LanMemMap at them. Callers hold addresses of slots, not of texts, so after a rebuild
 * they read the new text without fetching anything again. The Store fixture begins with a zeroed
 * pool and with slots on EmptyText, and it catches Qt's messages so that the overflow report can
 * be checked.
 */
#include "Param/texts/CLan.h"

#include <QString>
#include <QtGlobal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Global because qInstallMessageHandler takes a plain function, which can carry no state of its
// own.
std::vector<std::string> gDebugLines;

void CaptureLanLine(QtMsgType, const QMessageLogContext&, const QString& msg) { gDebugLines.push_back(msg.toStdString()); }

// A fresh, empty store, the way every build starts.
class Store : public ::testing::Test {
protected:
    void SetUp() override {
        lan.InitMemHead(LanMem);
        std::memset(LanMem, 0, sizeof LanMem);
        // Needed besides the memset: slots keep their pointers into the pool until they are set
        // back to EmptyText.
        CLan::ClearLanMap(LanMemMap, LanMapCount);
        gDebugLines.clear();
        previous = qInstallMessageHandler(CaptureLanLine);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    CLan lan;
    QtMessageHandler previous = nullptr;
};

// TStr gives the slot's address; the dereference reads the text it points to now.
const char* Short(int i) { return *CLan::TStr(LAN_INDEX(i)); }

}  // namespace

TEST_F(Store, ErrorPromptsMapToTheirSlotsAndNonErrorsToTheEmptyText) {
    EXPECT_EQ(CLan::GetErroStr(RUN_INFO(0)), &LanMemMap[0]);
    EXPECT_EQ(CLan::GetErroStr(RUN_INFO(-1)), &LanMemMap[0]);
    // Code 1 maps to slot 99 and code 8 to slot 106, one slot per code. Addresses are compared
    // because the texts are all empty here and would look alike.
    EXPECT_EQ(CLan::GetErroStr(RUN_INFO(1)), &LanMemMap[99]);
    EXPECT_EQ(CLan::GetErroStr(RUN_OUT_OF_RANGE), &LanMemMap[103]);
    EXPECT_EQ(CLan::GetErroStr(RUN_INFO(8)), &LanMemMap[106]);
    // No prompt exists above 8: such a code shows nothing.
    EXPECT_EQ(CLan::GetErroStr(RUN_INFO(9)), &LanMemMap[0]);
    EXPECT_EQ(CLan::GetErroStr(RUN_INFO(600)), &LanMemMap[0]);
}

TEST_F(Store, EverySlotReadsEmptyAfterClearingAndNoneIsNull) {
    // Gives two slots texts of their own, so that clearing has something to undo.
    lan.SetLanguage(0, "");
    lan.SetLanguage(7, "PM");
    CLan::ClearLanMap(LanMemMap, LanMapCount);
    for (int i = 0; i < LanMapCount; ++i) {
        ASSERT_NE(LanMemMap[i], nullptr) << i;
        EXPECT_STREQ(LanMemMap[i], "") << i;
        EXPECT_EQ(LanMemMap[i], CLan::EmptyText) << i;
    }
}

TEST_F(Store, MenuTextRecordsAddressTheirThreeSlotsAndStayTheSame) {
    const _MenuTEXT* first = CLan::MStr(MSTR_INDEX(30));
    // Record i starts at slot 167 + 3 * i, so record 30 has slots 257, 258 and 259. Record 173
    // ends at 169 + 519 = 688, the last slot.
    EXPECT_EQ(first->name, &LanMemMap[167 + 90]);
    EXPECT_EQ(first->alias, &LanMemMap[168 + 90]);
    EXPECT_EQ(first->help, &LanMemMap[169 + 90]);
    EXPECT_EQ(CLan::MStr(MSTR_INDEX(30)), first);
    EXPECT_EQ(CLan::MStr(MSTR_INDEX(173))->help, &LanMemMap[LanMapCount - 1]);

    // Needs no contents, since only addresses of its slots are compared.
    const char* map[LanMapCount];
    _MenuTEXT own;
    EXPECT_EQ(CLan::MStrForMap(map, &own, MSTR_INDEX(2)), &own);
    EXPECT_EQ(own.name, &map[173]);
    EXPECT_EQ(CLan::TStrForMap(map, LAN_INDEX(5)), &map[5]);
}

TEST_F(Store, HoldersReadTheNewTextAfterARebuild) {
    const _MenuTEXT* sine = CLan::MStr(MSTR_INDEX(12));
    const char** prompt = CLan::TStr(LAN_INDEX(103));
    lan.SetLanguage(0, "");
    lan.SetLanguage(103, "out of range");
    lan.SetMSTR(12, "Sine", "Sine", "help");
    EXPECT_STREQ(*prompt, "out of range");
    EXPECT_STREQ(*sine->alias, "Sine");

    // The rebuild repeats SetUp's steps. The pointers prompt and sine are not fetched again and
    // must lead to the new texts through their slots.
    lan.InitMemHead(LanMem);
    std::memset(LanMem, 0, sizeof LanMem);
    CLan::ClearLanMap(LanMemMap, LanMapCount);
    lan.SetLanguage(0, "");
    lan.SetLanguage(103, "hors limites");
    lan.SetMSTR(12, "Sinus", "", "aide");
    EXPECT_STREQ(*prompt, "hors limites");
    EXPECT_STREQ(*sine->name, "Sinus");
    EXPECT_STREQ(*sine->alias, "");
}

TEST_F(Store, EqualTextsShareOneCopyCountedOnce) {
    lan.SetLanguage(0, "");
    lan.SetLanguage(1, "Sine");
    lan.SetLanguage(2, "Sine");
    lan.SetMSTR(12, "Sine", "Sine", "");
    EXPECT_EQ(Short(1), Short(2));
    EXPECT_EQ(*CLan::MStr(MSTR_INDEX(12))->name, Short(1));
    EXPECT_EQ(*CLan::MStr(MSTR_INDEX(12))->help, Short(0));
    EXPECT_EQ(Short(0), LanMem);
    // The empty text takes 1 byte and Sine takes 5; the repeated texts add none.
    EXPECT_EQ(lan.MemValidSize(), 6);  // "" and "Sine" with terminators
}

TEST_F(Store, OnlyLowerSlotsAreSearchedForAnEqualText) {
    lan.SetLanguage(10, "AC");
    lan.SetLanguage(5, "AC");  // slot 10 is above 5: a second copy
    EXPECT_NE(Short(5), Short(10));
    EXPECT_STREQ(Short(5), "AC");
    // An unset lower slot (the empty text) matches only an empty text.
    lan.SetLanguage(20, "");
    EXPECT_EQ(Short(20), CLan::EmptyText);
}

TEST_F(Store, UsedSizeIsRoundedUpToEven) {
    struct Case { const char* text; int used; };
    const Case cases[] = {{"abcdefghijkl", 14}, {"abcdefghijklm", 14}, {"", 2}, {"a", 2}};
    for (const Case& c : cases) {
        // Each text needs an empty pool, or the sizes would add up. 12 characters and a terminator
        // make 13, rounded up to 14; 13 characters make 14 already.
        SetUp();
        lan.SetLanguage(0, c.text);
        EXPECT_EQ(lan.MemValidSize(), c.used) << c.text;
        TearDown();
    }
    // A position below the head gives 0, not a negative size.
    CLan backwards;
    backwards.memHead = LanMem + 4;
    backwards.memPos = LanMem;
    EXPECT_EQ(backwards.MemValidSize(), 0);
}

TEST_F(Store, ATextThatDoesNotFitIsDroppedOnceAndShorterOnesStillFit) {
    lan.SetLanguage(0, "");
    // Leaves fewer than 20 bytes, too few for 30 characters but enough for "short", which takes 6
    // with its terminator.
    const std::string filler(LanMemSize - 20, 'x');
    lan.SetLanguage(1, filler.c_str());  // pool now at LanMemSize - 19
    ASSERT_TRUE(gDebugLines.empty());

    const std::string tooLong(30, 'y');
    lan.SetLanguage(2, tooLong.c_str());
    EXPECT_EQ(Short(2), CLan::EmptyText);
    ASSERT_EQ(gDebugLines.size(), 1u);
    EXPECT_EQ(gDebugLines[0], "\n\n\n\n!!!!!!!!!!LanMem memory overflow!!!!!!!!!!!\n\n\n\n");

    // Fits only because the refused text left memPos where it was.
    lan.SetLanguage(3, "short");
    EXPECT_STREQ(Short(3), "short");
    EXPECT_EQ(gDebugLines.size(), 1u);

    // The last byte of the pool stays a terminator: end strictly below the pool's end.
    const std::string exact(LanMemSize - (lan.memPos - LanMem) - 1, 'z');
    // With its terminator this text would end exactly at LanMemSize and is refused. One character
    // fewer ends at LanMemSize - 1 and is taken.
    lan.SetLanguage(4, exact.c_str());
    EXPECT_EQ(Short(4), CLan::EmptyText);
    EXPECT_EQ(gDebugLines.size(), 2u);
    const std::string fits(exact.size() - 1, 'z');
    lan.SetLanguage(5, fits.c_str());
    EXPECT_EQ(std::string(Short(5)), fits);
    EXPECT_EQ(LanMem[LanMemSize - 1], '\0');
}

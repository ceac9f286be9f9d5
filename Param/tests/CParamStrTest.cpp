// Choice item: index stored, value given, toggle or pop-up list, language.
#include "ItemFixture.h"
#include "Param/items/CParamStr.h"

namespace {

// The arguments of one opening of the list, kept so that a test can check them after the key
// press.
struct Opened {
    int start, row, count;
};

// What the stand-in pop-up list saw, and the index it ends on (-1: the start).
std::vector<Opened> opened;
int pick = -1;

// Stands in for the real list: it records the call and returns at once, so no test has to wait for
// a user. As a plain function it can reach the tests only through the two globals above.
int FakeList(QWidget*, int start, int row, QVector<CMyStr*>& items) {
    opened.push_back({start, row, int(items.size())});
    return pick < 0 ? start : pick;
}

class Choice : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        opened.clear();
        pick = -1;
        previous = CParamStr::PopListOpener;
        CParamStr::PopListOpener = &FakeList;
    }
    void TearDown() override {
        CParamStr::PopListOpener = previous;
        ItemTest::TearDown();
    }
    CParamStr::PopListOpenerFn previous = nullptr;
};

TEST_F(Choice, FskSourceStoresTheIndexAndGivesTheValue) {
    int source = 0;
    CParamStr fsk(CH1, Text(10, "Source"), source, 2, StrMM(Short(20, "Internal"), 1),
                  StrMM(Short(21, "External"), 6));
    EXPECT_EQ(fsk.GetMenuType(), MenuTypes(MT_TOGGLE));
    struct Step {
        KBD_KEY key;
        int index, value;
    };
    // The setting holds the index, 0 or 1, while IntValue and GetValue give the number attached to
    // that entry, 1 or 6. F1 and F3 both switch to the other entry, and OK changes nothing.
    const Step steps[] = {{KEY_F1, 1, 6}, {KEY_F1, 0, 1}, {KEY_OK, 0, 1}, {KEY_F3, 1, 6}};
    EXPECT_EQ(fsk.IntValue(), 1);
    for (const Step& s : steps) {
        EXPECT_EQ(fsk.Onkey(s.key, 1), RUN_OK);
        EXPECT_EQ(source, s.index);
        EXPECT_EQ(fsk.IntValue(), s.value);
        int v = -1;
        EXPECT_EQ(fsk.GetValue(v), RUN_OK);
        EXPECT_EQ(v, s.value);
    }
    // With two entries the item toggles in place, so the list must never have been opened.
    EXPECT_TRUE(opened.empty());
}

TEST_F(Choice, OtherKeysGoOn) {
    int sel = 0;
    CParamStr c(CH1, Text(10, "Sync"), sel, 2, Short(20, "Off"), Short(21, "On"));
    // Unlike the number items, a choice does not swallow digits or KEY_NONE; it leaves them to the
    // caller.
    for (KBD_KEY key : {KEY_0, KEY_LEFT, KEY_RIGHT, KEY_KNOB_UP, KEY_KNOB_DOWN, KEY_NONE, KBD_KEY(-1)})
        EXPECT_EQ(c.Onkey(key, 1), RUN_NOT_HANDLED) << key;
    EXPECT_EQ(sel, 0);
}

TEST_F(Choice, OneEntryStaysOnIt) {
    int sel = 0;
    CParamStr c(CH1, Text(10, "Mode"), sel, 1, Short(20, "Only"));
    // The next entry after the only one is that same entry, so the key is handled and index 0
    // stays.
    EXPECT_EQ(c.Onkey(KEY_F1, 1), RUN_OK);
    EXPECT_EQ(sel, 0);
}

TEST_F(Choice, ThreeOrMoreOpenThePopUpListAtTheSoftKeyRow) {
    int sel = 1;
    CParamStr c(CH1, Text(10, "Type"), sel, 4, Short(20, "A"), Short(21, "B"), Short(22, "C"), Short(23, "D"));
    EXPECT_EQ(c.GetMenuType(), MenuTypes(MT_POPLIST));
    EXPECT_EQ(c.IntValue(), 1);  // values of a text list are the indexes
    // The second number is the row, and the list is expected to open at it; the start entry is the
    // choice stored before the key press.
    c.SetID(8, 2);
    pick = 3;
    EXPECT_EQ(c.Onkey(KEY_F3, 1), RUN_OK);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].start, 1);
    EXPECT_EQ(opened[0].row, 2);
    EXPECT_EQ(opened[0].count, 4);
    EXPECT_EQ(sel, 3);
    EXPECT_EQ(CParam::ActiveParam, &c);
    pick = -1;  // closed without a choice
    EXPECT_EQ(c.Onkey(KEY_OK, 1), RUN_OK);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(sel, 3);
}

TEST_F(Choice, AListEndingOutsideTheEntriesChangesNothing) {
    int sel = 2;
    CParamStr c(CH1, Text(10, "Type"), sel, 3, Short(20, "A"), Short(21, "B"), Short(22, "C"));
    // The valid indexes are 0 to 2. The list's answer goes through the checked at(int), which logs
    // 9 and leaves the setting alone.
    pick = 9;
    c.Onkey(KEY_F1, 1);
    EXPECT_EQ(sel, 2);
    EXPECT_TRUE(Logged("Param/CParamStr: virtual void CParamStr::at(int): Assertion `NotErr' failed."));
}

TEST_F(Choice, WithoutAListTheChoiceStays) {
    CParamStr::PopListOpener = nullptr;
    int sel = 2;
    CParamStr c(CH1, Text(10, "Type"), sel, 3, Short(20, "A"), Short(21, "B"), Short(22, "C"));
    // With no opener installed the key still counts as handled, but there is nothing to choose
    // from.
    EXPECT_EQ(c.Onkey(KEY_F1, 1), RUN_OK);
    EXPECT_EQ(sel, 2);
}

TEST_F(Choice, StoredIndexOutsideTheListFallsBackToTheFirst) {
    // 4 is the first index past the four entries, 7 lies further out and -1 below. Reading the
    // choice writes 0 back to the setting, so later readers get a valid index.
    for (int stored : {7, 4, -1}) {
        int sel = stored;
        CParamStr c(CH1, Text(10, "Type"), sel, 4, StrMM(Short(20, "A"), 10), StrMM(Short(21, "B"), 20),
                    StrMM(Short(22, "C"), 30), StrMM(Short(23, "D"), 40));
        EXPECT_EQ(c.at(), 0) << stored;
        EXPECT_EQ(sel, 0);
        EXPECT_EQ(c.IntValue(), 10);
    }
}

TEST_F(Choice, SetValueTakesAnIndex) {
    int sel = 0;
    CParamStr c(CH1, Text(10, "Src"), sel, 2, StrMM(Short(20, "Internal"), 1), StrMM(Short(21, "External"), 6));
    EXPECT_EQ(c.SetValue(1), RUN_OK);
    EXPECT_EQ(sel, 1);
    EXPECT_EQ(c.IntValue(), 6);
    // 6 is the number attached to the second entry, not its position, so the choice stays at 1.
    // The return code is RUN_OK all the same, and the refusal shows only in the log.
    EXPECT_EQ(c.SetValue(6), RUN_OK);  // a value is no index
    EXPECT_EQ(sel, 1);
    EXPECT_TRUE(Logged("Param/CParamStr: virtual void CParamStr::at(int): Assertion `NotErr' failed."));
}

TEST_F(Choice, AnEmptyListIsReportedAndNeverRead) {
    int sel = 3;
    CParamStr c(CH1, Text(10, "Empty"), sel);
    EXPECT_EQ(c.GetMenuType(), MenuTypes(MT_TOGGLE));
    EXPECT_EQ(c.IntValue(), 0);
    EXPECT_TRUE(c.GetParamStr().isEmpty());
    EXPECT_EQ(c.Onkey(KEY_F1, 1), RUN_OK);
    EXPECT_EQ(c.Onkey(KEY_OK, 1), RUN_OK);
    // With no entry to fall back on, the stored 3 is left as it is, unlike in a filled list, where
    // a bad index is set to 0.
    EXPECT_EQ(sel, 3);
    EXPECT_TRUE(Logged("Param/CParamStr: virtual int CParamStr::at(): Assertion `Item.size() > 0' failed."));
}

TEST_F(Choice, ACountThatDisagreesWithTheEntriesIsReported) {
    int sel = 0;
    // Three entries are announced but two are passed. Size follows the entries really held, and
    // the mismatch is logged.
    CParamStr c(CH1, Text(10, "Type"), sel, 3, Short(20, "A"), Short(21, "B"));
    EXPECT_EQ(c.Size(), 2);
    ASSERT_FALSE(Lines().empty());
    EXPECT_NE(Lines().back().find("Assertion `count == entries' failed."), std::string::npos);
}

TEST_F(Choice, TextsFollowALanguageSwitch) {
    int sel = 1;
    CParamStr c(CH1, Text(10, "Source", "FSK Source"), sel, 2, StrMM(Short(20, "Internal"), 1),
                StrMM(Short(21, "External"), 6));
    EXPECT_EQ(c.GetParamStr(), "External");
    // The item must look its texts up on each call instead of keeping copies: overwriting the slot
    // of the second entry and that of the alias shows at once, without rebuilding the item.
    LanMemMap[21] = "Extern";
    LanMemMap[LanShortCount + 31] = "Quelle";
    EXPECT_EQ(c.GetParamStr(), "Extern");
    EXPECT_STREQ(c.GetAlias(), "Quelle");
}

}  // namespace

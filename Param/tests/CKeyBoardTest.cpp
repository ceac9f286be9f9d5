#include "Param/dialogs/CKeyBoard.h"
#include "Param/menu/CDirectory.h"
#include "Param/dialogs/CPopList.h"
#include "Param/dialogs/KeyBoard.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/tests/DialogFixture.h"

namespace {

class KeyBoardTest : public DialogTest {
protected:
    // Runs a keyboard with a key script through the active menu and gives
    // the text back; bytes and count when a buffer is given.
    QString Type(int type, int maxCount, int maxValue, int mode, std::vector<int> keys,
                 unsigned char* buffer = nullptr, int size = 0, int* count = nullptr,
                 std::function<void(CKeyBoard&)> look = nullptr) {
        CDirectory before(CH_Num(4), Text(1, "Storage"), MT_DIR, nullptr);
        MenuRegistry::SetActiveMenu(&before);
        QString text;
        {
            CKeyBoard kb(ui_.get(), CH_Num(4), "File name:");
            QString start;
            kb.SetDataInfo(start, type, maxCount, maxValue, mode);
            EXPECT_NE(MenuRegistry::ActiveMenu(), &before);
            std::vector<Step> steps;
            for (int k : keys) steps.push_back(Key(k));
            if (look) steps.push_back(Look([&] { look(kb); }));
            steps.push_back(Key(KEY_F6));
            Script(steps);
            kb.exec();
            int t = -1;
            kb.GetDataInfo(text, buffer, size, &t, count);
        }
        EXPECT_EQ(MenuRegistry::ActiveMenu(), &before) << "closing gives the menu back";
        return text;
    }
};

}  // namespace

TEST_F(KeyBoardTest, DecimalNumbersSplitByLengthAndValueAndStopAtTheCount) {
    EXPECT_EQ(Type(0, 3, 255, 0, {49, 50, 51, 52, 53, 54, 55, 56}), "123 45 67");
    EXPECT_EQ(Type(0, 3, 255, 0, {49, 50, 51, 52, 53, 54, 55, 1, 49, 1}), "123 45 67 ");
    EXPECT_EQ(Type(0, 0, 255, 0, {1, 49, 1, 1, 50}), "1 2") << "no space first or twice";
}

TEST_F(KeyBoardTest, HexadecimalKeysByKnobAndDigits) {
    // The knob goes backwards from key 0 to key 15, 'F'.
    EXPECT_EQ(Type(1, 0, 255, 1, {64, 62, 62, 49}), "FF 1");
    EXPECT_EQ(Type(1, 0, 15, 1, {64, 62, 49}), "F 1");
    EXPECT_EQ(Type(1, 0, 15, 1, {48, 53}), "05");
}

TEST_F(KeyBoardTest, TextIsBoundedByItsCountAndTheBuffer) {
    std::vector<int> eleven(11, 55);
    EXPECT_EQ(Type(2, 10, 0, 2, eleven).size(), 10);
    unsigned char buffer[4] = {0, 0, 0, 0xA5};
    int count = 0;
    EXPECT_EQ(Type(0, 0, 255, 0, {49, 1, 50, 1, 51, 1, 52, 1, 53}, buffer, 3, &count), "1 2 3 4 5");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 0xA5) << "nothing past the buffer";
}

TEST_F(KeyBoardTest, CapsKeyAndSpecialKeys) {
    // Key 29 (caps) is ten steps back from key 39 = 0; key 10 is 'q'.
    std::vector<int> keys;
    for (int i = 0; i < 10; ++i) keys.push_back(64);
    keys.push_back(62);  // caps off: lower case
    for (int i = 0; i < 19; ++i) keys.push_back(64);
    keys.push_back(62);  // key 10
    keys.push_back(3);   // A/a: caps on again
    keys.push_back(62);
    keys.push_back(58);  // not a keyboard key, still taken by the menu
    EXPECT_EQ(Type(2, 0, 0, 2, keys, nullptr, 0, nullptr, [](CKeyBoard& kb) {
                  EXPECT_EQ(kb.KeyCursor(), 10);
                  EXPECT_EQ(kb.Onkey(KEY_DOT, 1), -1);
              }),
              "qQ");
}

TEST_F(KeyBoardTest, ATypeChangeClearsTheTextAndBringsTheCursorIntoTheNewTable) {
    std::vector<int> keys{55, 56};
    for (int i = 0; i < 9; ++i) keys.push_back(64);  // cursor 30 of the 39 text keys
    keys.push_back(0);                               // Type: the pop-up list opens
    keys.push_back(49);                              // row 1: HexaDEC
    keys.push_back(62);                              // types the key under the cursor
    EXPECT_EQ(Type(2, 0, 255, 3, keys, nullptr, 0, nullptr, [](CKeyBoard& kb) {
                  EXPECT_EQ(kb.GetType(), 1);
                  EXPECT_LT(kb.KeyCursor(), KeyBoard::Size(1));
              }),
              "1");
}

TEST_F(KeyBoardTest, ShowsAtItsPlace) {
    Type(2, 0, 0, 2, {56, 57}, nullptr, 0, nullptr, [this](CKeyBoard& kb) {
        EXPECT_EQ(kb.geometry(), QRect((679 - 356) / 2, (480 - 266) / 2 + 14, 356, 266));
        EXPECT_FALSE(kb.hasFocus());
        Shot("dialog-keyboard.png");
    });
}

TEST_F(KeyBoardTest, KnobWrapsBothWaysOnTheHexKeysAndDoesNothingOnTheDecimalPicture) {
    EXPECT_EQ(Type(1, 0, 255, 1, {64, 63, 62}, nullptr, 0, nullptr,
                   [](CKeyBoard& kb) { EXPECT_EQ(kb.KeyCursor(), 0); }),
              "1");
    EXPECT_EQ(Type(0, 0, 255, 0, {63, 63, 64, 62, 52}, nullptr, 0, nullptr,
                   [](CKeyBoard& kb) { EXPECT_EQ(kb.KeyCursor(), 0); }),
              "4")
        << "type 0 has no selectable keys: the knob push types nothing";
}

TEST_F(KeyBoardTest, TypeKeyWithOneEntryClearsTheText) {
    EXPECT_EQ(Type(0, 0, 255, 0, {49, 50, 0}), "");
    EXPECT_EQ(Type(2, 0, 0, 2, {49, 0, 50}), "2");
}

// The line-feed key is the last of the text table: one knob step back from
// key 0. In a file name it accepts the name, and neither it nor OK accepts an
// empty one; elsewhere it types a line feed.
TEST_F(KeyBoardTest, LineFeedAcceptsAFileNameAndNoKeyAcceptsAnEmptyOne) {
    constexpr int kBack = 64, kPush = 62, kOk = 5, kDigit1 = 49;
    struct Case {
        const char* what;
        bool fileName;
        std::vector<int> keys;  // every key but the last leaves the keyboard open
        QString text;
    };
    const Case cases[] = {
        {"file name: line feed and OK refuse it empty, line feed takes it", true, {kBack, kPush, kOk, kDigit1, kPush}, "1"},
        {"file name: OK takes it", true, {kDigit1, kOk}, "1"},
        {"other text: a line feed is a character", false, {kBack, kPush, kOk}, "\n"},
    };
    for (const Case& c : cases) {
        CDirectory before(CH_Num(4), Text(1, "Storage"), MT_DIR, nullptr);
        MenuRegistry::SetActiveMenu(&before);
        CKeyBoard kb(ui_.get(), CH_Num(4), "FileName");
        QString text;
        kb.SetDataInfo(text, 2, 10, 0, 2);
        if (c.fileName) kb.SetFileName();
        std::vector<Step> steps;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            steps.push_back(Key(c.keys[i]));
            if (i + 1 < c.keys.size())
                steps.push_back(Look([&kb, &c, i] { EXPECT_TRUE(kb.isVisible()) << c.what << ": closed by key " << i; }));
        }
        Script(steps);
        kb.exec();
        kb.GetDataInfo(text, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(text, c.text) << c.what;
    }
}

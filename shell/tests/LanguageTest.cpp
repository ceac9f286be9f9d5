// The language choice over the packs in "/home/Language/": the names it
// offers, how it opens, and the text store reloaded on a change.
#include "Param/texts/CLan.h"
#include "Param/items/CMyStr.h"
#include "core/record/HWinfo.h"
#include "shell/menus/CLanguage.h"
#include "testsupport/TempRoot.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr const char* kFolder = "/home/Language/";

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The packs are written below this folder, so it must exist in the temporary root first.
        QDir().mkpath(root.file("/home"));
        saved_ = HWinfo.Language;
        HWinfo.Language = 0;
        CLan().InitLanguage(true, 0);  // the four packs the program writes at start-up
        // The opener is a static pointer shared by all lists, so the old one is kept for TearDown.
        opener_ = CParamStr::PopListOpener;
        CParamStr::PopListOpener = &LanguageTest::Pick;
        lists = 0;
    }
    void TearDown() override {
        CParamStr::PopListOpener = opener_;
        HWinfo.Language = 0;
        // The loaded texts are global: language 0 is loaded again while the temporary root still
        // exists, and the saved number goes back last.
        CLan().InitLanguage(false, 0);
        HWinfo.Language = saved_;
    }
    // The pop-up list: counted, ends on `pick`.
    static int Pick(QWidget*, int, int, QVector<CMyStr*>& entries) {
        ++lists;
        listed = entries.size();
        return pick;
    }
    std::unique_ptr<CLanguage> Make() {
        return std::make_unique<CLanguage>(CH_SYSTEM, CLan::MStr(MSTR_INDEX(156)), HWinfo.Language);
    }
    static QStringList Names(CLanguage& item) {
        QStringList names;
        for (CMyStr* e : item.Entries()) names << QString::fromUtf8(e->getstr());
        return names;
    }
    void Remove(const QString& pack) { ASSERT_TRUE(QFile::remove(root.file(kFolder + pack))); }
    QStringList Packs() const { return QDir(root.file(kFolder)).entryList(QDir::Files); }
    static QString Message() { return QString::fromUtf8(*CLan::TStr(TXT_MESSAGE)); }

    TempRoot root;
    static int lists, listed, pick;

private:
    int saved_ = 0;
    CParamStr::PopListOpenerFn opener_ = nullptr;
};
int LanguageTest::lists = 0;
int LanguageTest::listed = 0;
int LanguageTest::pick = 0;

TEST_F(LanguageTest, FourPacksAreAPopUpListInNameOrder) {
    auto item = Make();
    EXPECT_EQ(Names(*item), (QStringList{"English", "简体中文", "繁體中文", "한국어"}));
    // The value of an entry is its place in the sorted list, and this is the number that
    // HWinfo.Language stores.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(item->Entries()[i]->getvalue(), i);
    EXPECT_EQ(item->GetMenuType(), MenuTypes(MT_POPLIST));
    ASSERT_EQ(Message(), "Message");

    pick = 2;
    EXPECT_EQ(item->Onkey(KEY_F1, 1), RUN_OK);
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(listed, 4);
    EXPECT_EQ(HWinfo.Language, 2);
    EXPECT_NE(Message(), "Message") << "the texts of the chosen pack";
    pick = 0;
    // With a pop-up list OK opens it just as F1 does, which the second count shows.
    EXPECT_EQ(item->Onkey(KEY_OK, 1), RUN_OK);
    EXPECT_EQ(lists, 2);
    EXPECT_EQ(HWinfo.Language, 0);
    EXPECT_EQ(Message(), "Message");
    EXPECT_EQ(item->Onkey(KEY_KNOB_UP, 1), RUN_NOT_HANDLED);
    EXPECT_EQ(item->Onkey(KBD_KEY(-1), 1), RUN_NOT_HANDLED);
}

// Two languages need no list: a function key switches to the other one. OK is reported as handled
// but changes nothing, so the steps give 1, 1, 0, 1, 1.
TEST_F(LanguageTest, TwoPacksToggleAndOkDoesNothing) {
    Remove("繁體中文.lpk");
    Remove("한국어.lpk");
    auto item = Make();
    EXPECT_EQ(Names(*item), (QStringList{"English", "简体中文"}));
    EXPECT_EQ(item->GetMenuType(), MenuTypes(MT_TOGGLE));
    const struct {
        KBD_KEY key;
        int language;
        bool english;
    } steps[] = {{KEY_F3, 1, false}, {KEY_OK, 1, false}, {KEY_F3, 0, true}, {KEY_F1, 1, false}, {KEY_OK, 1, false}};
    for (const auto& s : steps) {
        EXPECT_EQ(item->Onkey(s.key, 1), RUN_OK) << s.key;
        EXPECT_EQ(HWinfo.Language, s.language) << s.key;
        EXPECT_EQ(Message() == "Message", s.english) << s.key;
    }
    EXPECT_EQ(lists, 0);
}

TEST_F(LanguageTest, WithoutPacksOnlyTheBuiltInEnglish) {
    // Packs() returns a list made before the loop, so removing files does not disturb it.
    for (const QString& pack : Packs()) Remove(pack);
    auto item = Make();
    EXPECT_EQ(Names(*item), QStringList{"English"});
    EXPECT_EQ(item->IntValue(), 0);
    for (KBD_KEY key : {KEY_F1, KEY_OK}) {
        EXPECT_EQ(item->Onkey(key, 1), RUN_OK);
        EXPECT_EQ(HWinfo.Language, 0);
    }
    EXPECT_EQ(lists, 0);
    EXPECT_TRUE(Packs().isEmpty()) << "no reload, which would write the English pack again";
}

// A link out of the folder is no pack: the choice and the text store list
// the same packs, so a choice loads the pack it names.
TEST_F(LanguageTest, ALinkOutOfTheFolderIsNeitherOfferedNorLoaded) {
    root.write("/home/outside.lpk", root.read(QString(kFolder) + "한국어.lpk"));
    // "Aaa" sorts before "English". If the link were accepted by the menu or the text store alone,
    // their numbers would differ by one and a choice would load its neighbour.
    ASSERT_TRUE(QFile::link(root.file("/home/outside.lpk"), root.file(QString(kFolder) + "Aaa.lpk")));
    auto item = Make();
    EXPECT_EQ(Names(*item), (QStringList{"English", "简体中文", "繁體中文", "한국어"}));
    pick = 1;
    item->Onkey(KEY_F1, 1);
    ASSERT_EQ(HWinfo.Language, 1);
    const QString chinese = Message();
    EXPECT_NE(chinese, "Message");
    pick = 0;
    item->Onkey(KEY_F1, 1);
    EXPECT_EQ(Message(), "Message");
    // Loads by number without the menu, as a check that the store counts the packs in the same
    // way.
    HWinfo.Language = 1;
    CLan().InitLanguage(false);
    EXPECT_EQ(Message(), chinese);
}

// At most 20 packs; names are cut to the room left in the name buffer,
// never in the middle of a character, and always terminated.
TEST_F(LanguageTest, ManyLongNamesStayInsideTheNameBuffer) {
    for (const QString& pack : Packs()) Remove(pack);
    QStringList bases;
    for (int i = 0; i < 22; ++i) {
        // Two digits and 99 characters of two bytes each in UTF-8 make 2 + 198 = 200 bytes.
        bases << QString("%1").arg(i, 2, 10, QChar('0')) + QString(99, QChar(0xE9));  // 200 bytes
        // The content is no real pack; the names offered come from the file names.
        root.write(kFolder + bases.back() + ".lpk", "x");
    }
    auto item = Make();
    const QStringList names = Names(*item);
    ASSERT_EQ(names.size(), 20);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(names[i], bases[i]) << i;
    // Two digits and five characters take 12 bytes. A sixth character would need bytes 13 and 14,
    // so it is left out whole.
    EXPECT_EQ(names[5], "05" + QString(5, QChar(0xE9))) << "13 bytes of room, cut before a split character";
    // Packs without room for a name stay in the list with an empty one, so the values still match
    // their places.
    for (int i = 6; i < 20; ++i) EXPECT_EQ(names[i], "") << i;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(item->Entries()[i]->getvalue(), i);
}

}  // namespace

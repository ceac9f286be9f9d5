// Coverage of the simplified Chinese, traditional Chinese and Korean tables,
// slot by slot against the English one.
#include "LangTables.h"
#include "Param/texts/LpkHead.h"
#include "testsupport/TempRoot.h"

#include <QDir>
#include <QTextCodec>
#include <cstring>
#include <gtest/gtest.h>

using namespace LangTables;

namespace {

// Members initialise in the order they are declared, so lang has to stay above texts, which is
// built from it. Both vectors are indexed by slot, which lets a test compare texts[slot] with
// english[slot] directly.
class Translation : public ::testing::TestWithParam<Language> {
protected:
    const Language& lang = GetParam();
    std::vector<QByteArray> english = Texts(English());
    std::vector<QByteArray> texts = Texts(lang);
};

// Turns a slot into words for a failure message. Short texts come first, then each menu text takes
// three slots in the order name, alias, help. Slot ShortCount + 4, for instance, gives 4 / 3 = 1
// and 4 % 3 = 1, so it reads "menu text 1 alias".
std::string Where(int slot) {
    if (slot < ShortCount) return "short text " + std::to_string(slot);
    static const char* const fields[] = {"name", "alias", "help"};
    return "menu text " + std::to_string((slot - ShortCount) / 3) + " " + fields[(slot - ShortCount) % 3];
}

}  // namespace

TEST_P(Translation, EverySlotIsTranslatedKeptOrEmptyAsItsLanguageSays) {
    for (int slot = 0; slot < SlotCount; ++slot) {
        const QByteArray& t = texts[slot];
        switch (KindOf(lang, english, slot)) {
        case Kind::Kept:
            EXPECT_EQ(t.toStdString(), english[slot].toStdString()) << Where(slot) << " must stay English";
            break;
        case Kind::Empty:
            EXPECT_TRUE(t.isEmpty()) << Where(slot) << " must be empty, holds \"" << t.constData() << "\"";
            break;
        case Kind::Translated:
            EXPECT_FALSE(t.isEmpty()) << Where(slot) << " is not translated";
            EXPECT_NE(t, english[slot]) << Where(slot) << " is still English";
            break;
        }
    }
}

TEST_P(Translation, OnlyTheNamedSoftKeyNamesBreakTheLineAndAliasesNever) {
    for (int i = 0; i < MenuCount; ++i) {
        const QByteArray& name = texts[MenuSlot(i, Field::Name)];
        // A name listed in namesWithBreak must hold exactly one line break; a second one fails
        // just as a missing one does.
        EXPECT_EQ(name.count('\n'), In(lang.namesWithBreak, i) ? 1 : 0) << "name " << i << ": " << name.constData();
        if (KindOf(lang, english, MenuSlot(i, Field::Alias)) == Kind::Translated) {
            EXPECT_FALSE(texts[MenuSlot(i, Field::Alias)].contains('\n')) << "alias " << i;
        }
    }
}

TEST_P(Translation, TextsAreValidUtf8WithoutStrayBlanksOrControls) {
    for (int slot = 0; slot < SlotCount; ++slot) {
        // Kept slots repeat the English text and empty ones hold nothing to check, so the rules
        // below apply to translated slots alone.
        if (KindOf(lang, english, slot) != Kind::Translated) continue;
        const QByteArray& t = texts[slot];
        const QString s = QString::fromUtf8(t);
        // fromUtf8 puts a replacement character in place of malformed bytes, so bad input no
        // longer matches after the round trip. A replacement character stored in the table as
        // proper UTF-8 would survive that comparison, hence the separate check for it.
        EXPECT_EQ(s.toUtf8(), t) << Where(slot);
        EXPECT_FALSE(s.contains(QChar::ReplacementCharacter)) << Where(slot);
        EXPECT_FALSE(s.startsWith(' ')) << Where(slot);
        for (QChar c : s)
            if (c.category() == QChar::Other_Control && c != '\n' && c != '\t') ADD_FAILURE() << Where(slot);
    }
}

// The builder hands every text to the store, and the language fits the pool
// with room to spare (an overflow would silently drop texts).
TEST_P(Translation, ItsBuilderFillsTheStoreWithExactlyTheTable) {
    TempRoot root;
    // The folder must exist before the builder runs, because the builder also writes its pack,
    // which is read back below.
    QDir().mkpath(root.file("/home/Language"));
    (CLan().*lang.build)();
    for (int slot = 0; slot < SlotCount; ++slot) EXPECT_EQ(QByteArray(LanMemMap[slot]), texts[slot]) << Where(slot);
    const QByteArray pack = root.read(QString::fromUtf8(lang.table->pack));
    // Must be an ASSERT: the memcpy below would read past the end of a pack shorter than its head.
    ASSERT_GT(pack.size(), int(sizeof(LPK_HEAD)));
    LPK_HEAD head;
    std::memcpy(&head, pack.constData(), sizeof head);
    // Half the pool is 25600 bytes, so a table may grow a good deal before texts are lost.
    EXPECT_LT(head.dataSize, LanMemSize / 2);
}

INSTANTIATE_TEST_SUITE_P(Tables, Translation, ::testing::ValuesIn(Translations()),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

TEST(TranslationTables, FixedSlotsAreEmptyInEveryLanguage) {
    // English is added by hand because the parameterised suite runs over Translations() only.
    std::vector<Language> all{English()};
    all.insert(all.end(), Translations().begin(), Translations().end());
    for (const Language& lang : all) {
        const std::vector<QByteArray> t = Texts(lang);
        EXPECT_TRUE(t[0].isEmpty()) << lang.name;
        EXPECT_TRUE(t[98].isEmpty()) << lang.name;
        for (Field f : {Field::Name, Field::Alias, Field::Help})
            EXPECT_TRUE(t[MenuSlot(0, f)].isEmpty()) << lang.name;
    }
}

TEST(TranslationTables, TheQuotedExceptions) {
    // The tables are picked by position, so this test and the script test below depend on the
    // order of Translations().
    const std::vector<QByteArray> zh = Texts(Translations()[0]);
    const std::vector<QByteArray> tw = Texts(Translations()[1]);
    const std::vector<QByteArray> ko = Texts(Translations()[2]);
    for (const auto* t : {&zh, &tw}) {
        EXPECT_EQ((*t)[MenuSlot(156, Field::Help)], "Selects a system language.");
        EXPECT_TRUE((*t)[MenuSlot(129, Field::Alias)].isEmpty());
        EXPECT_FALSE((*t)[MenuSlot(138, Field::Alias)].isEmpty());
        // This looks for the ASCII colon byte; a full-width colon ends in another byte and would
        // not match.
        EXPECT_TRUE((*t)[96].endsWith(':'));
    }
    EXPECT_TRUE(ko[159].isEmpty());
    EXPECT_FALSE(ko[158].isEmpty());
    EXPECT_FALSE(ko[96].endsWith(':'));
}

// Traditional characters must not slip into the simplified table nor the other
// way round: each table's Han text is encodable in its script's national set.
TEST(TranslationTables, HanCharactersBelongToTheTablesScript) {
    const std::pair<const Language&, const char*> scripts[] = {{Translations()[0], "GB2312"},
                                                               {Translations()[1], "Big5"}};
    for (const auto& [lang, codecName] : scripts) {
        QTextCodec* codec = QTextCodec::codecForName(codecName);
        // Stops here when Qt has no such codec, since codec is dereferenced for each Han character
        // below.
        ASSERT_NE(codec, nullptr) << codecName;
        const char* name = lang.name;
        const std::vector<QByteArray> t = Texts(lang);
        for (int slot = 0; slot < SlotCount; ++slot)
            for (QChar c : QString::fromUtf8(t[slot]))
                if (c.script() == QChar::Script_Han) {
                    // Only Han characters get this far, so Latin letters, digits and punctuation
                    // outside the national set do not fail the test.
                    EXPECT_TRUE(codec->canEncode(c)) << name << " " << Where(slot) << ": " << QString(c).toStdString();
                }
    }
}

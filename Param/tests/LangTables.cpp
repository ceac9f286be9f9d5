/*
 * Holds the expected pattern of each built-in language as spans of slot or menu indexes and turns
 * a slot number into the kind of text it must hold. KindOf combines the spans with the English
 * texts from Texts, because an empty English slot usually means an empty translation. The language
 * records are function-local statics, so references to them stay valid for the rest of the
 * program.
 */
#include "LangTables.h"

#include <gtest/gtest.h>

namespace LangTables {

bool In(const Spans& spans, int i) {
    for (const Span& s : spans)
        if (i >= s.first && i <= s.last) return true;
    return false;
}

void PrintTo(const Language& lang, std::ostream* os) { *os << lang.name; }

const Language& English() {
    // The initialiser is positional: seven empty span lists precede namesWithBreak, so a field
    // added to Language in between shifts the meaning of what follows.
    static const Language english{"English", &LangTable::English, &CLan::MakeLPKEnglish, {}, {}, {}, {}, {}, {}, {}, {{30, 30}, {37, 37}, {49, 49}}};
    return english;
}

const std::vector<Language>& Translations() {
    // The two Chinese tables cover the same slots in the same way.
    static const Spans zhShortKept{{0, 0}, {46, 60}, {62, 66}, {77, 85}, {89, 90}, {98, 98}, {114, 116}};
    static const Spans zhNameKept{{1, 6}, {9, 10}, {12, 22}, {51, 63}, {71, 76}, {161, 161}, {173, 173}};
    static const Spans zhAliasKept{{12, 22}, {71, 76}, {161, 161}};
    static const Spans koNameKept{{1, 2},     {10, 10},   {19, 19},   {25, 25},   {50, 63},   {66, 76},
                                  {78, 80},   {83, 83},   {91, 93},   {96, 96},   {98, 98},   {102, 102},
                                  {104, 106}, {109, 109}, {115, 126}, {128, 156}, {161, 173}};
    static const std::vector<Language> all{
        {"ChineseSimplified", &LangTable::ChineseSimplified, &CLan::MakeLPKChinese, zhShortKept, {}, zhNameKept, zhAliasKept, {{129, 133}}, {{138, 140}}, {{156, 156}},
         {{49, 49}}},
        {"ChineseTraditional", &LangTable::ChineseTraditional, &CLan::MakeLPKChineseTraditional, zhShortKept, {}, zhNameKept, zhAliasKept, {{129, 133}}, {{138, 140}},
         {{156, 156}}, {{49, 49}}},
        // Korean keeps an English alias exactly where it keeps the English name.
        {"Korean", &LangTable::Korean, &CLan::MakeLPKKorean,
         {{0, 0}, {5, 16}, {30, 30}, {33, 33}, {38, 38}, {43, 68}, {74, 95}, {98, 98}, {107, 111}, {114, 122},
          {131, 134}},
         {{159, 159}}, koNameKept, koNameKept, {}, {}, {}, {}},
    };
    return all;
}

std::vector<QByteArray> Texts(const Language& lang) {
    std::vector<QByteArray> texts;
    // A failed read is recorded without stopping the caller, so the returned list may not hold a
    // text for each slot.
    EXPECT_TRUE(LangTable::Read(lang.table->table, texts)) << lang.name << " is not one well-formed row per slot";
    return texts;
}

Kind KindOf(const Language& lang, const std::vector<QByteArray>& english, int slot) {
    const bool englishEmpty = english[slot].isEmpty();
    if (slot < ShortCount) {
        // Kept is tested before the English text, so a slot listed there counts as kept even where
        // English is empty.
        if (In(lang.shortKept, slot)) return Kind::Kept;
        if (englishEmpty || In(lang.shortEmpty, slot)) return Kind::Empty;
        return Kind::Translated;
    }
    // Menu slots come in threes: ShortCount + 91 gives i = 30 and remainder 1, the alias of menu
    // text 30.
    const int i = (slot - ShortCount) / 3;
    switch (Field((slot - ShortCount) % 3)) {
    case Field::Name:
        if (In(lang.nameKept, i)) return Kind::Kept;
        return englishEmpty ? Kind::Empty : Kind::Translated;
    case Field::Alias:
        // aliasEmpty wins over the English text, and aliasSet lifts the rule that an empty English
        // alias stays empty. In the Chinese tables, 129 to 133 are therefore empty and 138 to 140
        // count as translated.
        if (In(lang.aliasEmpty, i) || (englishEmpty && !In(lang.aliasSet, i))) return Kind::Empty;
        return In(lang.aliasKept, i) ? Kind::Kept : Kind::Translated;
    case Field::Help:
        if (englishEmpty) return Kind::Empty;
        return In(lang.helpKept, i) ? Kind::Kept : Kind::Translated;
    }
    return Kind::Translated;
}

}  // namespace LangTables

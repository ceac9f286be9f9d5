#pragma once
// Test-side view of the built-in language tables and of the rules that say,
// slot by slot, which texts each language translates, keeps in English or
// leaves empty.
#include "Param/texts/CLan.h"
#include "Param/texts/LangTable.h"

#include <QByteArray>
#include <ostream>
#include <vector>

namespace LangTables {

constexpr int ShortCount = LanShortCount;
constexpr int MenuCount = LanMenuCount;
constexpr int SlotCount = LanMapCount;

enum class Field { Name = 0, Alias = 1, Help = 2 };
enum class Kind { Translated, Kept, Empty };

inline int MenuSlot(int i, Field f) { return ShortCount + 3 * i + int(f); }

struct Span {
    int first, last;
};
using Spans = std::vector<Span>;
bool In(const Spans& spans, int i);

struct Language {
    const char* name;
    const LangTable::BuiltIn* table;
    void (CLan::*build)();
    Spans shortKept;
    Spans shortEmpty;  // empty although English has a text
    Spans nameKept;
    Spans aliasKept;
    Spans aliasEmpty;  // empty although English has an alias
    Spans aliasSet;    // set although English has none
    Spans helpKept;
    Spans namesWithBreak;
};

// Names the language in test output.
void PrintTo(const Language& lang, std::ostream* os);

const Language& English();
// Simplified Chinese, traditional Chinese, Korean.
const std::vector<Language>& Translations();

// One text per slot; a table that does not read fails the calling test.
std::vector<QByteArray> Texts(const Language& lang);

// What a translated table must hold in a slot, given the English texts.
Kind KindOf(const Language& lang, const std::vector<QByteArray>& english, int slot);

}  // namespace LangTables

#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

// The built-in language tables: UTF-8 text files compiled in as resources
// (Param/lang, see its README.md), one row "<slot>\t<text>" per store slot.
namespace LangTable {

struct BuiltIn {
    const char* table;  // resource path of the table file
    const char* pack;   // pack the builder writes (board path)
};

extern const BuiltIn English;
extern const BuiltIn ChineseSimplified;
extern const BuiltIn ChineseTraditional;
extern const BuiltIn Korean;

// Makes the compiled-in tables readable; safe to call any number of times.
void InitResource();

// Reads a table into one text per slot (LanMapCount entries; slots without a
// row stay empty). Returns false when the file cannot be read or is not
// exactly one well-formed row per slot in increasing order; the rows that
// could be read are still returned.
bool Read(const QString& file, std::vector<QByteArray>& texts);

}  // namespace LangTable

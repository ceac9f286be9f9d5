#pragma once
#include "remote/scpi/parser/ScpiParser.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A header as sent, split into levels: letters (upper case) and the digits
// that end the level.
struct ScpiHeaderLevel {
    std::string letters;
    std::string digits;
};
struct ScpiHeader {
    std::vector<ScpiHeaderLevel> levels;
    bool query = false;
};
// False when the text is no header (empty level, stray characters).
bool ScpiSplitHeader(const char* text, size_t len, ScpiHeader* out);

// Short form (the characters that are not lower case) and long form (all of
// them), both upper case: the one rule for header levels and keywords.
void ScpiShortLong(const char* text, size_t len, std::string* shortForm, std::string* longForm);

// One level of a pattern.
struct ScpiPatternLevel {
    std::string shortForm;
    std::string longForm;
    std::string literal;  // digits the header must carry as they stand
    bool suffix = false;  // '#'
};
struct ScpiPattern {
    std::vector<ScpiPatternLevel> levels;
    bool query = false;
};
ScpiPattern ScpiCompilePattern(const char* pattern);
// True when the header matches; the '#' suffixes go to numbers (1 when
// omitted).
bool ScpiMatch(const ScpiPattern& pattern, const ScpiHeader& header, std::vector<int32_t>* numbers);

// The command table's patterns, compiled once, and an index from the
// letters of each level (every short/long combination) to the rows that
// may match, in table order.
class ScpiHeaderIndex {
public:
    explicit ScpiHeaderIndex(const scpi_command_t* table);

    // Row of the first matching pattern, -1 when none matches.
    int Find(const ScpiHeader& header, std::vector<int32_t>* numbers) const;
    // The same by trying every row in turn (the benchmark's reference).
    int FindLinear(const ScpiHeader& header, std::vector<int32_t>* numbers) const;
    size_t Rows() const { return patterns_.size(); }

private:
    static uint64_t HashOf(const char* key, size_t len);
    static uint64_t KeyOf(const ScpiHeader& header);
    std::vector<ScpiPattern> patterns_;
    // Hash of the level letters -> rows, in table order.
    std::unordered_map<uint64_t, std::vector<int>> index_;
};

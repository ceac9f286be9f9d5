/*
 * Matches command headers against the table's patterns. The constructor compiles each pattern and
 * files its row under the hash of every spelling its levels allow. A sent header is first cut into
 * upper-case letters and trailing digits by ScpiSplitHeader; Find then hashes the letters alone to
 * get a few candidate rows, and ScpiMatch decides among them and collects the numeric suffixes.
 * AddKeys and KeyOf must spell a key the same way, or lookups would miss.
 */
#include "remote/scpi/parser/ScpiHeaderIndex.h"

#include <cctype>
#include <cstring>

namespace {

constexpr size_t kMaxSuffixDigits = 9;  // fits an int32

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// Counts back from the end, so digits inside a name stay with its letters: "A1B22" gives 2.
size_t TrailingDigits(const char* text, size_t len) {
    size_t n = 0;
    while (n < len && IsDigit(text[len - 1 - n])) ++n;
    return n;
}

// Every short/long combination of the pattern's levels, as index keys.
void AddKeys(const ScpiPattern& p, size_t level, const std::string& prefix, std::vector<std::string>* out) {
    // Each level doubles the keys when its two forms differ. "SYSTem:LOCK?" yields "SYST:LOCK?"
    // and "SYSTEM:LOCK?", and three such levels yield eight keys. Literal digits and '#' are left
    // out of the key, so MatchDigits has to check them.
    if (level == p.levels.size()) {
        out->push_back(prefix + (p.query ? "?" : ""));
        return;
    }
    const std::string sep = level ? ":" : "";
    const ScpiPatternLevel& l = p.levels[level];
    AddKeys(p, level + 1, prefix + sep + l.shortForm, out);
    if (l.longForm != l.shortForm) AddKeys(p, level + 1, prefix + sep + l.longForm, out);
}

// The digits of a level whose letters match.
bool MatchDigits(const ScpiPatternLevel& p, const ScpiHeaderLevel& h, std::vector<int32_t>* numbers) {
    // Without '#' the digits must equal the literal exactly. With '#' the literal is a prefix and
    // the rest is the number: for the pattern "CH1#", the header "CH12" gives 2, while "CH1" has
    // no number left and fails.
    if (!p.suffix) return h.digits == p.literal;
    if (h.digits.empty()) {
        // An omitted suffix counts as 1, but it matches only if the pattern demands no literal
        // digits.
        numbers->push_back(1);
        return p.literal.empty();
    }
    if (h.digits.size() < p.literal.size() || h.digits.compare(0, p.literal.size(), p.literal) != 0) return false;
    const size_t n = h.digits.size() - p.literal.size();
    if (n == 0 || n > kMaxSuffixDigits) return false;
    int32_t value = 0;
    for (size_t i = p.literal.size(); i < h.digits.size(); ++i) value = value * 10 + (h.digits[i] - '0');
    numbers->push_back(value);
    return true;
}

bool MatchLevel(const ScpiPatternLevel& p, const ScpiHeaderLevel& h, std::vector<int32_t>* numbers) {
    if (h.letters != p.shortForm && h.letters != p.longForm) return false;
    return MatchDigits(p, h, numbers);
}

}  // namespace

void ScpiShortLong(const char* text, size_t len, std::string* shortForm, std::string* longForm) {
    shortForm->clear();
    longForm->clear();
    for (size_t i = 0; i < len; ++i) {
        const char c = text[i];
        // Anything that is not lower case belongs to both forms, so "SYSTem" gives SYST and
        // SYSTEM, and "5MIN" gives 5MIN twice.
        if (!std::islower(static_cast<unsigned char>(c))) shortForm->push_back(c);
        longForm->push_back(Upper(c));
    }
}

// Drops the query mark and one leading colon, then cuts at the colons. "SOUR2:FREQ?" becomes SOUR
// with digits 2 and FREQ without digits, with query set. On false, out may hold the levels read so
// far.
bool ScpiSplitHeader(const char* text, size_t len, ScpiHeader* out) {
    out->levels.clear();
    out->query = len > 0 && text[len - 1] == '?';
    if (out->query) --len;
    if (len > 0 && text[0] == ':') {
        ++text;
        --len;
    }
    size_t start = 0;
    // The loop runs one step past the text, so the end closes the last level just as a colon
    // would.
    for (size_t i = 0; i <= len; ++i) {
        if (i < len && text[i] != ':') continue;
        const size_t n = i - start;
        if (n == 0) return false;
        const size_t digits = TrailingDigits(text + start, n);
        // A level made only of digits has no letters to look up and is refused.
        if (digits == n) return false;
        ScpiHeaderLevel level;
        for (size_t k = start; k < start + n - digits; ++k) level.letters.push_back(Upper(text[k]));
        level.digits.assign(text + start + n - digits, digits);
        out->levels.push_back(std::move(level));
        start = i + 1;
    }
    return true;
}

ScpiPattern ScpiCompilePattern(const char* pattern) {
    ScpiPattern p;
    size_t len = std::strlen(pattern);
    p.query = len > 0 && pattern[len - 1] == '?';
    if (p.query) --len;
    size_t start = 0;
    for (size_t i = 0; i <= len; ++i) {
        if (i < len && pattern[i] != ':') continue;
        size_t n = i - start;
        // '#' is taken off first and the literal digits after it, so only the name reaches
        // ScpiShortLong. A leading colon is not dropped here as it is for headers, so table
        // patterns are written without one.
        ScpiPatternLevel level;
        level.suffix = n > 0 && pattern[start + n - 1] == '#';
        if (level.suffix) --n;
        const size_t digits = TrailingDigits(pattern + start, n);
        level.literal.assign(pattern + start + n - digits, digits);
        ScpiShortLong(pattern + start, n - digits, &level.shortForm, &level.longForm);
        p.levels.push_back(std::move(level));
        start = i + 1;
    }
    return p;
}

bool ScpiMatch(const ScpiPattern& pattern, const ScpiHeader& header, std::vector<int32_t>* numbers) {
    // Cleared on every try, so values gathered from a row that failed halfway do not leak into the
    // next. After a false result the contents mean nothing.
    numbers->clear();
    if (pattern.query != header.query || pattern.levels.size() != header.levels.size()) return false;
    for (size_t i = 0; i < pattern.levels.size(); ++i)
        if (!MatchLevel(pattern.levels[i], header.levels[i], numbers)) return false;
    return true;
}

ScpiHeaderIndex::ScpiHeaderIndex(const scpi_command_t* table) {
    for (int row = 0; table && table[row].pattern; ++row) {
        // One pattern is added per row, so the position in patterns_ is the table row that Find
        // returns.
        patterns_.push_back(ScpiCompilePattern(table[row].pattern));
        std::vector<std::string> keys;
        AddKeys(patterns_.back(), 0, "", &keys);
        for (const std::string& key : keys) {
            std::vector<int>& rows = index_[HashOf(key.data(), key.size())];
            // Rows arrive in rising order, so comparing with the last entry is enough to keep a
            // row from being listed twice when two of its keys share a hash.
            if (rows.empty() || rows.back() != row) rows.push_back(row);
        }
    }
}

namespace {

constexpr uint64_t kFnvBasis = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Takes one byte at a time and carries the state in h, so hashing a key in pieces gives the same
// value as hashing it whole. KeyOf depends on that.
uint64_t Mix(uint64_t h, const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * kFnvPrime;
    return h;
}

}  // namespace

uint64_t ScpiHeaderIndex::HashOf(const char* key, size_t len) { return Mix(kFnvBasis, key, len); }

// The hash of the key "LEVEL:LEVEL...?" without making it.
uint64_t ScpiHeaderIndex::KeyOf(const ScpiHeader& header) {
    uint64_t h = kFnvBasis;
    for (size_t i = 0; i < header.levels.size(); ++i) {
        if (i) h = Mix(h, ":", 1);
        h = Mix(h, header.levels[i].letters.data(), header.levels[i].letters.size());
    }
    return header.query ? Mix(h, "?", 1) : h;
}

// Candidates are tried in table order, so the earlier row wins when two patterns fit, as in
// FindLinear. When no row shares the hash, numbers is left untouched.
int ScpiHeaderIndex::Find(const ScpiHeader& header, std::vector<int32_t>* numbers) const {
    const auto it = index_.find(KeyOf(header));
    if (it == index_.end()) return -1;
    // Keys that share a hash share the list, so the letters are checked too.
    for (const int row : it->second)
        if (ScpiMatch(patterns_[size_t(row)], header, numbers)) return row;
    return -1;
}

int ScpiHeaderIndex::FindLinear(const ScpiHeader& header, std::vector<int32_t>* numbers) const {
    for (size_t row = 0; row < patterns_.size(); ++row)
        if (ScpiMatch(patterns_[row], header, numbers)) return int(row);
    return -1;
}

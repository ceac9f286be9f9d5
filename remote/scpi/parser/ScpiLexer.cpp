/*
 * Cuts one command unit at a time out of a message: a header, then parameters separated by commas,
 * up to ';', a newline or the end of the input. ScpiLexUnit moves a Cursor through LexHeader and
 * LexParams, and LexParam picks the reader for each parameter by its first characters. The pieces
 * of text in the result point into the caller's buffer, so that buffer must outlive the unit. Each
 * step returns 0 or a SCPI error code, and an error discards the rest of the message up to its
 * newline.
 */
#include "remote/scpi/parser/ScpiLexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The lexer's cursor over one input.
struct Cursor {
    const char* p;
    size_t n;
    size_t i = 0;
    bool End() const { return i >= n; }
    // Past the end it returns a newline, so the readers can look ahead without a bounds check and
    // the end of input behaves like the end of a message.
    char Peek(size_t ahead = 0) const { return i + ahead < n ? p[i + ahead] : '\n'; }
};

// A zero byte is white space too: transports pad their messages with it.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0'; }
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsLexDigit(char c) { return c >= '0' && c <= '9'; }
bool IsMnemonicChar(char c) { return IsAlpha(c) || IsLexDigit(c) || c == '_'; }
bool IsUnitEnd(const Cursor& c) { return c.End() || c.Peek() == ';' || c.Peek() == '\n'; }

void SkipWhite(Cursor& c) {
    while (!c.End() && IsWhite(c.Peek())) ++c.i;
}

void SkipMnemonic(Cursor& c) {
    while (!c.End() && IsMnemonicChar(c.Peek())) ++c.i;
}

int LexHeader(Cursor& c, ScpiUnit* unit) {
    const size_t start = c.i;
    if (c.Peek() == '*') {
        ++c.i;
        // A common command needs a letter right after the star, and it has no colon levels: "*IDN"
        // stops before any ':'.
        if (!IsAlpha(c.Peek())) return SCPI_ERROR_INVALID_CHARACTER;
        SkipMnemonic(c);
    } else {
        if (c.Peek() == ':') ++c.i;
        while (true) {
            // Checked again after each colon, so "SYST::LOCK", "SYST:" and a level that starts
            // with a digit are refused.
            if (!IsAlpha(c.Peek())) return SCPI_ERROR_INVALID_CHARACTER;
            SkipMnemonic(c);
            if (c.Peek() != ':') break;
            ++c.i;
        }
    }
    if (c.Peek() == '?') ++c.i;
    unit->header = c.p + start;
    unit->headerLen = c.i - start;
    return 0;
}

int LexString(Cursor& c, ScpiToken* t) {
    const char quote = c.Peek();
    ++c.i;
    while (true) {
        if (c.End()) return SCPI_ERROR_INVALID_STRING_DATA;
        if (c.Peek() == quote) {
            // A doubled quote stands for one quote inside the string and does not end it. Both
            // characters stay in data, so whoever reads the token must fold them.
            if (c.i + 1 < c.n && c.Peek(1) == quote) {
                c.i += 2;
                continue;
            }
            ++c.i;
            break;
        }
        ++c.i;
    }
    t->type = ScpiTokenType::String;
    t->data = t->text + 1;
    // The two outer quotes are taken off the length: "abc" with its quotes is 5 characters long
    // and gives 3.
    t->dataLen = size_t(c.p + c.i - t->text) - 2;
    return 0;
}

int DigitValue(char c) {
    if (IsLexDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than every base used, so a character that is no digit ends the loop in LexNonDecimal.
    return 99;
}

int LexNonDecimal(Cursor& c, ScpiToken* t) {
    const char kind = char(std::toupper(static_cast<unsigned char>(c.Peek(1))));
    const int base = kind == 'H' ? 16 : kind == 'Q' ? 8 : 2;
    c.i += 2;
    double value = 0;
    size_t digits = 0;
    while (!c.End() && DigitValue(c.Peek()) < base) {
        // Each digit shifts the value by the base: "#H1F" gives 1 * 16 + 15 = 31, and "#B101"
        // gives 5.
        value = value * base + DigitValue(c.Peek());
        ++c.i;
        ++digits;
    }
    // Refuses a bare "#H", and also a digit the base does not have: "#B102" stops at the 2, which
    // is still a mnemonic character.
    if (digits == 0 || (!c.End() && IsMnemonicChar(c.Peek()))) return SCPI_ERROR_DATA_TYPE_ERROR;
    t->type = ScpiTokenType::NonDecimal;
    t->number = value;
    return 0;
}

// "#0" runs to the newline; "#<d><length><bytes>" holds exactly length bytes.
int LexBlock(Cursor& c, ScpiToken* t) {
    const int width = c.Peek(1) - '0';
    c.i += 2;
    t->type = ScpiTokenType::Block;
    // This form has no length, so a ';' or a comma belongs to the data. The newline is not
    // consumed and goes on to end the unit.
    if (width == 0) {
        t->data = c.p + c.i;
        while (!c.End() && c.Peek() != '\n') ++c.i;
        t->dataLen = size_t(c.p + c.i - t->data);
        return 0;
    }
    // The width is one digit, so the length has at most nine digits. "#42140" reads four digits
    // and then takes 2140 bytes, whatever they contain, newlines included.
    if (c.n - c.i < size_t(width)) return SCPI_ERROR_DATA_TYPE_ERROR;
    size_t length = 0;
    for (int k = 0; k < width; ++k) {
        if (!IsLexDigit(c.Peek())) return SCPI_ERROR_DATA_TYPE_ERROR;
        length = length * 10 + size_t(c.Peek() - '0');
        ++c.i;
    }
    // Compares with what is left of the input and adds nothing to the index, so the test cannot
    // overflow. A block cut short is an error, not a shorter block.
    if (c.n - c.i < length) return SCPI_ERROR_DATA_TYPE_ERROR;
    t->data = c.p + c.i;
    t->dataLen = length;
    c.i += length;
    return 0;
}

size_t CountDigits(Cursor& c) {
    size_t n = 0;
    while (!c.End() && IsLexDigit(c.Peek())) {
        ++c.i;
        ++n;
    }
    return n;
}

// Mantissa, exponent (blanks allowed before it and after the 'E'), then an
// optional suffix after optional blanks.
int LexDecimal(Cursor& c, ScpiToken* t) {
    std::string text;
    const size_t start = c.i;
    if (c.Peek() == '+' || c.Peek() == '-') ++c.i;
    size_t digits = CountDigits(c);
    if (c.Peek() == '.') {
        ++c.i;
        digits += CountDigits(c);
    }
    // Counts the digits on both sides of the point, so "5." and ".5" pass while "+" and "." do
    // not.
    if (digits == 0) return SCPI_ERROR_DATA_TYPE_ERROR;
    text.assign(c.p + start, c.i - start);
    size_t end = c.i;
    // The exponent is read on a copy of the cursor, which replaces c only if digits follow the
    // 'E'. "1.5 E 3" becomes "1.5e3", or 1500, while in "5 EV" the E is left to begin a suffix.
    Cursor e = c;
    SkipWhite(e);
    if (e.Peek() == 'e' || e.Peek() == 'E') {
        ++e.i;
        SkipWhite(e);
        const size_t expStart = e.i;
        if (e.Peek() == '+' || e.Peek() == '-') ++e.i;
        if (CountDigits(e) > 0) {
            text += 'e';
            text.append(e.p + expStart, e.i - expStart);
            c = e;
            end = c.i;
        }
    }
    t->type = ScpiTokenType::Decimal;
    t->number = std::strtod(text.c_str(), nullptr);
    // Another copy, so blanks with no suffix behind them are not swallowed. For "10 MHZ" number is
    // 10 and data points at "MHZ"; the unit is not applied to the number here.
    Cursor s = c;
    SkipWhite(s);
    if (IsAlpha(s.Peek())) {
        const size_t suffix = s.i;
        while (!s.End() && (IsAlpha(s.Peek()) || s.Peek() == '/')) ++s.i;
        t->data = s.p + suffix;
        t->dataLen = s.i - suffix;
        c = s;
        end = c.i;
    }
    c.i = end;
    // The value must end cleanly: "1.2.3" stops at the second point and "5V2" at the 2, and both
    // are refused.
    if (!c.End() && (IsMnemonicChar(c.Peek()) || c.Peek() == '.')) return SCPI_ERROR_INVALID_CHARACTER;
    return 0;
}

int LexParam(Cursor& c, ScpiToken* t) {
    t->text = c.p + c.i;
    const char ch = c.Peek();
    int r = 0;
    if (ch == '"' || ch == '\'') {
        r = LexString(c, t);
    } else if (ch == '#') {
        // A letter after '#' names a number base and a digit starts a block, so the second
        // character settles which reader runs.
        const char kind = char(std::toupper(static_cast<unsigned char>(c.Peek(1))));
        if (kind == 'H' || kind == 'Q' || kind == 'B')
            r = LexNonDecimal(c, t);
        else if (IsLexDigit(c.Peek(1)))
            r = LexBlock(c, t);
        else
            r = SCPI_ERROR_DATA_TYPE_ERROR;
    } else if (IsLexDigit(ch) || ch == '+' || ch == '-' || ch == '.') {
        r = LexDecimal(c, t);
    } else if (IsAlpha(ch)) {
        t->type = ScpiTokenType::Mnemonic;
        SkipMnemonic(c);
    } else {
        r = SCPI_ERROR_INVALID_CHARACTER;
    }
    // Covers the parameter as written, with quotes, '#' prefix or suffix. The narrower data range
    // is set by the readers that need one.
    t->len = size_t(c.p + c.i - t->text);
    return r;
}

int LexParams(Cursor& c, ScpiUnit* unit) {
    if (IsUnitEnd(c)) return 0;
    // A blank must part the header from its parameters. A comma directly after the header is a
    // separator error, and anything else there is an invalid character.
    if (!IsWhite(c.Peek())) return c.Peek() == ',' ? SCPI_ERROR_INVALID_SEPARATOR : SCPI_ERROR_INVALID_CHARACTER;
    SkipWhite(c);
    if (IsUnitEnd(c)) return 0;
    while (true) {
        ScpiToken t;
        if (const int r = LexParam(c, &t)) return r;
        unit->params.push_back(t);
        SkipWhite(c);
        if (IsUnitEnd(c)) return 0;
        if (c.Peek() != ',') return SCPI_ERROR_INVALID_SEPARATOR;
        ++c.i;
        SkipWhite(c);
        // A comma promises another parameter, so "1,2," is refused instead of yielding an empty
        // third one.
        if (IsUnitEnd(c)) return SCPI_ERROR_INVALID_SEPARATOR;
    }
}

// Past the newline that ends the program message of an unlexable unit.
size_t SkipMessage(const Cursor& c) {
    size_t i = c.i;
    while (i < c.n && c.p[i] != '\n') ++i;
    return i < c.n ? i + 1 : c.n;
}

}  // namespace

int ScpiLexUnit(const char* p, size_t n, ScpiUnit* unit) {
    *unit = ScpiUnit{};
    Cursor c{p, n};
    SkipWhite(c);
    int r = 0;
    // An empty unit, such as the gap in ";;", is no error: it returns 0 with the freshly reset
    // unit.
    if (!IsUnitEnd(c)) {
        r = LexHeader(c, unit);
        if (r == 0) r = LexParams(c, unit);
    }
    if (r != 0) {
        // Parameters read before the error are dropped and header is made null, so a half-read
        // command is not left to run. Units after a later ';' in the same message are skipped as
        // well.
        unit->params.clear();
        unit->header = nullptr;
        unit->endsMessage = true;
        unit->consumed = SkipMessage(c);
        return r;
    }
    unit->endsMessage = c.End() || c.Peek() == '\n';
    // Steps over the ';' or newline that ended the unit, so the caller can go on at p + consumed.
    // At the end of the input there is no such character to count.
    unit->consumed = c.End() ? c.n : c.i + 1;
    return 0;
}

// The parameter readers of the parser layer.
#include "remote/scpi/parser/ScpiHeaderIndex.h"
#include "remote/scpi/parser/ScpiParser.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <string>

namespace {

// Queues the code and returns false, so a reader can reject its parameter in one return statement.
// Going through SCPI_ErrorPush also sets cmdError, which keeps RunUnit from adding -108 for
// parameters left unread.
bool Fail(scpi_t* context, int16_t code) {
    SCPI_ErrorPush(context, code);
    return false;
}

// The next parameter; nullptr when there is none (then -109 if mandatory).
const ScpiToken* Next(scpi_t* context, bool mandatory) {
    // A missing optional parameter queues nothing: the reader returns false with cmdError
    // unchanged, which is how a handler can tell it from a parameter that was present but bad.
    if (context->nextParam >= context->params.size()) {
        if (mandatory) SCPI_ErrorPush(context, SCPI_ERROR_MISSING_PARAMETER);
        return nullptr;
    }
    // The cursor moves before the reader looks at the token, so a rejected parameter counts as
    // read and the next reader gets the one after it.
    return &context->params[context->nextParam++];
}

// Compares counted text with a terminated name, ignoring case. Both must end together: "MV"
// matches neither "M" nor "MVA".
bool SameText(const char* a, size_t len, const char* b) {
    size_t i = 0;
    for (; i < len && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == len && b[i] == '\0';
}

// A keyword as sent: a mnemonic, or a number that begins a keyword such as
// "5MIN" (its text without blanks).
bool KeywordText(const ScpiToken& t, std::string* text) {
    if (t.type != ScpiTokenType::Mnemonic && t.type != ScpiTokenType::Decimal) return false;
    text->clear();
    // Blanks are dropped so that a number and the letters after it compare as one keyword: "5 MIN"
    // becomes "5MIN".
    for (size_t i = 0; i < t.len; ++i)
        if (!std::isspace(static_cast<unsigned char>(t.text[i])) && t.text[i] != '\0') text->push_back(t.text[i]);
    return true;
}

// A number token's value with its suffix applied.
bool NumberValue(scpi_t* context, const ScpiToken& t, double* value, int* unit, bool suffixAllowed) {
    if (t.type != ScpiTokenType::Decimal && t.type != ScpiTokenType::NonDecimal)
        return Fail(context, SCPI_ERROR_DATA_TYPE_ERROR);
    *value = t.number;
    *unit = 0;
    // For a number token, data is the suffix, so a length of 0 means a plain number and unit 0.
    // The unit table ends at a row without a name; a context with no table answers every suffix
    // with -131. A 5 whose suffix has the multiplier 0.001 gives 0.005 and that row's unit.
    if (t.dataLen > 0) {
        if (!suffixAllowed) return Fail(context, SCPI_ERROR_SUFFIX_NOT_ALLOWED);
        const scpi_unit_def_t* u = context->units;
        while (u && u->name && !SameText(t.data, t.dataLen, u->name)) ++u;
        if (!u || !u->name) return Fail(context, SCPI_ERROR_INVALID_SUFFIX);
        *value *= u->mult;
        *unit = u->unit;
    }
    // Checked after scaling because a finite number can overflow there: 1e300 times 1e9 is
    // infinite. By then *value has been written, so callers must go by the result and not by the
    // value.
    if (!std::isfinite(*value)) return Fail(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
    return true;
}

}  // namespace

// Matches the whole keyword against the two forms of each row, so for the pattern "MINimum" both
// "min" and "MINIMUM" match but "MINI" does not. The table ends at a row without a name, the first
// matching row wins, and *tag is written only on a match.
scpi_bool_t SCPI_ChoiceTag(const scpi_choice_def_t* options, const char* text, size_t len, int32_t* tag) {
    std::string wanted, shortForm, longForm;
    for (size_t i = 0; i < len; ++i) wanted.push_back(char(std::toupper(static_cast<unsigned char>(text[i]))));
    for (const scpi_choice_def_t* o = options; o && o->name; ++o) {
        ScpiShortLong(o->name, std::char_traits<char>::length(o->name), &shortForm, &longForm);
        if (wanted == shortForm || wanted == longForm) {
            *tag = o->tag;
            return true;
        }
    }
    return false;
}

scpi_bool_t SCPI_ParamBool(scpi_t* context, scpi_bool_t* value, scpi_bool_t mandatory) {
    const ScpiToken* t = Next(context, mandatory);
    if (!t) return false;
    if (t->type == ScpiTokenType::Mnemonic) {
        if (SameText(t->text, t->len, "ON")) *value = true;
        else if (SameText(t->text, t->len, "OFF")) *value = false;
        else return Fail(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
        return true;
    }
    // Any non-zero number is true, 0.5 and -1 included. A suffix is refused with -138.
    double number = 0;
    int unit = 0;
    if (!NumberValue(context, *t, &number, &unit, false)) return false;
    *value = number != 0;
    return true;
}

scpi_bool_t SCPI_ParamDouble(scpi_t* context, double* value, scpi_bool_t mandatory) {
    const ScpiToken* t = Next(context, mandatory);
    int unit = 0;
    return t && NumberValue(context, *t, value, &unit, false);
}

scpi_bool_t SCPI_ParamInt(scpi_t* context, int32_t* value, scpi_bool_t mandatory) {
    double number = 0;
    if (!SCPI_ParamDouble(context, &number, mandatory)) return false;
    // The range is checked before the cast, since converting a double that does not fit into
    // int32_t is undefined. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    if (number < double(INT32_MIN) || number > double(INT32_MAX))
        return Fail(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
    *value = int32_t(number);
    return true;
}

scpi_bool_t SCPI_ParamNumber(scpi_t* context, const scpi_choice_def_t* special, scpi_number_t* value,
                             scpi_bool_t mandatory) {
    const ScpiToken* t = Next(context, mandatory);
    if (!t) return false;
    *value = scpi_number_t{};
    if (t->type == ScpiTokenType::Mnemonic) {
        // Without a table of special keywords a mnemonic is the wrong kind of data (-104); with
        // one, only an unknown keyword is an error (-224).
        if (!special) return Fail(context, SCPI_ERROR_DATA_TYPE_ERROR);
        if (!SCPI_ChoiceTag(special, t->text, t->len, &value->tag))
            return Fail(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
        // For a keyword only special and tag carry meaning; value and unit keep the zeros set
        // above.
        value->special = true;
        return true;
    }
    return NumberValue(context, *t, &value->value, &value->unit, true);
}

scpi_bool_t SCPI_ParamChoice(scpi_t* context, const scpi_choice_def_t* options, int32_t* value,
                             scpi_bool_t mandatory) {
    const ScpiToken* t = Next(context, mandatory);
    if (!t) return false;
    // A missing table is an error of the calling handler and not of the sender, hence -310.
    if (!options) return Fail(context, SCPI_ERROR_SYSTEM_ERROR);
    std::string text;
    if (!KeywordText(*t, &text)) return Fail(context, SCPI_ERROR_DATA_TYPE_ERROR);
    if (!SCPI_ChoiceTag(options, text.data(), text.size(), value))
        return Fail(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
    return true;
}

// Accepts every kind of token and copies nothing: *value is the token's own pointer. The text has
// no terminator, so callers must use *len.
scpi_bool_t SCPI_ParamCharacters(scpi_t* context, const char** value, size_t* len, scpi_bool_t mandatory) {
    const ScpiToken* t = Next(context, mandatory);
    if (!t) return false;
    // A string without its quotes, a block without its header.
    if (t->type == ScpiTokenType::String || t->type == ScpiTokenType::Block) {
        *value = t->data;
        *len = t->dataLen;
    } else {
        *value = t->text;
        *len = t->len;
    }
    return true;
}

scpi_bool_t SCPI_ParamCopyText(scpi_t* context, char* buffer, size_t buffer_len, size_t* copy_len,
                               scpi_bool_t mandatory) {
    const ScpiToken* t = Next(context, mandatory);
    if (!t) return false;
    // The decoded text is built in the context's scratch string, which the next call overwrites;
    // the caller's buffer gets its own copy.
    std::string& text = context->scratch;
    text.clear();
    if (t->type == ScpiTokenType::String) {
        const char quote = t->text[0];
        // The interior it''s of a single-quoted string is 5 characters long and decodes to the 4
        // of it's: the first quote is stored and the second skipped. Quotes of the other kind are
        // copied unchanged.
        for (size_t i = 0; i < t->dataLen; ++i) {
            text.push_back(t->data[i]);
            if (t->data[i] == quote) ++i;  // a doubled quote stands for one
        }
    } else {
        text.assign(t->text, t->len);
    }
    size_t n = 0;
    // A buffer_len of 0 writes nothing, not even the terminator, and reports 0. With 4, the text
    // it's is cut to 3 characters plus the terminator; truncation still returns true, and copy_len
    // tells how much was stored.
    if (buffer_len > 0) {
        n = std::min(text.size(), buffer_len - 1);
        text.copy(buffer, n);
        buffer[n] = '\0';
    }
    if (copy_len) *copy_len = n;
    return true;
}

scpi_bool_t SCPI_ParamArbitraryBlock(scpi_t* context, const char** value, size_t* len, scpi_bool_t mandatory) {
    const ScpiToken* t = Next(context, mandatory);
    if (!t) return false;
    if (t->type != ScpiTokenType::Block) return Fail(context, SCPI_ERROR_DATA_TYPE_ERROR);
    *value = t->data;
    *len = t->dataLen;
    return true;
}

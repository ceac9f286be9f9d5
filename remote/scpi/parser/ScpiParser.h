#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Our SCPI parser layer: IEEE 488.2 program messages matched against a
// command table, with the API names the command handlers use. A program
// message is a run of units separated by ';' and ends at a newline or at the
// end of the input. After ';' a header without a leading ':' continues the
// previous header's path; common ('*') headers neither use nor move it. The
// replies of one program message form one response, separated by ';' and
// ended by one "\r\n". A unit that cannot be lexed, or whose header matches
// no pattern, runs nothing and ends its program message; errors queued by
// readers and handlers do not stop the units after them.

using scpi_bool_t = bool;
using scpi_result_t = int;
constexpr scpi_result_t SCPI_RES_OK = 1;
constexpr scpi_result_t SCPI_RES_ERR = -1;

struct scpi_t;
using scpi_command_callback_t = scpi_result_t (*)(scpi_t*);

// A pattern: upper case the short form, lower case the rest of the long
// form, ':' between levels, '#' a numeric suffix (1 when omitted), a final
// '?' a query; digits before '#' or the end of a level are literal.
struct scpi_command_t {
    const char* pattern;
    scpi_command_callback_t callback;
    int32_t tag;
    // For the command list: what a set takes or a query answers, what the
    // command sets, does or returns, and the values a set takes. The parser
    // reads none of them.
    const char* form = nullptr;
    const char* meaning = nullptr;
    const char* range = nullptr;
};

// Suffix text, unit kind, multiplier; matched without regard to case, first
// row wins.
struct scpi_unit_def_t {
    const char* name;
    int unit;
    double mult;
};

// Keyword pattern (short and long form as in headers) and its tag.
struct scpi_choice_def_t {
    const char* name;
    int32_t tag;
};

struct scpi_number_t {
    scpi_bool_t special = false;  // a keyword of the special table
    int32_t tag = 0;
    double value = 0;
    int unit = 0;  // 0 without a suffix
};

struct scpi_interface_t {
    int (*error)(scpi_t*, int_fast16_t);
    size_t (*write)(scpi_t*, const char*, size_t);
    int (*control)(scpi_t*, int, int);
    int (*flush)(scpi_t*);
    int (*reset)(scpi_t*);
};

enum : int16_t {
    SCPI_ERROR_NO_ERROR = 0,
    SCPI_ERROR_INVALID_CHARACTER = -101,
    SCPI_ERROR_INVALID_SEPARATOR = -103,
    SCPI_ERROR_DATA_TYPE_ERROR = -104,
    SCPI_ERROR_PARAMETER_NOT_ALLOWED = -108,
    SCPI_ERROR_MISSING_PARAMETER = -109,
    SCPI_ERROR_UNDEFINED_HEADER = -113,
    SCPI_ERROR_INVALID_SUFFIX = -131,
    SCPI_ERROR_SUFFIX_NOT_ALLOWED = -138,
    SCPI_ERROR_INVALID_STRING_DATA = -151,
    SCPI_ERROR_EXECUTION_ERROR = -200,
    SCPI_ERROR_DATA_OUT_OF_RANGE = -222,
    SCPI_ERROR_TOO_MUCH_DATA = -223,
    SCPI_ERROR_ILLEGAL_PARAMETER_VALUE = -224,
    SCPI_ERROR_SYSTEM_ERROR = -310,
};

// One lexed parameter of program data.
enum class ScpiTokenType { Mnemonic, Decimal, NonDecimal, String, Block };
struct ScpiToken {
    ScpiTokenType type = ScpiTokenType::Mnemonic;
    const char* text = nullptr;  // as sent: quotes, '#', suffix included
    size_t len = 0;
    const char* data = nullptr;  // string interior, block bytes, suffix of a number
    size_t dataLen = 0;
    double number = 0;           // value of a number before its suffix
};

class ScpiHeaderIndex;

struct scpi_t {
    const scpi_command_t* cmdlist = nullptr;
    const scpi_interface_t* interface = nullptr;
    const scpi_unit_def_t* units = nullptr;
    const char* idn[4] = {};
    char* buffer = nullptr;  // input buffer of SCPI_Input
    size_t buffer_length = 0;
    void* user_context = nullptr;

    // The unit being executed.
    std::shared_ptr<const ScpiHeaderIndex> index;
    const scpi_command_t* cmd = nullptr;
    std::vector<int32_t> numbers;  // its '#' suffixes, in pattern order
    std::vector<ScpiToken> params;
    size_t nextParam = 0;
    bool cmdError = false;         // an error was queued during the unit
    int unitResults = 0;           // results of the unit so far
    bool messageReplied = false;   // the program message has a reply
    std::string scratch;           // decoded string parameters
};

void SCPI_Init(scpi_t* context, const scpi_command_t* commands, const scpi_interface_t* interface,
               const scpi_unit_def_t* units, const char* idn1, const char* idn2, const char* idn3,
               const char* idn4, char* input_buffer, size_t input_buffer_length);
// Parses and runs the given bytes; true when no unit failed to lex or match.
scpi_bool_t SCPI_Parse(scpi_t* context, const char* data, size_t len);
// Our input: each call parses its own bytes through the input buffer; more
// than the buffer holds (less its terminator) runs nothing and queues -223.
int SCPI_Input(scpi_t* context, const char* data, int len);

void SCPI_ErrorPush(scpi_t* context, int16_t code);

// The header's '#' suffixes, default_value for omitted ones; false when the
// unit has fewer suffixes than asked.
scpi_bool_t SCPI_CommandNumbers(scpi_t* context, int32_t* numbers, size_t count, int32_t default_value);
int32_t SCPI_CmdTag(scpi_t* context);

// Parameter readers. A missing mandatory parameter queues -109, a wrong
// kind -104, an unknown suffix -131, a suffix where none is taken -138, a
// non-finite number or a keyword no row matches -224.
scpi_bool_t SCPI_ParamBool(scpi_t* context, scpi_bool_t* value, scpi_bool_t mandatory);
scpi_bool_t SCPI_ParamInt(scpi_t* context, int32_t* value, scpi_bool_t mandatory);
scpi_bool_t SCPI_ParamDouble(scpi_t* context, double* value, scpi_bool_t mandatory);
scpi_bool_t SCPI_ParamNumber(scpi_t* context, const scpi_choice_def_t* special, scpi_number_t* value,
                             scpi_bool_t mandatory);
scpi_bool_t SCPI_ParamChoice(scpi_t* context, const scpi_choice_def_t* options, int32_t* value,
                             scpi_bool_t mandatory);
// The parameter's text: a string without its quotes, else as sent.
scpi_bool_t SCPI_ParamCharacters(scpi_t* context, const char** value, size_t* len, scpi_bool_t mandatory);
// The text with doubled quotes undone, cut to buffer_len - 1 and terminated.
scpi_bool_t SCPI_ParamCopyText(scpi_t* context, char* buffer, size_t buffer_len, size_t* copy_len,
                               scpi_bool_t mandatory);
scpi_bool_t SCPI_ParamArbitraryBlock(scpi_t* context, const char** value, size_t* len, scpi_bool_t mandatory);

// Reply writers: a ',' before every result but the first of a unit, a ';'
// before the first result of a later unit of the same program message.
size_t SCPI_ResultCharacters(scpi_t* context, const char* data, size_t len);
size_t SCPI_ResultInt(scpi_t* context, int32_t value);
size_t SCPI_ResultBool(scpi_t* context, scpi_bool_t value);
size_t SCPI_ResultArbitraryBlock(scpi_t* context, const void* data, size_t len);
// A double as "%-13.6e".
size_t SCPI_ResultScientific(scpi_t* context, double value);

// The tag of the row whose pattern matches the keyword (short or long form,
// any case); false when none does.
scpi_bool_t SCPI_ChoiceTag(const scpi_choice_def_t* options, const char* text, size_t len, int32_t* tag);

/*
 * Runs program messages: SCPI_Parse takes the input unit by unit from the lexer, completes each
 * header with the path of the one before, looks it up in the index of the command table and lets
 * RunUnit call the handler. The handler gets its parameters, suffixes and reply state through the
 * shared scpi_t, which RunUnit sets up anew for each unit. SCPI_Init must come first, because
 * parsing needs the index it attaches. Errors go out through the interface's error callback,
 * replies through its write callback.
 */
#include "remote/scpi/parser/ScpiParser.h"

#include "remote/scpi/parser/ScpiHeaderIndex.h"
#include "remote/scpi/parser/ScpiLexer.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Indexes are built once per command table and shared by its contexts.
std::shared_ptr<const ScpiHeaderIndex> IndexOf(const scpi_command_t* table) {
    // The lock is held while an index is built, so two contexts starting at once on one table
    // cannot build it twice. The table's address is the key and entries are never removed, so a
    // table must stay in place and unchanged once used.
    static std::mutex lock;
    static std::map<const scpi_command_t*, std::shared_ptr<const ScpiHeaderIndex>> built;
    std::lock_guard<std::mutex> guard(lock);
    auto& index = built[table];
    if (!index) index = std::make_shared<ScpiHeaderIndex>(table);
    return index;
}

void Write(scpi_t* context, const char* data, size_t len) {
    if (context->interface && context->interface->write) context->interface->write(context, data, len);
}

// Ends the response only if something was replied. Clearing the flag makes a second call write
// nothing, which SCPI_Parse relies on at the end of its input.
void EndMessage(scpi_t* context) {
    if (context->messageReplied) Write(context, "\r\n", 2);
    context->messageReplied = false;
}

// The path a relative header continues: the previous header without its
// last level.
std::string PathOf(const std::string& header) {
    // "SOUR:VOLT" gives "SOUR:", so a following "CURR" is looked up as "SOUR:CURR". A header of
    // one level gives an empty path.
    const size_t colon = header.rfind(':');
    return colon == std::string::npos ? std::string() : header.substr(0, colon + 1);
}

// Readers and reply writers depend on these fields, so they are reset before the callback runs.
// messageReplied is left alone because it spans the units of a message. A row without a callback
// counts as a success, so parameters sent to it give -108.
void RunUnit(scpi_t* context, int row, ScpiUnit& unit) {
    context->cmd = &context->cmdlist[row];
    context->params = std::move(unit.params);
    context->nextParam = 0;
    context->cmdError = false;
    context->unitResults = 0;
    const scpi_result_t result = context->cmd->callback ? context->cmd->callback(context) : SCPI_RES_OK;
    // Parameters a handler left unread are an error only when it succeeded.
    if (result == SCPI_RES_OK && !context->cmdError && context->nextParam < context->params.size())
        SCPI_ErrorPush(context, SCPI_ERROR_PARAMETER_NOT_ALLOWED);
    context->params.clear();
    context->cmd = nullptr;
}

}  // namespace

// The tables, texts and input buffer are stored as pointers, so they must outlive the context.
// user_context is not touched.
void SCPI_Init(scpi_t* context, const scpi_command_t* commands, const scpi_interface_t* interface,
               const scpi_unit_def_t* units, const char* idn1, const char* idn2, const char* idn3,
               const char* idn4, char* input_buffer, size_t input_buffer_length) {
    context->cmdlist = commands;
    context->interface = interface;
    context->units = units;
    context->idn[0] = idn1;
    context->idn[1] = idn2;
    context->idn[2] = idn3;
    context->idn[3] = idn4;
    context->buffer = input_buffer;
    context->buffer_length = input_buffer_length;
    context->index = IndexOf(commands);
}

scpi_bool_t SCPI_Parse(scpi_t* context, const char* data, size_t len) {
    bool ok = true;
    std::string path;
    // Kept per thread so its levels keep their room from one message to the
    // next. Each unit splits it afresh and nothing reads it after the unit
    // has run, so a handler that parses in between does no harm.
    thread_local ScpiHeader header;
    size_t pos = 0;
    context->messageReplied = false;
    while (pos < len) {
        ScpiUnit unit;
        const int lexError = ScpiLexUnit(data + pos, len - pos, &unit);
        // Moves on before the unit is judged, so a failed one is not lexed again.
        pos += unit.consumed;
        bool endsMessage = unit.endsMessage;
        if (lexError) {
            SCPI_ErrorPush(context, int16_t(lexError));
            ok = false;
        } else if (unit.header) {
            std::string text(unit.header, unit.headerLen);
            const bool common = text[0] == '*';
            if (!common && text[0] != ':') text = path + text;
            std::vector<int32_t> numbers;
            const int row = ScpiSplitHeader(text.data(), text.size(), &header)
                                ? context->index->Find(header, &numbers)
                                : -1;
            if (row < 0) {
                SCPI_ErrorPush(context, SCPI_ERROR_UNDEFINED_HEADER);
                ok = false;
                // Drops the remaining units of the message. In "BAD;*RST\n" the first unit ends at
                // pos 4, after the ';', and the loop goes on to pos 9, past the newline, so *RST
                // does not run. If the unit itself ended with the newline, nothing more is
                // skipped.
                endsMessage = true;
                while (pos < len && data[pos - 1] != '\n') ++pos;
            } else {
                context->numbers = std::move(numbers);
                RunUnit(context, row, unit);
                // The path is kept without a leading ':', so that it can be put straight before a
                // relative header.
                if (!common) path = PathOf(text[0] == ':' ? text.substr(1) : text);
            }
        }
        if (endsMessage) {
            EndMessage(context);
            path.clear();
        }
    }
    EndMessage(context);
    return ok;
}

int SCPI_Input(scpi_t* context, const char* data, int len) {
    // One byte is kept for the terminator: a buffer of 16 takes at most 15 bytes. The result is -1
    // here, 0 when a unit failed to lex or match, and 1 otherwise.
    if (len < 0 || size_t(len) + 1 > context->buffer_length) {
        SCPI_ErrorPush(context, SCPI_ERROR_TOO_MUCH_DATA);
        return -1;
    }
    if (len > 0) std::memcpy(context->buffer, data, size_t(len));
    context->buffer[len] = '\0';
    return SCPI_Parse(context, context->buffer, size_t(len)) ? 1 : 0;
}

void SCPI_ErrorPush(scpi_t* context, int16_t code) {
    context->cmdError = true;
    if (context->interface && context->interface->error) context->interface->error(context, code);
}

scpi_bool_t SCPI_CommandNumbers(scpi_t* context, int32_t* numbers, size_t count, int32_t default_value) {
    // All or nothing: if the unit has fewer suffixes than asked for, every slot gets the default,
    // even those the header could have filled.
    if (!numbers || count > context->numbers.size()) {
        for (size_t i = 0; numbers && i < count; ++i) numbers[i] = default_value;
        return false;
    }
    for (size_t i = 0; i < count; ++i) numbers[i] = context->numbers[i];
    return true;
}

// Outside a running unit cmd is null and the tag is 0, a value a table row may also use.
int32_t SCPI_CmdTag(scpi_t* context) { return context->cmd ? context->cmd->tag : 0; }

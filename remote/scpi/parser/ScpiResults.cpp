// The reply writers of the parser layer.
#include "remote/scpi/parser/ScpiParser.h"

#include <cstdio>
#include <string>

namespace {

size_t WriteReply(scpi_t* context, const char* data, size_t len) {
    if (!context->interface || !context->interface->write) return 0;
    return context->interface->write(context, data, len);
}

// ',' between the results of a unit, ';' between the units of a message.
size_t Delimiter(scpi_t* context) {
    // Call this once per result, before its text, as it also does the counting. If the first unit
    // replies 1 and the second 2 and 3, the response reads "1;2,3". unitResults is tested first
    // because messageReplied is already true from the second result on.
    size_t n = 0;
    if (context->unitResults > 0) n = WriteReply(context, ",", 1);
    else if (context->messageReplied) n = WriteReply(context, ";", 1);
    context->unitResults++;
    context->messageReplied = true;
    return n;
}

}  // namespace

size_t SCPI_ResultCharacters(scpi_t* context, const char* data, size_t len) {
    const size_t n = Delimiter(context);
    return n + WriteReply(context, data, len);
}

size_t SCPI_ResultInt(scpi_t* context, int32_t value) {
    const std::string text = std::to_string(value);
    return SCPI_ResultCharacters(context, text.data(), text.size());
}

size_t SCPI_ResultBool(scpi_t* context, scpi_bool_t value) { return SCPI_ResultInt(context, value ? 1 : 0); }

size_t SCPI_ResultArbitraryBlock(scpi_t* context, const void* data, size_t len) {
    const std::string digits = std::to_string(len);
    // The head is '#', the number of length digits, then the length: 1234 bytes give "#41234" and
    // an empty block "#10". That digit count must itself be one digit, so len has to stay below
    // 1000000000.
    const std::string head = "#" + std::to_string(digits.size()) + digits;
    const size_t n = SCPI_ResultCharacters(context, head.data(), head.size());
    // Written directly, since another result call would put a ',' between head and data.
    return n + WriteReply(context, static_cast<const char*>(data), len);
}

size_t SCPI_ResultScientific(scpi_t* context, double value) {
    char text[64];
    // Short numbers are padded on the right: 1.5 becomes "1.500000e+00" and one blank, while -1.5
    // fills all 13 places.
    const int len = std::snprintf(text, sizeof text, "%-13.6e", value);
    return SCPI_ResultCharacters(context, text, len > 0 ? size_t(len) : 0);
}

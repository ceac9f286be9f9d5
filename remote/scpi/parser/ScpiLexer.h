#pragma once
#include "remote/scpi/parser/ScpiParser.h"

#include <vector>

// One program message unit as lexed: its header as sent and its parameters.
struct ScpiUnit {
    const char* header = nullptr;  // nullptr for an empty unit
    size_t headerLen = 0;
    std::vector<ScpiToken> params;
    bool endsMessage = false;  // ended by a newline or the end of the input
    size_t consumed = 0;       // bytes up to and including its terminator
};

// Lexes the unit at the start of [p, p + n). Returns 0, or the error code of
// a unit that cannot be lexed (-101, -103, -104, -151); then consumed
// reaches past the end of its program message.
int ScpiLexUnit(const char* p, size_t n, ScpiUnit* unit);

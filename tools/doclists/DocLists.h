#pragma once
// The SCPI command list and the PC-link code list, printed from their
// tables (tools/doclists writes them into doc/).
#include "functions/RemoteParamCodes.h"
#include "remote/scpi/parser/ScpiParser.h"

#include <string>
#include <vector>

namespace DocLists {

struct Family {
    const char* title;
    std::vector<scpi_command_t> rows;
};

// The instrument's command families, in table order, the channels' ranges
// for the model whose limits are in force.
std::vector<Family> Families();

// The lists as markdown; false (and a line on standard error) when a row
// lacks its text or the families do not hold the whole table.
bool ScpiList(const std::vector<Family>& families, const scpi_command_t* table, std::string* out);
bool CodeList(const std::vector<RemoteParamCodes::CodeInfo>& codes, std::string* out);

}  // namespace DocLists

// Key commands.
#include "remote/scpi/commands/ScpiContext.h"

const std::vector<scpi_command_t>& ScpiKeyRows() {
    static const std::vector<scpi_command_t> rows = {};
    return rows;
}

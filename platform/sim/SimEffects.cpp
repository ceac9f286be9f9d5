#include "platform/sim/SimEffects.h"

#include "platform/seams/Root.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace SimEffects {
namespace {

// The simulated board restarts by ending the program, successfully.
int Reboot(const CommandRunner::Args&) {
    std::fflush(nullptr);
    ::_exit(0);
}

// Commands whose effect the simulation carries out; every other command is
// only logged.
constexpr Row kRows[] = {
    {CommandRunner::kReboot, nullptr, 0, Reboot},
};

}  // namespace

const Row* Find(const CommandRunner::Args& args) {
    if (args.empty()) return nullptr;
    for (const Row& row : kRows) {
        if (!row.program || args[0] != row.program) continue;
        if (row.firstArg && (args.size() < 2 || args[1] != row.firstArg)) continue;
        return &row;
    }
    return nullptr;
}

CommandRunner::Args MapPaths(const CommandRunner::Args& args, unsigned pathArgs) {
    CommandRunner::Args mapped = args;
    for (size_t i = 0; i < mapped.size() && i < 32; ++i)
        if (pathArgs & (1u << i)) mapped[i] = Root::Path(mapped[i]);
    return mapped;
}

}  // namespace SimEffects

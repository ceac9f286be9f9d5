#pragma once
#include "platform/seams/CommandRunner.h"

// What commands do on the simulated board: one row per command that the
// system depends on. A command without a row is only logged (exit status 0).
// A new simulated command is a new row in SimEffects.cpp.
namespace SimEffects {

struct Row {
    const char* program;   // args[0]
    const char* firstArg;  // args[1] must equal it; nullptr matches any
    unsigned pathArgs;     // bit i: args[i] is a board path, mapped through the root
    int (*run)(const CommandRunner::Args& mapped);
};

// The row of a command, or nullptr.
const Row* Find(const CommandRunner::Args& args);

// The arguments with those that pathArgs marks mapped through Root::Path.
CommandRunner::Args MapPaths(const CommandRunner::Args& args, unsigned pathArgs);

}  // namespace SimEffects

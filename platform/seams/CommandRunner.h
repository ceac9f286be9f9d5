#pragma once
#include <functional>
#include <string>
#include <vector>

// The one road for every external command. Commands are argument vectors,
// never shell strings. On the instrument the program is forked and executed
// directly; in the simulation (WAVEGEN_ROOT set) nothing is executed: the
// command is appended as one line to <root>/var/log/commands.log and its
// simulated effect, if the table in platform/sim/SimEffects.cpp has one, is
// carried out. The one exception, the gadget drivers that a simulated board
// has for real, is platform/device/RealGadgets.h: those are logged and executed.
namespace CommandRunner {

using Args = std::vector<std::string>;
// A simulated effect; its result is the command's exit status. Arguments
// marked as board paths arrive mapped through the root.
using Effect = std::function<int(const Args&)>;

constexpr int kNoTimeout = 0;

// Runs the command and returns its exit status, or -1 when it could not run,
// when it was ended by a signal, or when it ran past timeoutMs (above 0) and
// was killed with everything it started.
int Run(const Args& args, int timeoutMs = kNoTimeout);

// The log line of a command: arguments joined by blanks, an argument with
// blanks, quotes or nothing in it written in single quotes.
std::string LogLine(const Args& args);

// Registers (or with an empty function removes) a simulated effect of a
// program name such as "modprobe" or "reboot", ahead of the table (tests).
// Bit i of pathArgs marks args[i] as a board path.
void SetEffect(const std::string& program, Effect effect, unsigned pathArgs = 0);

// The board's restart: {kReboot} syncs the file systems twice and calls
// reboot(RB_AUTOBOOT) on the instrument; in the simulation it is logged and,
// unless an effect replaces that, ends the program with status 0.
constexpr const char* kReboot = "reboot";

// The board's flush of every file system, the sync() system call. The
// simulation leaves the host's file systems alone: a machine-wide flush would
// wait on every other writer of the build machine, and the root's files read
// back alike without it.
void SyncFileSystems();

// The board path of the command log.
constexpr const char* kLogPath = "/var/log/commands.log";

}  // namespace CommandRunner

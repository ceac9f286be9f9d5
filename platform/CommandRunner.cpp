/*
 * Runs a command on the board or, on a simulated root, logs it and plays the effect registered for
 * its program. Run makes that choice: on the board a lone reboot becomes the system call and other
 * commands are forked and executed. One mutex covers both the log and the effect table.
 */
#include "platform/CommandRunner.h"

#include "platform/Root.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace CommandRunner {
namespace {

std::mutex gLock;
// A local static is built on first use, so the order in which globals are built does not matter.
std::map<std::string, Effect>& Effects() {
    static std::map<std::string, Effect> effects;
    return effects;
}

void MakeParents(const std::string& path) {
    // For "/a/b/c" this makes "/a" and "/a/b" and leaves the last part to the caller. Folders that
    // exist make mkdir fail, which is ignored.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        mkdir(path.substr(0, pos).c_str(), 0755);
}

void AppendLog(const std::string& line) {
    const std::string path = Root::Path(kLogPath);
    MakeParents(path);
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

int Execute(const Args& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execvp(argv[0], argv.data());
        // 127 is the shell's code for a command not found. _exit keeps the child from flushing
        // output buffers copied from the parent.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A program ended by a signal has no exit code and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The board's restart is the system call, not a program: flush the file
// systems and reboot. Returns only when the call fails.
int RebootBoard() {
    ::sync();
    ::sync();
    return ::reboot(RB_AUTOBOOT) == 0 ? 0 : -1;
}

bool IsReboot(const Args& args) { return args.size() == 1 && args[0] == kReboot; }

}  // namespace

std::string LogLine(const Args& args) {
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty()) line += ' ';
        const bool plain = !a.empty() && a.find_first_of(" \t\n'\"\\") == std::string::npos;
        if (plain) {
            line += a;
            continue;
        }
        line += '\'';
        // A quote inside closes the quoted text, adds an escaped quote and opens it again: it's
        // becomes 'it'\''s'.
        for (char c : a) line += (c == '\'') ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

int Run(const Args& args) {
    if (args.empty() || args[0].empty()) return -1;
    if (!Root::Simulated()) return IsReboot(args) ? RebootBoard() : Execute(args);
    // Copied under the lock and called after its release, so an effect may itself call Run or
    // SetEffect.
    Effect effect;
    {
        std::lock_guard<std::mutex> guard(gLock);
        AppendLog(LogLine(args));
        auto it = Effects().find(args[0]);
        if (it != Effects().end()) effect = it->second;
    }
    if (effect) return effect(args);
    if (IsReboot(args)) {
        // The simulated board restarts by ending the program, successfully.
        std::fflush(nullptr);
        ::_exit(0);
    }
    return 0;
}

void SetEffect(const std::string& program, Effect effect) {
    std::lock_guard<std::mutex> guard(gLock);
    if (effect)
        Effects()[program] = std::move(effect);
    else
        Effects().erase(program);
}

}  // namespace CommandRunner

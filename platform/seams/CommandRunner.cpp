#include "platform/seams/CommandRunner.h"

#include "platform/seams/Clock.h"
#include "platform/device/RealGadgets.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimEffects.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace CommandRunner {
namespace {

constexpr int64_t kLongestPollMs = 10;

struct Override {
    Effect effect;
    unsigned pathArgs;
};

std::mutex gLock;
std::map<std::string, Override>& Overrides() {
    static std::map<std::string, Override> overrides;
    return overrides;
}

void MakeParents(const std::string& path) {
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        mkdir(path.substr(0, pos).c_str(), 0755);
}

void AppendLog(const std::string& line) {
    const std::string path = Root::Path(kLogPath);
    MakeParents(path);
    if (FILE* f = std::fopen(path.c_str(), "ae")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Only an interrupted wait is tried again: ECHILD (SIGCHLD ignored, the child
// already reaped) or any other error ends the wait.
bool Reap(pid_t pid, int& status, int options, bool& gone) {
    while (true) {
        const pid_t r = waitpid(pid, &status, options);
        if (r == pid) {
            gone = true;
            return true;
        }
        if (r == 0) {
            gone = false;
            return true;
        }
        if (errno != EINTR) return false;
    }
}

void Kill(pid_t pid) {
    // The child leads its own process group, so what it started dies with it.
    if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
}

// In the child between fork and exec: only the standard three descriptors go
// on to the program, whatever the process opened without close-on-exec (a
// library's socket, a lock).
void CloseAllButStandard(long openMax) {
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return;
    for (long fd = 3; fd < openMax; ++fd) ::close(int(fd));
}

int Execute(const Args& args, int timeoutMs) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const bool timed = timeoutMs > 0;
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (timed) setpgid(0, 0);
        CloseAllButStandard(openMax);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (timed) setpgid(pid, pid);  // either side may run first
    int status = 0;
    bool gone = false;
    if (!timed) {
        if (!Reap(pid, status, 0, gone)) return -1;
    } else {
        const int64_t deadline = Clock::NowMs() + timeoutMs;
        int64_t pollMs = 1;
        while (true) {
            if (!Reap(pid, status, WNOHANG, gone)) return -1;
            if (gone) break;
            const int64_t left = deadline - Clock::NowMs();
            if (left <= 0) {
                Kill(pid);
                Reap(pid, status, 0, gone);
                return -1;
            }
            Clock::SleepMs(std::min(pollMs, left));
            pollMs = std::min(pollMs * 2, kLongestPollMs);
        }
    }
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
        for (char c : a) line += (c == '\'') ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

int Run(const Args& args, int timeoutMs) {
    if (args.empty() || args[0].empty()) return -1;
    if (!Root::Simulated()) return IsReboot(args) ? RebootBoard() : Execute(args, timeoutMs);
    // A real gadget driver's command is logged and run; nothing else is.
    const bool real = RealGadgets::Command(args);
    Effect effect;
    unsigned pathArgs = 0;
    {
        std::lock_guard<std::mutex> guard(gLock);
        AppendLog(LogLine(args));
        auto it = Overrides().find(args[0]);
        if (real) {
            // runs below, outside the lock
        } else if (it != Overrides().end()) {
            effect = it->second.effect;
            pathArgs = it->second.pathArgs;
        } else if (const SimEffects::Row* row = SimEffects::Find(args)) {
            effect = row->run;
            pathArgs = row->pathArgs;
        }
    }
    if (real) return Execute(args, timeoutMs);
    return effect ? effect(SimEffects::MapPaths(args, pathArgs)) : 0;
}

void SyncFileSystems() {
    if (!Root::Simulated()) ::sync();
}

void SetEffect(const std::string& program, Effect effect, unsigned pathArgs) {
    std::lock_guard<std::mutex> guard(gLock);
    if (effect)
        Overrides()[program] = Override{std::move(effect), pathArgs};
    else
        Overrides().erase(program);
}

}  // namespace CommandRunner

// Start-up own time of the real program: it is started N times (default 10),
// each time on a fresh simulated root laid out by the launcher's script,
// offscreen, and stopped once it has painted. Own time is the moment of the
// first paint, counted from the fork (so loading and relocating the program
// count), minus the waits of its GUI thread on the clock seam (the board's
// fixed waits, as long as they lasted). Goal: median at most 300 ms.
//
//   wavegen_startup_bench [--starts N] [--wavegen PATH]
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kStopTimeoutMs = 10000;
constexpr double kGoalMedianMs = 300;
constexpr const char* kLine = "start-up:";
constexpr const char* kTail = "paint at %" SCNd64 " us, waits %" SCNd64 " us, GUI-thread CPU %" SCNd64 " us";

int64_t NowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct Start {
    double paintMs = 0;  // after the fork
    double waitsMs = 0;
    double guiCpuMs = 0;  // less shaken by a busy machine than the own time
    double ownMs() const { return paintMs - waitsMs; }
};

// Runs a program to its end; true when it exits with 0.
bool RunToEnd(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RemoveOne(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

void RemoveTree(const std::string& dir) { nftw(dir.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

// Reads the child's output until a whole line starting with `kLine` has come
// or the deadline passed; the rest of its output is dropped.
bool ReadStartupLine(int fd, int64_t deadlineUs, std::string& line) {
    std::string pending;
    char buf[4096];
    for (;;) {
        const int64_t leftMs = (deadlineUs - NowUs()) / 1000;
        if (leftMs <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(leftMs)) <= 0) continue;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        pending.append(buf, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const size_t at = pending.find(kLine);
            if (at < end) {
                line = pending.substr(at, end - at);
                return true;
            }
        }
    }
}

// Ends the child with SIGTERM (SIGKILL when it does not go), draining its
// output meanwhile so it never blocks on a full pipe.
void Stop(pid_t pid, int fd) {
    kill(pid, SIGTERM);
    const int64_t deadline = NowUs() + int64_t(kStopTimeoutMs) * 1000;
    char buf[4096];
    for (;;) {
        const int64_t leftMs = (deadline - NowUs()) / 1000;
        if (leftMs <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(leftMs)) > 0 && read(fd, buf, sizeof buf) <= 0) break;
    }
    close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool StartOnce(const std::string& wavegen, const std::string& sourceDir, Start& start) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/wavegen-startup-XXXXXX";
    if (!mkdtemp(&dir[0])) {
        std::perror("mkdtemp");
        return false;
    }
    bool ok = RunToEnd({"bash", sourceDir + "/tools/layout-root.sh", dir});
    if (!ok) std::fprintf(stderr, "laying out %s failed\n", dir.c_str());
    int out[2] = {-1, -1};
    if (ok && pipe2(out, O_CLOEXEC) != 0) ok = false;
    if (ok) {
        setenv("WAVEGEN_ROOT", dir.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int64_t forkUs = NowUs();
        const pid_t pid = fork();
        if (pid == 0) {
            const int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            execl(wavegen.c_str(), wavegen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        ok = pid > 0 && ReadStartupLine(out[0], forkUs + int64_t(kStartTimeoutMs) * 1000, line);
        int64_t paintUs = 0, waitsUs = 0, cpuUs = 0;
        const size_t tail = line.find("paint at ");
        if (ok && (tail == std::string::npos || std::sscanf(line.c_str() + tail, kTail, &paintUs, &waitsUs, &cpuUs) != 3))
            ok = false;
        if (ok) {
            start.paintMs = double(paintUs - forkUs) / 1000;
            start.waitsMs = double(waitsUs) / 1000;
            start.guiCpuMs = double(cpuUs) / 1000;
        } else {
            std::fprintf(stderr, "no start-up line from %s%s%s\n", wavegen.c_str(), line.empty() ? "" : ": ",
                         line.c_str());
        }
        if (pid > 0) Stop(pid, out[0]);
    }
    RemoveTree(dir);
    return ok;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintRow(const char* name, const std::vector<double>& v) {
    std::printf("%-20s min %7.1f  median %7.1f  max %7.1f ms\n", name, *std::min_element(v.begin(), v.end()),
                Median(v), *std::max_element(v.begin(), v.end()));
}

std::string LoadAverage() {
    char text[128] = "?";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f)) text[0] = '\0';
        std::fclose(f);
    }
    text[std::strcspn(text, "\n")] = '\0';
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int starts = 10;
    std::string wavegen = WAVEGEN_BINARY;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--starts") == 0) starts = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--wavegen") == 0) wavegen = argv[i + 1];
    }
    std::printf("start-up of %s, %d starts, load average %s\n", wavegen.c_str(), starts, LoadAverage().c_str());
    std::vector<double> paint, waits, own, cpu;
    for (int i = 1; i <= starts; ++i) {
        Start s;
        if (!StartOnce(wavegen, WAVEGEN_SOURCE_DIR, s)) return 1;
        std::printf("start %2d: first paint %7.1f ms after the fork, fixed waits %7.1f ms, own time %6.1f ms, "
                    "GUI-thread CPU %6.1f ms\n",
                    i, s.paintMs, s.waitsMs, s.ownMs(), s.guiCpuMs);
        std::fflush(stdout);
        paint.push_back(s.paintMs);
        waits.push_back(s.waitsMs);
        own.push_back(s.ownMs());
        cpu.push_back(s.guiCpuMs);
    }
    PrintRow("first paint", paint);
    PrintRow("fixed waits", waits);
    PrintRow("own time", own);
    PrintRow("GUI-thread CPU", cpu);
    std::printf("goal: own time median at most %.0f ms; load average now %s\n", kGoalMedianMs, LoadAverage().c_str());
    return 0;
}

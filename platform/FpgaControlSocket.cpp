/*
 * Takes text commands over a Unix socket and carries them out on the simulated FPGAs: key presses,
 * knob steps, reads, scripted values and the access log. Start binds the socket and starts one
 * thread, which serves one client at a time and passes each line to Handle. A command's reply has
 * its data lines first and a line with "ok" or "err" last, except for the bare errors. Stop wakes
 * the thread through a pipe, joins it and then closes the descriptors.
 */
#include "platform/FpgaControlSocket.h"

#include "platform/Root.h"
#include "platform/SimFpga.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Words = std::vector<std::string>;

constexpr int kDefaultHoldMs = 100;
constexpr int kMaxHoldMs = 60000;
constexpr int kMaxKnobSteps = 1000;
constexpr int kBlockWordsPerLine = 16;

// Decimal, or hexadecimal with 0x; the whole word, within [lo, hi].
bool Number(const std::string& word, unsigned long long lo, unsigned long long hi, unsigned long long& out) {
    // strtoull itself takes a sign and would turn -1 into the largest value.
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    // A bare "0x" does not count as hexadecimal; read as decimal it stops at the x and is refused.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    errno = 0;
    char* end = nullptr;
    out = std::strtoull(word.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // errno catches a value above 64 bits. The end pointer must have moved and reached the end of
    // the word, so "12ab" and an empty number fail.
    return errno == 0 && end && *end == '\0' && end != word.c_str() + (hex ? 2 : 0) && out >= lo && out <= hi;
}

// Word 0 is the command's name, so arguments count from 1. A failed check leaves its reason in
// error; callers chain the checks with ||, so the first failure is the one reported. The words are
// held by reference and must outlive this.
struct Args {
    const Words& w;
    std::string error;
    bool Get(size_t i, unsigned long long lo, unsigned long long hi, unsigned long long& out, const char* what) {
        if (i >= w.size()) {
            error = std::string("missing ") + what;
            return false;
        }
        if (!Number(w[i], lo, hi, out)) {
            error = std::string("bad ") + what + " '" + w[i] + "'";
            return false;
        }
        return true;
    }
    // A missing word counts as success and leaves out as it was, so the caller's initial value is
    // the default.
    bool Opt(size_t i, unsigned long long lo, unsigned long long hi, unsigned long long& out, const char* what) {
        return i >= w.size() || Get(i, lo, hi, out, what);
    }
    // The limit includes the command's name: 3 allows two arguments.
    bool Count(size_t most) {
        if (w.size() <= most) return true;
        error = "too many arguments";
        return false;
    }
};

std::string Ok(const std::string& rest = "") { return rest.empty() ? "ok\n" : "ok " + rest + "\n"; }
std::string Err(const std::string& why) { return "err " + why + "\n"; }

std::string Hex(unsigned long long v) {
    // Room enough: "0x", at most 16 digits and the final null make 19.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", v);
    return text;
}

std::string KeyReply(bool raised) { return Ok(raised ? "sigio" : "no-sigio"); }

std::string CmdKey(Args& a) {
    unsigned long long scan = 0, hold = kDefaultHoldMs;
    if (!a.Get(1, 0, 255, scan, "scan code") || !a.Opt(2, 0, kMaxHoldMs, hold, "hold ms") || !a.Count(3))
        return Err(a.error);
    return KeyReply(SimFpga::Instance().HoldKey(uint8_t(scan), int(hold)));
}

// Unlike key, this has no default and needs the hold time given.
std::string CmdLong(Args& a) {
    unsigned long long scan = 0, hold = 0;
    if (!a.Get(1, 0, 255, scan, "scan code") || !a.Get(2, 0, kMaxHoldMs, hold, "hold ms") || !a.Count(3))
        return Err(a.error);
    return KeyReply(SimFpga::Instance().HoldKey(uint8_t(scan), int(hold)));
}

std::string CmdKnob(Args& a) {
    if (a.w.size() < 2 || (a.w[1] != "up" && a.w[1] != "down")) return Err("knob needs up or down");
    unsigned long long steps = 1;
    if (!a.Opt(2, 1, kMaxKnobSteps, steps, "step count") || !a.Count(3)) return Err(a.error);
    const uint8_t scan = a.w[1] == "up" ? SimFpga::kKnobUp : SimFpga::kKnobDown;
    bool raised = true;
    // HoldKey stands before the && so that the remaining steps still run after one returns false;
    // a single false makes the whole reply "no-sigio".
    for (unsigned long long i = 0; i < steps; ++i) raised = SimFpga::Instance().HoldKey(scan, 0) && raised;
    return KeyReply(raised);
}

std::string CmdRead(Args& a) {
    unsigned long long fpga = 0, reg = 0, n = 1;
    if (!a.Get(1, 0, 1, fpga, "fpga") || !a.Get(2, 0, 0xFFFF, reg, "register") || !a.Opt(3, 1, 8, n, "byte count") ||
        !a.Count(4))
        return Err(a.error);
    const uint64_t v = SimFpga::Instance().Peek(int(fpga), unsigned(reg));
    // Keeps the low n bytes: n = 2 gives the mask 0xFFFF. 8 is handled apart because shifting a
    // 64-bit value by 64 is undefined.
    return Ok(Hex(n == 8 ? v : v & ((1ULL << (8 * n)) - 1)));
}

std::string CmdBlock(Args& a) {
    // The largest count stands for no limit, so without the argument the words run to the end of
    // the block.
    unsigned long long fpga = 0, reg = 0, bank = 0, from = 0, count = ~0ULL;
    if (!a.Get(1, 0, 1, fpga, "fpga") || !a.Get(2, 0, 0xFFFF, reg, "register") || !a.Get(3, 0, 255, bank, "bank") ||
        !a.Opt(4, 0, 0xFFFFFFFF, from, "start") || !a.Opt(5, 0, 0xFFFFFFFF, count, "count") || !a.Count(6))
        return Err(a.error);
    const std::vector<uint16_t> words = SimFpga::Instance().Block(int(fpga), unsigned(reg), int(bank));
    std::string out, line;
    size_t shown = 0;
    // A start past the end shows nothing and still replies "ok 0".
    for (size_t i = size_t(from); i < words.size() && shown < count; ++i, ++shown) {
        // A space, four digits for a 16-bit word and the final null take 6 of the 8 bytes.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%04x", line.empty() ? "" : " ", words[i]);
        line += hex;
        // shown is raised after this test, hence the + 1: the line is closed with its 16th word.
        // Clearing it also drops the space before the next word.
        if ((shown + 1) % kBlockWordsPerLine == 0) {
            out += line + "\n";
            line.clear();
        }
    }
    if (!line.empty()) out += line + "\n";
    return out + Ok(std::to_string(shown));
}

std::string CmdScript(Args& a) {
    unsigned long long fpga = 0, reg = 0;
    if (!a.Get(1, 0, 1, fpga, "fpga") || !a.Get(2, 0, 0xFFFF, reg, "register")) return Err(a.error);
    if (a.w.size() < 4) return Err("missing value");
    std::vector<uint64_t> values;
    // All the values are parsed before Script is called, so one bad value leaves the register's
    // script unchanged.
    for (size_t i = 3; i < a.w.size(); ++i) {
        unsigned long long v = 0;
        if (!a.Get(i, 0, ~0ULL, v, "value")) return Err(a.error);
        values.push_back(v);
    }
    SimFpga::Instance().Script(int(fpga), unsigned(reg), values);
    return Ok();
}

std::string CmdUnscript(Args& a) {
    unsigned long long fpga = 0, reg = 0;
    if (!a.Get(1, 0, 1, fpga, "fpga") || !a.Get(2, 0, 0xFFFF, reg, "register") || !a.Count(3)) return Err(a.error);
    SimFpga::Instance().Unscript(int(fpga), unsigned(reg));
    return Ok();
}

std::string CmdLog(Args& a) {
    if (!a.Count(2)) return Err(a.error);
    if (a.w.size() == 2) {
        if (a.w[1] != "clear") return Err("log takes only 'clear'");
        SimFpga::Instance().ClearLog();
        return Ok();
    }
    // A local copy, so the lines sent and the count after them agree even if accesses go on
    // meanwhile.
    const std::vector<SimFpga::Access> log = SimFpga::Instance().Log();
    std::string out;
    for (const SimFpga::Access& access : log) out += SimFpga::Format(access) + "\n";
    return out + Ok(std::to_string(log.size()));
}

std::string CmdHelp(Args&) {
    return "key SCAN [HOLD_MS]\nlong SCAN MS\nknob up|down [N]\nread FPGA REG [N]\n"
           "block FPGA REG BANK [FROM [COUNT]]\nscript FPGA REG VALUE...\nunscript FPGA REG\nlog [clear]\n" +
           Ok();
}

struct Command {
    const char* name;
    std::string (*run)(Args&);
};
// Handle looks names up here, exactly and with case. A new command needs a row here and its line
// in CmdHelp.
constexpr Command kCommands[] = {
    {"key", CmdKey},       {"long", CmdLong},         {"knob", CmdKnob}, {"read", CmdRead}, {"block", CmdBlock},
    {"script", CmdScript}, {"unscript", CmdUnscript}, {"log", CmdLog},   {"help", CmdHelp},
};

bool SendAll(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // send may take just a part, so the loop goes on from what was sent. MSG_NOSIGNAL turns a
        // client that has left into an error here; SIGPIPE would by default end the program.
        const ssize_t r = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        sent += size_t(r);
    }
    return true;
}

}  // namespace

// Splits at white space, so an argument cannot contain a blank and repeated blanks do no harm. The
// reply is returned and not sent, which keeps this free of the connection.
std::string FpgaControlSocket::Handle(const std::string& line) {
    std::istringstream in(line);
    Words words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return Err("empty command");
    for (const Command& c : kCommands) {
        if (words[0] == c.name) {
            Args args{words, {}};
            return c.run(args);
        }
    }
    return Err("unknown command '" + words[0] + "'");
}

bool FpgaControlSocket::Start() {
    // A second call while the socket is open changes nothing.
    if (listen_ >= 0) return true;
    path_ = Root::Path(kPath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // >= leaves room for the final null, which the copy below includes.
    if (path_.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "fpga socket path too long: %s\n", path_.c_str());
        return false;
    }
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    const std::string dir = path_.substr(0, path_.rfind('/'));
    // Makes the last folder only. The result is not checked, since the folder may exist; if it is
    // really missing, bind fails below.
    mkdir(dir.c_str(), 0755);
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) return false;
    struct stat st;
    // A socket left by an earlier run would make bind fail, so it goes first. lstat looks at the
    // entry itself and not at a link's target.
    if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
    // Only this user may press keys or read the FPGAs.
    const mode_t old = umask(0177);
    const bool bound = ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // The mask gave the socket mode 0600. It belongs to the whole process, so it is put back at
    // once.
    umask(old);
    if (!bound || ::listen(listen_, 8) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "fpga socket %s: %s\n", path_.c_str(), std::strerror(errno));
        // The thread has not started yet, so this skips the join and just closes and unlinks.
        Stop();
        return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void FpgaControlSocket::Stop() {
    if (thread_.joinable()) {
        // The byte is never read, so the pipe stays readable and each later poll sees the stop as
        // well.
        const char byte = 0;
        while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    // Closed after the join, so the thread cannot poll a number that has been closed and given out
    // again. The -1 makes a second Stop harmless and lets Start run anew.
    for (int* fd : {&listen_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

// The zero timeout makes this a question and not a wait.
bool FpgaControlSocket::Woken() const {
    pollfd p{wake_[0], POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

bool FpgaControlSocket::WaitFor(int fd, short& events) const {
    while (true) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Looked at before the other descriptor, so a stop wins over input that is already there.
        // False tells the caller to end, for a stop and for a failed poll alike.
        if (p[1].revents) return false;
        // May hold a hang-up or error without POLLIN. Serve tests for that, while ServeClient lets
        // recv report it.
        events = p[0].revents;
        return true;
    }
}

void FpgaControlSocket::Serve() {
    // Key interrupts go to the program's own threads.
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    // Holds for this thread alone; a SIGIO sent to the process then goes to a thread that has not
    // blocked it.
    pthread_sigmask(SIG_BLOCK, &io, nullptr);
    while (true) {
        short events;
        if (!WaitFor(listen_, events)) return;
        if (!(events & POLLIN)) continue;
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ServeClient(client);
        ::close(client);
        // ServeClient returns the same way for a client that left and for a stop, so the pipe is
        // asked again.
        if (Woken()) return;
    }
}

void FpgaControlSocket::ServeClient(int client) {
    // Carries an unfinished line from one recv to the next: after "help\nkn" the first command is
    // answered and "kn" waits for its rest.
    std::string pending;
    char buf[512];
    while (true) {
        short events;
        if (!WaitFor(client, events)) return;
        const ssize_t r = ::recv(client, buf, sizeof buf, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;
        pending.append(buf, size_t(r));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // Accepts lines that end in a carriage return and a newline.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!SendAll(client, Handle(line))) return;
        }
        // Measures just the unfinished rest, after the complete lines are gone. This bounds the
        // memory a client can fill without sending a newline; the connection ends, as the start of
        // its next command is unknown.
        if (pending.size() > kMaxLine) {
            SendAll(client, Err("line too long"));
            return;
        }
    }
}

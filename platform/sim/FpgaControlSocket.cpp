/*
 * Serves a text protocol on a Unix stream socket through which a client presses keys, turns the
 * knob and reads, scripts or logs the simulated FPGAs. Serve accepts connections and gives each
 * its own thread, ServeClient cuts the byte stream into lines, and Handle splits a line into words
 * and runs the matching kCommands function on them through Args. The socket threads block in
 * WaitFor, which also watches the wake pipe, so Stop can end them with one byte and join them
 * before it closes the descriptors they use.
 */
#include "platform/sim/FpgaControlSocket.h"

#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cctype>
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

// Decimal digits, or "0x" and hexadecimal digits: the whole word, nothing
// else (no sign, blank or NUL), within [lo, hi].
bool Number(const std::string& word, unsigned long long lo, unsigned long long hi, unsigned long long& out) {
    // A bare "0x" is too short to count as hexadecimal, so it is read as decimal and fails at the
    // x.
    const bool hex = word.size() > 2 && word[0] == '0' && word[1] == 'x';
    const size_t from = hex ? 2 : 0;
    if (word.size() == from || word.size() - from > 20) return false;
    for (size_t i = from; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (!(hex ? std::isxdigit(c) : std::isdigit(c))) return false;
    }
    // strtoull reports overflow through errno, so it is cleared first: 99999999999999999999 has
    // twenty digits, passes the checks above and is refused here by ERANGE.
    errno = 0;
    out = std::strtoull(word.c_str() + from, nullptr, hex ? 16 : 10);
    return errno == 0 && out >= lo && out <= hi;
}

// A word as an error reply quotes it: bytes that are no printable ASCII
// become '?', so a reply stays one line of text.
std::string Quoted(const std::string& word) {
    std::string text = "'";
    for (char c : word) text += (c >= 0x20 && c < 0x7f) ? c : '?';
    return text + "'";
}

// The words of one command with the checks its function runs on them. Index 0 is the command name,
// so arguments start at 1. A failed check leaves its reason in error, and the commands chain the
// checks with || so that the first failure is the one reported.
struct Args {
    const Words& w;
    const std::atomic<bool>* cancel;
    std::string error;
    bool Get(size_t i, unsigned long long lo, unsigned long long hi, unsigned long long& out, const char* what) {
        if (i >= w.size()) {
            error = std::string("missing ") + what;
            return false;
        }
        if (!Number(w[i], lo, hi, out)) {
            error = std::string("bad ") + what + " " + Quoted(w[i]);
            return false;
        }
        return true;
    }
    // A missing optional word leaves out untouched, so the caller sets the default before the
    // call; a word that is present must still pass Get.
    bool Opt(size_t i, unsigned long long lo, unsigned long long hi, unsigned long long& out, const char* what) {
        return i >= w.size() || Get(i, lo, hi, out, what);
    }
    bool Count(size_t most) {
        if (w.size() <= most) return true;
        error = "too many arguments";
        return false;
    }
};

std::string Ok(const std::string& rest = "") { return rest.empty() ? "ok\n" : "ok " + rest + "\n"; }
std::string Err(const std::string& why) { return "err " + why + "\n"; }

std::string Hex(unsigned long long v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", v);
    return text;
}

std::string KeyReply(bool raised) { return Ok(raised ? "sigio" : "no-sigio"); }

std::string CmdKey(Args& a) {
    unsigned long long scan = 0, hold = kDefaultHoldMs;
    if (!a.Get(1, 0, 255, scan, "scan code") || !a.Opt(2, 0, kMaxHoldMs, hold, "hold ms") || !a.Count(3))
        return Err(a.error);
    return KeyReply(SimFpga::Instance().HoldKey(uint8_t(scan), int(hold), a.cancel));
}

std::string CmdLong(Args& a) {
    unsigned long long scan = 0, hold = 0;
    if (!a.Get(1, 0, 255, scan, "scan code") || !a.Get(2, 0, kMaxHoldMs, hold, "hold ms") || !a.Count(3))
        return Err(a.error);
    return KeyReply(SimFpga::Instance().HoldLongKey(uint8_t(scan), int(hold), a.cancel));
}

std::string CmdKnob(Args& a) {
    if (a.w.size() < 2 || (a.w[1] != "up" && a.w[1] != "down")) return Err("knob needs up or down");
    unsigned long long steps = 1;
    if (!a.Opt(2, 1, kMaxKnobSteps, steps, "step count") || !a.Count(3)) return Err(a.error);
    const uint8_t scan = a.w[1] == "up" ? SimFpga::kKnobUp : SimFpga::kKnobDown;
    bool raised = true;
    // Each step is a key press with no hold time. HoldKey stands before && so that it runs even
    // after an earlier step returned false.
    for (unsigned long long i = 0; i < steps && !(a.cancel && *a.cancel); ++i)
        raised = SimFpga::Instance().HoldKey(scan, 0, a.cancel) && raised;
    return KeyReply(raised);
}

std::string CmdRead(Args& a) {
    unsigned long long fpga = 0, reg = 0, n = 1;
    if (!a.Get(1, 0, 1, fpga, "fpga") || !a.Get(2, 0, 0xFFFF, reg, "register") || !a.Opt(3, 1, 8, n, "byte count") ||
        !a.Count(4))
        return Err(a.error);
    const uint64_t v = SimFpga::Instance().Peek(int(fpga), unsigned(reg));
    // A shift by 64 bits would be undefined, so eight bytes skip the mask. For two bytes the mask
    // is (1 << 16) - 1 = 0xffff, which keeps the low 16 bits.
    return Ok(Hex(n == 8 ? v : v & ((1ULL << (8 * n)) - 1)));
}

// The elements a block command names, FPGA REG BANK [FROM [COUNT]], copied
// out of the memory (only they: a read of one element of 16M copies one).
bool BlockSpan(Args& a, std::vector<uint16_t>& span) {
    unsigned long long fpga = 0, reg = 0, bank = 0, from = 0, count = ~0ULL;
    if (!a.Get(1, 0, 1, fpga, "fpga") || !a.Get(2, 0, 0xFFFF, reg, "register") || !a.Get(3, 0, 255, bank, "bank") ||
        !a.Opt(4, 0, 0xFFFFFFFF, from, "start") || !a.Opt(5, 0, 0xFFFFFFFF, count, "count") || !a.Count(6))
        return false;
    span = SimFpga::Instance().Block(int(fpga), unsigned(reg), int(bank), size_t(from),
                                     size_t(std::min<unsigned long long>(count, SIZE_MAX)));
    return true;
}

// Each element as four hex digits and a blank, or a line end after every
// kBlockWordsPerLine-th and the last. Written in place, a table look-up per
// digit: with a formatted print per element, a 16M-element memory took
// minutes on the emulated board.
std::string CmdBlock(Args& a) {
    std::vector<uint16_t> span;
    if (!BlockSpan(a, span)) return Err(a.error);
    constexpr char kDigits[] = "0123456789abcdef";
    // Five characters per element, blank-filled so that the loop writes only digits and line ends.
    // Element 0x1a2f becomes "1a2f" and a blank; with 17 elements, line ends follow the 16th and
    // the 17th.
    std::string out(span.size() * 5, ' ');
    char* p = &out[0];
    for (size_t i = 0; i < span.size(); ++i, p += 5) {
        const uint16_t w = span[i];
        p[0] = kDigits[w >> 12];
        p[1] = kDigits[(w >> 8) & 15];
        p[2] = kDigits[(w >> 4) & 15];
        p[3] = kDigits[w & 15];
        if ((i + 1) % kBlockWordsPerLine == 0 || i + 1 == span.size()) p[4] = '\n';
    }
    out += Ok(std::to_string(span.size()));
    return out;
}

// Two memories of millions of elements compare by their digests, without a
// dump of tens of MB through a slow link.
std::string CmdDigest(Args& a) {
    std::vector<uint16_t> span;
    if (!BlockSpan(a, span)) return Err(a.error);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The elements' bytes as they lie: the board and the PC are both little-endian.
    hash.addData(reinterpret_cast<const char*>(span.data()), int(span.size() * 2));
    return Ok(std::to_string(span.size()) + " " + hash.result().toHex().toStdString());
}

std::string CmdScript(Args& a) {
    unsigned long long fpga = 0, reg = 0;
    if (!a.Get(1, 0, 1, fpga, "fpga") || !a.Get(2, 0, 0xFFFF, reg, "register")) return Err(a.error);
    if (a.w.size() < 4) return Err("missing value");
    if (a.w.size() - 3 > FpgaControlSocket::kMaxScriptValues)
        return Err("at most " + std::to_string(FpgaControlSocket::kMaxScriptValues) + " values");
    std::vector<uint64_t> values;
    for (size_t i = 3; i < a.w.size(); ++i) {
        unsigned long long v = 0;
        if (!a.Get(i, 0, ~0ULL, v, "value")) return Err(a.error);
        values.push_back(v);
    }
    // Reached only once every value has parsed, so a bad one late in the line changes nothing.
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
    const std::vector<SimFpga::Access> log = SimFpga::Instance().Log();
    std::string out;
    for (const SimFpga::Access& access : log) out += SimFpga::Format(access) + "\n";
    return out + Ok(std::to_string(log.size()));
}

std::string CmdHelp(Args&) {
    return "key SCAN [HOLD_MS]\nlong SCAN MS\nknob up|down [N]\nread FPGA REG [N]\n"
           "block FPGA REG BANK [FROM [COUNT]]\ndigest FPGA REG BANK [FROM [COUNT]]\n"
           "script FPGA REG VALUE...\nunscript FPGA REG\nlog [clear]\n" +
           Ok();
}

struct Command {
    const char* name;
    std::string (*run)(Args&);
};
// Handle searches this table for an exact, case-sensitive match. A new command needs an entry here
// and its own line in CmdHelp, whose text is not built from the table.
constexpr Command kCommands[] = {
    {"key", CmdKey},         {"long", CmdLong},     {"knob", CmdKnob},         {"read", CmdRead},
    {"block", CmdBlock},     {"digest", CmdDigest}, {"script", CmdScript},     {"unscript", CmdUnscript},
    {"log", CmdLog},         {"help", CmdHelp},
};

}  // namespace

// Uses no state of the object, so it works without a socket. Any run of white space separates
// words. Args only refers to the words, which live until the command has returned.
std::string FpgaControlSocket::Handle(const std::string& line, const std::atomic<bool>* cancel) {
    std::istringstream in(line);
    Words words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return Err("empty command");
    for (const Command& c : kCommands) {
        if (words[0] == c.name) {
            Args args{words, cancel, {}};
            return c.run(args);
        }
    }
    return Err("unknown command " + Quoted(words[0]));
}

bool FpgaControlSocket::Start() {
    if (listen_ >= 0) return true;
    path_ = Root::Path(kPath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "fpga socket path too long: %s\n", path_.c_str());
        return false;
    }
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    const std::string dir = path_.substr(0, path_.rfind('/'));
    mkdir(dir.c_str(), 0755);
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) return false;
    struct stat st;
    // bind refuses a name that exists, so an old socket must go first. lstat does not follow a
    // link, and anything that is not a socket is left to make bind fail.
    if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
    // Only this user may press keys or read the FPGAs.
    const mode_t old = umask(0177);
    const bool bound = ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // The umask belongs to the whole process, so it is changed only around bind; 0177 gives the
    // socket mode 0600.
    umask(old);
    if (!bound || ::listen(listen_, kMaxClients) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        // Printed before Stop, whose close and unlink calls may overwrite errno.
        std::fprintf(stderr, "fpga socket %s: %s\n", path_.c_str(), std::strerror(errno));
        Stop();
        return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// The order matters. stopping_ comes first so that a command holding a key is cancelled. The pipe
// byte is never read, so it stays visible to every thread that polls wake_[0]. Serve is joined
// before the clients because it alone adds to clients_, and the descriptors are closed once no
// thread uses them. The state is then reset so that Start may follow.
void FpgaControlSocket::Stop() {
    stopping_ = true;
    if (thread_.joinable()) {
        const char byte = 0;
        while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    Reap(true);
    for (int* fd : {&listen_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    stopping_ = false;
}

// The joins happen under clientsLock_, which the client threads must therefore never take. With
// all set it also waits for threads still running, so Stop wakes them first.
void FpgaControlSocket::Reap(bool all) {
    std::lock_guard<std::mutex> guard(clientsLock_);
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (all || (*it)->done) {
            (*it)->thread.join();
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

bool FpgaControlSocket::WaitFor(int fd, short events, int timeoutMs, short& revents) const {
    while (true) {
        pollfd p[2] = {{fd, events, 0}, {wake_[0], POLLIN, 0}};
        const int r = ::poll(p, 2, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        // Also false on a timeout. The pipe is checked before fd, so stopping wins even when fd is
        // ready.
        if (r <= 0 || p[1].revents) return false;
        revents = p[0].revents;
        return true;
    }
}

bool FpgaControlSocket::SendAll(int fd, const std::string& text) const {
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL makes a send to a client that has gone fail with EPIPE instead of raising
        // SIGPIPE, which would by default end the process. MSG_DONTWAIT leaves the waiting to
        // WaitFor, where Stop can end it.
        const ssize_t r = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            sent += size_t(r);
            continue;
        }
        short events;
        if (r < 0 && errno == EINTR) continue;
        // A client that does not read only holds up its own thread.
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, -1, events)) continue;
        return false;
    }
    return true;
}

// After the last reply: no more writing, and what the client still sends is
// read and dropped, so the close does not reset the connection before the
// client has read the reply.
void FpgaControlSocket::DrainAndClose(int fd) const {
    // Two limits end the draining of a client that keeps its side open: one second without data,
    // or 1 MiB dropped. The descriptor itself is closed by the thread function in Serve.
    constexpr int kQuietMs = 1000;
    constexpr size_t kMostDrained = 1 << 20;
    ::shutdown(fd, SHUT_WR);
    char buf[4096];
    size_t drained = 0;
    short events;
    while (drained < kMostDrained && WaitFor(fd, POLLIN, kQuietMs, events)) {
        const ssize_t r = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (r <= 0) break;
        drained += size_t(r);
    }
}

void FpgaControlSocket::Serve() {
    // Key interrupts go to the program's own threads; the client threads
    // started here inherit the mask.
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    pthread_sigmask(SIG_BLOCK, &io, nullptr);
    while (true) {
        short events;
        if (!WaitFor(listen_, POLLIN, -1, events)) return;
        if (!(events & POLLIN)) continue;
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) continue;
        // Done before the lock, because Reap takes the same non-recursive mutex, and before the
        // count, so that ended clients free their places.
        Reap(false);
        std::lock_guard<std::mutex> guard(clientsLock_);
        if (int(clients_.size()) >= kMaxClients) {
            const std::string busy = Err("too many clients");
            (void)!::send(client, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(client);
            continue;
        }
        clients_.push_back(std::make_unique<Client>());
        Client* c = clients_.back().get();
        c->thread = std::thread([this, client, c] {
            ServeClient(client);
            ::close(client);
            // The last use of c by this thread: once it reads true, Reap joins the thread and
            // destroys the client. The descriptor is closed before that, so a freed place holds
            // none.
            c->done = true;
        });
    }
}

// Bytes arrive in arbitrary pieces: pending keeps an unfinished line until its end comes, and one
// receive may hold several lines, answered in order. A last line without a line end is dropped
// when the client closes.
void FpgaControlSocket::ServeClient(int client) {
    std::string pending;
    char buf[512];
    while (true) {
        short events;
        if (!WaitFor(client, POLLIN, -1, events)) return;
        const ssize_t r = ::recv(client, buf, sizeof buf, MSG_DONTWAIT);
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (r <= 0) return;
        pending.append(buf, size_t(r));
        size_t end;
        bool tooLong = false;
        while (!tooLong && (end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Measured without the line end: 1024 characters pass, while 1025 stop the loop and
            // leave later lines unanswered.
            tooLong = line.size() > kMaxLine;
            if (!tooLong && !SendAll(client, Handle(line, &stopping_))) return;
        }
        // Room for the longest line and its "\r".
        if (tooLong || pending.size() > kMaxLine + 1) {
            if (SendAll(client, Err("line too long"))) DrainAndClose(client);
            return;
        }
    }
}

/*
 * Tests the text protocol that reads and drives the simulated FPGA, first by handing lines
 * straight to Handle, then through real Unix socket clients. The first part fixes which numbers
 * are accepted and how a bad one is echoed. The second has clients that stall, flood, overrun the
 * line limit or come in too great a number, and checks that others are still served and that the
 * stop does not wait for them. The server has to be started before a client connects, and the
 * helpers bound most waits so that a failure does not become a hang.
 */
#include "platform/sim/FpgaControlSocket.h"
#include "platform/seams/FpgaReg.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Gives -1 when nobody listens. The address is zeroed and the copy stops one byte short, which
// keeps the path terminated.
int Connect() {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    Root::Path(FpgaControlSocket::kPath).copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// MSG_NOSIGNAL makes a closed peer a failed check instead of a SIGPIPE that ends the test program.
// The assertion leaves only this function; the caller goes on.
void Send(int s, const std::string& text) { ASSERT_EQ(::send(s, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size())); }

// Everything the server sends until it closes, or until timeoutMs pass quietly.
std::string ReadAll(int s, int timeoutMs, int* lastError = nullptr) {
    std::string got;
    char buf[4096];
    while (true) {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return got;
        const ssize_t r = ::recv(s, buf, sizeof buf, 0);
        if (r < 0 && errno == EINTR) continue;
        // 0 stands for an orderly end and an errno value for a broken connection. After a quiet
        // time-out as the first event the variable is not touched, so a caller can tell that case
        // by its own starting value.
        if (lastError) *lastError = r < 0 ? errno : 0;
        if (r <= 0) return got;
        got.append(buf, size_t(r));
    }
}

// What arrives up to and with the first newline, waiting at most timeoutMs
// for each piece (a loaded machine may take its time).
std::string ReadLine(int s, int timeoutMs) {
    std::string got;
    char c;
    while (got.empty() || got.back() != '\n') {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return got;
        // Taken one byte at a time, so nothing after the newline is lost to a later read.
        const ssize_t r = ::recv(s, &c, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return got;
        got += c;
    }
    return got;
}

// One line asked on a new connection; the reply's first line.
std::string Ask(const std::string& line) {
    const int s = Connect();
    if (s < 0) return "connect failed";
    // A server that turns the client away may close before the line is sent.
    const std::string text = line + "\n";
    (void)!::send(s, text.data(), text.size(), MSG_NOSIGNAL);
    // Built without the newline, unlike the replies that ReadLine gives. A connection closed with
    // no answer leaves it empty.
    std::string reply;
    char c;
    while (::recv(s, &c, 1, 0) == 1 && c != '\n') reply += c;
    ::close(s);
    return reply;
}

double MsSince(SteadyClock::time_point t) { return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count(); }

}  // namespace

TEST(FpgaControlSocketNumbers, AreStrictlyDecimalOrHexadecimal) {
    SimBoard board;
    board.sim().Script(0, 16, {0x2a});
    // A leading zero does not mean octal: 016 is 16, not 14. The largest 64-bit value,
    // 18446744073709551615, is taken and one more is refused, and a long run of zeros is refused
    // although its value would be 16. The explicit lengths 11 and 10 keep the zero byte inside the
    // string; it comes back as a question mark, as the escape character does.
    const struct {
        std::string line, reply;
    } cases[] = {
        {"read 0 16", "ok 0x2a\n"},
        {"read 0 0x10", "ok 0x2a\n"},
        {"read 0 0x0010", "ok 0x2a\n"},
        {"read 0 016", "ok 0x2a\n"},
        {"read 0 0x-1", "err bad register '0x-1'\n"},
        {"read 0 0x+1", "err bad register '0x+1'\n"},
        {"read 0 +16", "err bad register '+16'\n"},
        {"read 0 0X10", "err bad register '0X10'\n"},
        {"read 0 0x1g", "err bad register '0x1g'\n"},
        {"read 0 1e1", "err bad register '1e1'\n"},
        {std::string("read 0 16\0x", 11), "err bad register '16?x'\n"},
        {std::string("read 0\0 16", 10), "err bad fpga '0?'\n"},
        {"read 0 000000000000000000016", "err bad register '000000000000000000016'\n"},
        {"script 0 1 18446744073709551615", "ok\n"},
        {"script 0 1 18446744073709551616", "err bad value '18446744073709551616'\n"},
        {"script 0 1 0x10000000000000000", "err bad value '0x10000000000000000'\n"},
        {"\x1b[2J", "err unknown command '?[2J'\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(FpgaControlSocket::Handle(c.line), c.reply) << c.line;
}

TEST(FpgaControlSocketNumbers, ScriptedValuesAreBounded) {
    SimBoard board;
    std::string most = "script 0 9", tooMany;
    // Writes the values 0 to 63 after the register, exactly the limit; tooMany is the same line
    // with one value more.
    for (size_t i = 0; i < FpgaControlSocket::kMaxScriptValues; ++i) most += " " + std::to_string(i);
    tooMany = most + " 1";
    EXPECT_EQ(FpgaControlSocket::Handle(most), "ok\n");
    EXPECT_EQ(FpgaControlSocket::Handle(tooMany), "err at most 64 values\n");
    EXPECT_EQ(board.sim().Peek(0, 9), 0u) << "the accepted script is the one in force";
}

TEST(FpgaControlSocketClients, OneThatStallsNeverHoldsUpAnotherOrTheStop) {
    SimBoard board;
    FpgaControlSocket control;
    ASSERT_TRUE(control.Start());
    const int idle = Connect();
    const int halfSent = Connect();
    Send(halfSent, "read 0 7");
    // A long press: the key stays held for a minute unless the stop lets it go.
    const int pressing = Connect();
    Send(pressing, "long 52 60000\n");
    // A flood that never reads its replies.
    const int flood = Connect();
    // Without this the send would block for good once the buffers are full, as this client never
    // reads. Now it fails and ends the loop.
    fcntl(flood, F_SETFL, O_NONBLOCK);
    const std::string lines = std::string(4000, ' ') + "\nlog\n";
    // Each round sends the last 1025 bytes of the text: 1020 spaces, a newline, then log with its
    // newline. The count only bounds the loop should the server take everything.
    int sent = 0;
    while (sent < 20000 && ::send(flood, lines.data() + 4000 - 1020, 1020 + 5, MSG_NOSIGNAL) > 0) ++sent;
    ASSERT_GT(sent, 0);

    // The press is carried out on the server's side some time after the send, so it is given up to
    // two seconds to show; 52 is the 0x34 asked for below.
    for (int i = 0; i < 200 && board.sim().Peek(kPanelFpga, FpgaReg::Key) != 52; ++i) usleep(10000);
    const auto asked = SteadyClock::now();
    EXPECT_EQ(Ask("read 1 705"), "ok 0x34") << "the key is held meanwhile";
    EXPECT_EQ(Ask("help"), "key SCAN [HOLD_MS]");
    EXPECT_LT(MsSince(asked), 2000.0) << "served beside the others";

    const auto stopping = SteadyClock::now();
    // All four clients are still connected here, one in the middle of a line and one with most of
    // its minute's press to go.
    control.Stop();
    EXPECT_LT(MsSince(stopping), 1000.0) << "the stop waits for no client";
    EXPECT_EQ(board.sim().Peek(kPanelFpga, FpgaReg::Key), SimFpga::kNoKey) << "the held key is let go";
    for (int s : {idle, halfSent, pressing, flood}) ::close(s);
}

TEST(FpgaControlSocketClients, ALineOverTheLimitGetsItsErrorBeforeTheClose) {
    SimBoard board;
    FpgaControlSocket control;
    ASSERT_TRUE(control.Start());
    const std::string longest = "help" + std::string(FpgaControlSocket::kMaxLine - 4, ' ');
    EXPECT_EQ(Ask(longest), "key SCAN [HOLD_MS]") << "1024 characters are one line";
    // One byte over the limit in total, yet accepted: the carriage return does not count as part
    // of the line.
    EXPECT_EQ(Ask(longest + "\r"), "key SCAN [HOLD_MS]") << "with its carriage return";

    // One character too many; a far longer line with a help behind it that must get no answer; and
    // a line refused before any newline arrives.
    for (const std::string& tooLong : {longest + " \n", longest + " " + std::string(5000, 'x') + "\nhelp\n",
                                       std::string(100000, 'y')}) {
        const int s = Connect();
        Send(s, tooLong);
        // The client keeps sending after its long line, as a careless one does.
        Send(s, std::string(20000, 'z'));
        // Stays at -1 if the server never closes. On Linux, closing a Unix socket with unread
        // bytes gives the peer a reset, so the 0 expected below also means that the surplus did
        // not break the reply.
        int error = -1;
        EXPECT_EQ(ReadAll(s, 5000, &error), "err line too long\n") << tooLong.size();
        EXPECT_EQ(error, 0) << "an orderly close, not a reset";
        ::close(s);
    }
}

TEST(FpgaControlSocketClients, TooManyAtOnceAreTurnedAway) {
    SimBoard board;
    FpgaControlSocket control;
    ASSERT_TRUE(control.Start());
    std::vector<int> held;
    for (int i = 0; i < FpgaControlSocket::kMaxClients; ++i) {
        held.push_back(Connect());
        Send(held.back(), "read 0 1\n");
        // Waiting for the reply makes sure the server has taken this client and not just queued
        // its connection, so the limit is truly reached after the loop.
        EXPECT_EQ(ReadLine(held.back(), 5000), "ok 0x0\n");
    }
    EXPECT_EQ(Ask("read 0 1"), "err too many clients");
    ::close(held.back());
    // Dropped from the list, so the closing loop at the end does not close the same number twice.
    held.pop_back();
    // The slot comes free once that client's thread has ended.
    std::string reply;
    // Up to 100 tries 10 ms apart; each refused try is closed by Ask and holds no slot itself.
    for (int i = 0; i < 100 && (reply = Ask("read 0 1")) != "ok 0x0"; ++i) usleep(10000);
    EXPECT_EQ(reply, "ok 0x0");
    for (int s : held) ::close(s);
}

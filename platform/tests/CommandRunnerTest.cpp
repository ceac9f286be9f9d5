/*
 * Runs real child processes to check what CommandRunner reports and what it leaves behind, then
 * checks the simulated path with a registered effect. The real runs need the root variable out of
 * the environment, which a guard object takes care of for its lifetime. The checks cover exit
 * codes, time-outs, an ignored SIGCHLD and the descriptors a child can see. Where a child has to
 * report back, it does so through its exit status or a file.
 */
#include "platform/seams/CommandRunner.h"
#include "platform/device/DeviceFpgaPort.h"
#include "platform/sim/FpgaControlSocket.h"
#include "platform/seams/FpgaPort.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs commands for real, as on the instrument, for the lifetime of the object.
class OnTheInstrument {
public:
    // The variable is remembered and removed before the reload, so that Root sees the environment
    // without it. The destructor works in the same order; an empty previous_ means there is
    // nothing to put back.
    OnTheInstrument() {
        if (const char* old = std::getenv("WAVEGEN_ROOT")) previous_ = old;
        unsetenv("WAVEGEN_ROOT");
        Root::Reload();
    }
    ~OnTheInstrument() {
        if (!previous_.empty()) setenv("WAVEGEN_ROOT", previous_.c_str(), 1);
        Root::Reload();
    }

private:
    std::string previous_;
};

// The entries of /proc/self/fd are named by descriptor number, so the names alone give the set.
std::set<int> OpenDescriptors() {
    std::set<int> fds;
    for (const QString& name : QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        fds.insert(name.toInt());
    return fds;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(CommandRunnerReal, ExitStatusOfTheProgram) {
    OnTheInstrument real;
    ASSERT_FALSE(Root::Simulated());
    EXPECT_EQ(CommandRunner::Run({"/bin/true"}), 0);
    EXPECT_EQ(CommandRunner::Run({"/bin/false"}), 1);
    EXPECT_EQ(CommandRunner::Run({"true"}), 0) << "found on PATH";
    EXPECT_EQ(CommandRunner::Run({"/bin/sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(CommandRunner::Run({"/nonexistent/program"}), 127);
    // The shell kills itself, so there is no exit code to hand on: -1 keeps this apart from the
    // 127 of a program that was not found.
    EXPECT_EQ(CommandRunner::Run({"/bin/sh", "-c", "kill -9 $$"}), -1) << "ended by a signal";
    EXPECT_EQ(CommandRunner::Run({"/bin/false"}, 5000), 1) << "a time-out that is not reached";
}

TEST(CommandRunnerReal, TimeOutKillsTheChildAndWhatItStarted) {
    OnTheInstrument real;
    QTemporaryDir dir;
    // Passed after the script, the path reaches the shell as $0 and needs no quoting inside the
    // command.
    const std::string mark = dir.filePath("still-running").toStdString();
    const auto start = std::chrono::steady_clock::now();
    // The grandchild would leave its mark after a second unless it is killed too.
    EXPECT_EQ(CommandRunner::Run({"/bin/sh", "-c", "(sleep 1; touch \"$0\") & sleep 30", mark}, 200), -1);
    EXPECT_LT(SecondsSince(start), 5.0);
    // Longer than the grandchild's one second, so a survivor would have left its mark by the time
    // of the check.
    sleep(2);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(mark)));
}

TEST(CommandRunnerReal, ReturnsWhenSigchldIsIgnored) {
    OnTheInstrument real;
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The setting holds for the whole process, so the old one is kept and put back below; later
    // tests need their children's exit statuses.
    sigaction(SIGCHLD, &ignore, &previous);
    const auto start = std::chrono::steady_clock::now();
    // The child is reaped by the kernel: its status is lost, the wait ends.
    EXPECT_EQ(CommandRunner::Run({"/bin/true"}), -1);
    EXPECT_EQ(CommandRunner::Run({"/bin/true"}, 5000), -1);
    sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(CommandRunnerReal, NoDescriptorOfTheProgramReachesTheChild) {
    // Taken before anything is opened, so that whatever the test runner itself holds is not
    // counted as the program's.
    const std::set<int> before = OpenDescriptors();
    std::set<int> opened;
    {
        TempRoot root;
        // Empty files under the temporary root take the place of the device nodes, so the device
        // port has something to open.
        root.write(FpgaPort::kNode, {});
        root.write(FpgaPort::kConfigNode, {});
        DeviceFpgaPort device;
        const int fpga = device.Open();
        const int config = device.OpenConfig();
        ASSERT_GE(fpga, 0);
        ASSERT_GE(config, 0);
        const int sim = SimFpga::Instance().Open();
        ASSERT_GE(sim, 0);
        FpgaControlSocket control;
        ASSERT_TRUE(control.Start());
        const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = Root::Path(FpgaControlSocket::kPath);
        // The address was zeroed and the copy stops one byte short, so the path stays terminated.
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::write(client, "help\n", 5), 5);
        char reply[512];
        // A reply proves that the server has accepted the connection, so its descriptor exists
        // before the list is taken.
        ASSERT_GT(::read(client, reply, sizeof reply), 0) << "the server holds its end of the connection";

        for (int fd : OpenDescriptors())
            if (!before.count(fd) && fd != client) opened.insert(fd);
        EXPECT_GE(opened.size(), 6u) << "node, config node, stand-in, listener, wake pipe, connection";

        // The last word becomes $0 and the numbers added below become "$@". The shell looks for
        // each one among its own descriptors and exits with 1 at the first it finds, so 0 means
        // that none came through.
        CommandRunner::Args check{"/bin/sh", "-c", "for n in \"$@\"; do [ -e /proc/$$/fd/$n ] && exit 1; done; exit 0",
                                  "sh"};
        for (int fd : opened) check.push_back(std::to_string(fd));
        {
            OnTheInstrument real;
            EXPECT_EQ(CommandRunner::Run(check), 0);
            // The check itself sees the descriptors that are handed on.
            EXPECT_EQ(CommandRunner::Run({"/bin/sh", "-c", "[ -e /proc/$$/fd/2 ]"}), 0);
            // One opened without close-on-exec (a library's socket, a lock) stays behind too.
            const int inherited = dup(fpga);
            EXPECT_EQ(CommandRunner::Run({"/bin/sh", "-c", "[ ! -e /proc/$$/fd/$0 ]", std::to_string(inherited)}), 0);
            ::close(inherited);
        }
        ::close(client);
        control.Stop();
        ::close(sim);
        ::close(config);
        ::close(fpga);
    }
}

TEST(CommandRunner, SimulatedEffectGetsItsPathArgumentsMappedThroughTheRoot) {
    TempRoot root;
    CommandRunner::Args seen;
    CommandRunner::SetEffect(
        "mv", [&](const CommandRunner::Args& a) { seen = a; return 0; }, 1u << 1 | 1u << 2);
    // Bits 1 and 2 of the mask pick the arguments to map, counting the program name as 0. The two
    // paths are therefore changed, while -f in place 3 goes through as it is.
    EXPECT_EQ(CommandRunner::Run({"mv", "/tmp/a", "/home/b", "-f"}), 0);
    // The effect writes to a local of this test, so it must be gone before the test returns.
    CommandRunner::SetEffect("mv", nullptr);
    EXPECT_EQ(seen, (CommandRunner::Args{"mv", root.file("/tmp/a").toStdString(),
                                         root.file("/home/b").toStdString(), "-f"}));
    EXPECT_EQ(root.read(CommandRunner::kLogPath), QByteArray("mv /tmp/a /home/b -f\n")) << "the log keeps board paths";
}

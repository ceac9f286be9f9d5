/*
 * Checks that NodePresence tells whether a path exists, just as access(F_OK) does, both for plain
 * files and for a listening Unix socket. One object is kept through each test while the file
 * system changes beneath it, so an answer wrongly remembered from an earlier step shows up.
 */
#include "platform/seams/NodePresence.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void Make(const std::string& path) { ::close(::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); }

// The answers follow access(F_OK) through the node's life, a node made anew
// under its name included.
TEST(NodePresence, AnswersAsTheNameDoesThroughTheNodesLife) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("usbtmc0").toStdString();
    NodePresence node(path);
    struct Step {
        const char* what;
        void (*change)(const std::string&);
        bool present;
    };
    // The order matters: each step starts from what the one before it left on disk.
    const Step steps[] = {
        {"not made yet", [](const std::string&) {}, false},
        {"made", Make, true},
        {"still there", [](const std::string&) {}, true},
        {"unlinked", [](const std::string& p) { ::unlink(p.c_str()); }, false},
        {"made anew", Make, true},
        {"replaced by another", [](const std::string& p) {
             ::unlink(p.c_str());
             // The name is the same but the file behind it is new, so watching the old file alone
             // would give the wrong answer.
             Make(p);
         }, true},
        {"unlinked again", [](const std::string& p) { ::unlink(p.c_str()); }, false},
    };
    for (const Step& s : steps) {
        s.change(path);
        EXPECT_EQ(node.Present(), s.present) << s.what;
        EXPECT_EQ(::access(path.c_str(), F_OK) == 0, s.present) << s.what << " (the name itself)";
    }
}

// In the simulation the node is the driver stand-in's socket: looking at it
// never connects to it.
TEST(NodePresence, ASocketNodeIsSeenWithoutBeingConnectedTo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("usbtmc0").toStdString();
    // Non-blocking, so that the accept below fails at once when no connection is queued; otherwise
    // the test would hang exactly when it should pass.
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    NodePresence node(path);
    EXPECT_TRUE(node.Present());
    EXPECT_TRUE(node.Present());
    EXPECT_LT(::accept(server, nullptr, nullptr), 0) << "nobody connected";
    ::unlink(path.c_str());
    // The server socket is still open and listening here. Only its name is gone, and the name is
    // what counts.
    EXPECT_FALSE(node.Present());
    ::close(server);
}

}  // namespace

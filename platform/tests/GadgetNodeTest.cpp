// The PC-link node of the driver stand-in, read as the instrument reads it.
#include "platform/seams/CommandRunner.h"
#include "platform/seams/GadgetNode.h"
#include "platform/sim/GadgetDrivers.h"
#include "testsupport/NodeConnect.h"
#include "testsupport/TempRoot.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A PC on the node's host side: one send is one transfer; closing the
// socket is pulling the cable.
class NodePc {
public:
    explicit NodePc(const QString& node) {
        fd_ = ConnectNode(node);
        connected_ = fd_ >= 0;
    }
    ~NodePc() { Unplug(); }
    NodePc(const NodePc&) = delete;
    NodePc& operator=(const NodePc&) = delete;

    bool connected() const { return connected_; }
    bool Send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    void Unplug() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

constexpr size_t kNodeFrame = 512;

// One read of a frame: its bytes, or the error.
std::string ReadNodeFrame(int node) {
    std::string b(kNodeFrame, '\0');
    const ssize_t n = GadgetNode::Read(node, b.data(), b.size());
    if (n < 0) return std::string("error ") + std::strerror(errno);
    return b.substr(0, size_t(n));
}

class GadgetNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(root_.file("/dev"));
        GadgetDrivers::InstallSimulation();
    }
    void TearDown() override { GadgetDrivers::RemoveSimulation(); }
    QString Node() const { return root_.file(GadgetDrivers::kPcLinkNode); }

    TempRoot root_;
};

}  // namespace

// What a PC sent and no read took belongs to its session: after the cable is
// pulled the next read fails and the next PC's first read is its own
// transfer; the node opened again keeps the PC but not the rest of a
// transfer a read took in part.
TEST_F(GadgetNodeTest, ANewSessionReadsNothingAnEarlierOneLeft) {
    struct Case {
        const char* what;
        size_t first;  // bytes of the PC's first transfer, a frame or more
        bool unplug;   // else the node is closed and opened again
    } cases[] = {
        {"a whole frame unread, then the cable pulled", kNodeFrame, true},
        {"a frame and more, its rest unread, then the cable pulled", kNodeFrame + 88, true},
        {"a frame and more, its rest unread, then the node opened again", kNodeFrame + 88, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a node loaded afresh, with no PC yet.
        ASSERT_EQ(CommandRunner::Run({"modprobe", "hostlink"}), 0);
        int node = GadgetNode::Open(GadgetDrivers::kPcLinkNode);
        ASSERT_GE(node, 0);
        auto pc = std::make_unique<NodePc>(Node());
        ASSERT_TRUE(pc->connected());
        ASSERT_TRUE(pc->Send(std::string(c.first, 'a')));
        if (c.first > kNodeFrame) {
            EXPECT_EQ(ReadNodeFrame(node), std::string(kNodeFrame, 'a'));
        }
        if (c.unplug) {
            pc->Unplug();
            EXPECT_EQ(ReadNodeFrame(node), "error " + std::string(std::strerror(EIO)));
            pc = std::make_unique<NodePc>(Node());
        } else {
            GadgetNode::Close(node);
            node = GadgetNode::Open(GadgetDrivers::kPcLinkNode);
            ASSERT_GE(node, 0);
        }
        ASSERT_TRUE(pc->Send(std::string(kNodeFrame, 'b')));
        EXPECT_EQ(ReadNodeFrame(node), std::string(kNodeFrame, 'b'));
        GadgetNode::Close(node);
        CommandRunner::Run({"rmmod", "-f", "hostlink"});
    }
}

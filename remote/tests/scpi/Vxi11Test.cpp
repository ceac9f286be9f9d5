// The VXI-11 procedures as the RPC layer calls them, off the GUI thread.
#include "remote/scpi/vxi11/Vxi11Server.h"
#include "remote/scpi/vxi11/Vxi11WriteJoiner.h"
#include "remote/tests/scpi/ScpiWorkerFixture.h"

#include "vxi11/vxi11.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Opens a link before each test and drops it afterwards. Write and ReadReply fill the RPC
// parameter structs and call the procedures through OffGui, while LinkReply puts a reply in place
// without any command being run.
class Vxi11Test : public ScpiWorkerFixture {
protected:
    void SetUp() override {
        ScpiWorkerFixture::SetUp();
        Create_LinkParms p{};
        p.device = const_cast<char*>("inst0");
        lid = create_link_1_svc(&p, nullptr)->lid;
    }
    void TearDown() override {
        Device_Link l = lid;
        destroy_link_1_svc(&l, nullptr);
        ScpiWorkerFixture::TearDown();
    }
    // A reply of the link as if its message had made it.
    static void LinkReply(const std::string& reply) {
        // The link is named first, then the bytes are written. A failed ASSERT here leaves this
        // helper only; the calling test goes on.
        scpi_msg_reply_begin(Vxi11::kLink);
        ASSERT_EQ(scpi_msg_reponse_write(reply.data(), int(reply.size())), 0);
    }
    // The link that SetUp opened and TearDown destroys. The lid parameters of Write and ReadReply
    // hide it and default to Vxi11::kLink.
    long lid = 0;
    Device_WriteResp Write(const std::string& data, bool end = true, long lid = Vxi11::kLink) {
        Device_WriteParms p{};
        p.lid = lid;
        p.flags = end ? Vxi11::kFlagEnd : 0;
        p.data.data_len = u_int(data.size());
        p.data.data_val = const_cast<char*>(data.data());
        Device_WriteResp r{};
        // The parameters and the result are captured by reference, so the call must be over when
        // OffGui returns. The result is copied out inside the call.
        OffGui([&] { r = *device_write_1_svc(&p, nullptr); });
        return r;
    }
    struct Read {
        long error;
        long reason;
        std::string data;
    };
    Read ReadReply(unsigned long size, unsigned long timeoutMs = 2000, long lid = Vxi11::kLink) {
        Device_ReadParms p{};
        p.lid = lid;
        p.requestSize = size;
        p.io_timeout = timeoutMs;
        Read out{};
        OffGui([&] {
            const Device_ReadResp* r = device_read_1_svc(&p, nullptr);
            // Building the string from pointer and length keeps zero bytes and needs no
            // terminator; the copy is made before another call can touch the result.
            out = Read{r->error, r->reason, std::string(r->data.data_val, r->data.data_len)};
        });
        return out;
    }
};

TEST_F(Vxi11Test, LinksToInst0Only) {
    EXPECT_EQ(lid, 5000) << "the first link";
    const struct {
        const char* device;
        long error, lid;
    } cases[] = {{"inst0", 0, 5001}, {"inst1", 3, 0}, {"", 3, 0}, {"INST0", 3, 0}};
    // The name must match exactly, case included. SetUp's link took 5000, so the accepted name
    // gets 5001, and a refused one gets link 0 with error 3. The port and size fields are filled
    // in either way.
    for (const auto& c : cases) {
        Create_LinkParms p{};
        p.device = const_cast<char*>(c.device);
        const Create_LinkResp* r = create_link_1_svc(&p, nullptr);
        EXPECT_EQ(r->error, c.error) << c.device;
        EXPECT_EQ(r->lid, c.lid) << c.device;
        EXPECT_EQ(r->abortPort, 666) << c.device;
        EXPECT_EQ(r->maxRecvSize, 1024u) << c.device;
    }
}

TEST_F(Vxi11Test, AQueryAndItsReply) {
    const Device_WriteResp w = Write("*IDN?\n");
    EXPECT_EQ(w.error, 0);
    EXPECT_EQ(w.size, 6u);
    // The request is larger than the reply, so one read takes it all and reports the end. The
    // default timeout of 2000 ms gives the worker time to answer.
    const Read r = ReadReply(1000);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.reason, Vxi11::kReasonEnd);
    EXPECT_EQ(r.data, Idn());
    // Nothing left: no data, and END.
    const Read again = ReadReply(1000, 0);
    EXPECT_EQ(again.error, 0);
    EXPECT_EQ(again.data, "");
}

TEST_F(Vxi11Test, EndComesOnlyWithTheLastByte) {
    const std::string reply = "0123456789abcdefghijABCDEFGHIJ";
    LinkReply(reply);
    // Thirty bytes in reads of ten: the first two stop because the requested count is reached (1),
    // the third takes the last byte (4). That read also fills its count, yet reports the end
    // alone.
    const long reasons[] = {1, 1, 4};
    std::string got;
    for (long reason : reasons) {
        const Read r = ReadReply(10, 0);
        EXPECT_EQ(r.reason, reason);
        got += r.data;
    }
    EXPECT_EQ(got, reply);
}

TEST_F(Vxi11Test, WritesAreJoinedUntilEnd) {
    EXPECT_EQ(Write("WARB1:CARR\n").error, 0);
    // The command has to be finished before the data pieces follow it.
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Write(std::string(1024, 'a'), false).error, 0);
    EXPECT_EQ(Write(std::string(1024, 'b'), false).error, 0);
    // Neither piece carried the end flag, so nothing may have reached the host yet.
    EXPECT_TRUE(host.arbs.empty());
    EXPECT_EQ(Write(std::string(92, 'c'), true).error, 0);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(host.arbs.size(), 1u);
    // 1024 + 1024 + 92 = 2140 bytes arrive as one block, and its last letter comes from the piece
    // that carried the end flag.
    EXPECT_EQ(host.arbs[0].size(), 2140);
    EXPECT_EQ(host.arbs[0].right(1), "c");
}

TEST_F(Vxi11Test, ABusyReadTimesOutAndLeavesTheReply) {
    LinkReply("late\r\n");
    // While this flag is set the read waits out its 50 ms and fails, even though a reply is there.
    // Once it is cleared, a timeout of 0 is enough to get the same reply whole.
    scpi_muti_write_flg_set(Vxi11::kLink);
    const Read r = ReadReply(100, 50);
    EXPECT_EQ(r.error, Vxi11::kErrIoTimeout);
    EXPECT_EQ(r.data, "");
    scpi_muti_write_flg_clr(Vxi11::kLink);
    EXPECT_EQ(ReadReply(100, 0).data, "late\r\n");
}

TEST_F(Vxi11Test, WrongLinksClearAndNoWorker) {
    EXPECT_EQ(Write("*IDN?\n", true, 7).error, Vxi11::kErrInvalidLink);
    EXPECT_EQ(ReadReply(100, 0, 7).error, Vxi11::kErrInvalidLink);
    LinkReply("old\r\n");
    Device_GenericParms g{};
    g.lid = Vxi11::kLink;
    // Clearing drops the waiting reply, so the read after it finds no data.
    EXPECT_EQ(device_clear_1_svc(&g, nullptr)->error, 0);
    EXPECT_EQ(ReadReply(100, 0).data, "");
    // Comes last because the worker is not brought back within the test. Without it a write on the
    // valid link is refused, and the load query must still return 0.
    worker.reset();
    EXPECT_EQ(Write("*IDN?\n").error, Vxi11::kErrNotAccessible);
    EXPECT_EQ(scpi_msg_reponse_load_finished(), 0);
}

// A configured service port: the stream socket takes connections at once (the
// RPC library listens only on sockets it makes), the datagram one is bound.
TEST(Vxi11ServiceSocketTest, AConfiguredPortIsBoundAndItsStreamSocketListens) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port in the address is still 0, so the system picks a free one. getsockname then writes
    // it into a, which the client later connects to.
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len), 0);
    ::close(probe);
    const unsigned short port = ntohs(a.sin_port);

    const int tcp = Vxi11::ServiceSocket(SOCK_STREAM, IPPROTO_TCP, port);
    ASSERT_GE(tcp, 0);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    // Nothing has called accept: the connection succeeds because the socket already listens and
    // the system completes it from the backlog.
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    // Stream and datagram ports are counted apart, so the same number can be bound while the
    // stream socket holds it.
    const int udp = Vxi11::ServiceSocket(SOCK_DGRAM, IPPROTO_UDP, port);
    ASSERT_GE(udp, 0);
    sockaddr_in bound{};
    len = sizeof bound;
    ASSERT_EQ(::getsockname(udp, reinterpret_cast<sockaddr*>(&bound), &len), 0);
    EXPECT_EQ(ntohs(bound.sin_port), port);
    // Port 0 means none is configured; RPC_ANYSOCK tells the RPC library to make its own socket.
    EXPECT_EQ(Vxi11::ServiceSocket(SOCK_STREAM, IPPROTO_TCP, 0), RPC_ANYSOCK);
    for (int fd : {client, tcp, udp}) ::close(fd);
}

TEST(Vxi11WriteJoinerTest, JoinsUntilEndAndRefusesWhatPassesTheLimit) {
    Vxi11WriteJoiner j;
    EXPECT_EQ(j.Add("ab", 2, false), Vxi11WriteJoiner::Result::Held);
    EXPECT_EQ(j.Add("c", 1, true), Vxi11WriteJoiner::Result::Message);
    EXPECT_EQ(std::string(j.data(), j.size()), "abc");
    // The queue takes the joined block over; the joiner starts anew.
    char* taken = j.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(std::string(taken, 3), "abc");
    std::free(taken);
    EXPECT_EQ(j.size(), 0u);
    EXPECT_EQ(j.Add("e", 1, true), Vxi11WriteJoiner::Result::Message);
    EXPECT_EQ(std::string(j.data(), j.size()), "e");
    // A finished message stays in the joiner until it is taken or cleared, and the sums below must
    // start from zero.
    j.Clear();
    const std::string chunk(1024 * 1024, 'x');
    for (int i = 0; i < 3; ++i) EXPECT_EQ(j.Add(chunk.data(), chunk.size(), false), Vxi11WriteJoiner::Result::Held);
    // Three chunks of 1048576 bytes and this one of 1045504 make 4191232, exactly the limit, which
    // is still held. One byte more is Oversize, even with the end flag.
    EXPECT_EQ(j.Add(chunk.data(), 1024 * 1024 - 1024 * 3, false), Vxi11WriteJoiner::Result::Held);
    EXPECT_EQ(j.Add(chunk.data(), 1, true), Vxi11WriteJoiner::Result::Oversize);
    // After an Oversize, Clear makes the joiner usable again, with none of the refused data left.
    j.Clear();
    EXPECT_EQ(j.Add("d", 1, true), Vxi11WriteJoiner::Result::Message);
    EXPECT_EQ(std::string(j.data(), j.size()), "d");
}

}  // namespace

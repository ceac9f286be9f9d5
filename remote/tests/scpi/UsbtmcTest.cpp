// The USBTMC device side against a PC on the driver stand-in's node: one
// write of the PC is one transfer, which the node hands over in packets of at
// most 512 bytes.
#include "remote/scpi/usbtmc/UsbtmcHeader.h"
#include "remote/scpi/vxi11/Vxi11Server.h"
#include "remote/scpi/worker/ScpiUploads.h"
#include "remote/tests/scpi/ScpiWorkerFixture.h"
#include "testsupport/UsbtmcPeer.h"

#include "platform/seams/CommandRunner.h"

#include "vxi11/vxi11.h"

#include <cstring>

namespace {

using Reply = UsbtmcReply;
// Owner number for a LAN link that is never created: the test using it calls the worker's
// functions directly, so only the number has to differ from the USB owner.
constexpr ScpiOwner Vxi11Link = 5000;

// Runs the whole worker with a PC on the other end of the node. The PC opens after the base
// fixture is up and closes before that is torn down.
class UsbtmcTest : public ScpiWorkerFixture {
protected:
    void SetUp() override {
        ScpiWorkerFixture::SetUp();
        pc = std::make_unique<UsbtmcPc>(board_.root.file("/dev/usbtmc200"));
        ASSERT_TRUE(pc->ok());
    }
    void TearDown() override {
        pc.reset();
        ScpiWorkerFixture::TearDown();
    }
    // The identification through the node.
    void ExpectIdn(uint8_t tag = 1, int inverse = -1) {
        // A tag and its inverse are ones' complements, so 5 goes with 0xFA; a test passes its own
        // inverse only to spell the pair out.
        pc->Out("*IDN?\n", true, tag, inverse);
        pc->In(1024);
        const Reply r = pc->Receive();
        EXPECT_EQ(r.data.toStdString(), Idn());
        EXPECT_EQ(r.header.bmTransferAttributes, 1);
    }
    std::unique_ptr<UsbtmcPc> pc;
};

TEST_F(UsbtmcTest, AQueryInOnePacketAndItsReplyWithEom) {
    pc->Out("*IDN?\n");  // 12 + 6 + 2 bytes
    // The request carries tag 7, and the reply's header has to bring that tag back.
    pc->In(1024, 0, 7);
    const Reply r = pc->Receive();
    EXPECT_EQ(r.data.toStdString(), Idn());
    EXPECT_EQ(r.header.MsgID, Usbtmc::DEV_DEP_MSG_IN);
    EXPECT_EQ(r.header.bTag, 7);
    EXPECT_EQ(r.header.bmTransferAttributes, 1);
    // Header, data and padding together fill whole 4-byte words, and the padding has to be zeros.
    EXPECT_EQ(r.size % 4, 0);
    EXPECT_EQ(r.align, QByteArray(r.align.size(), '\0'));
}

TEST_F(UsbtmcTest, AReplyWaitsForItsTransferWhateverTheLanAsksMeanwhile) {
    pc->Out("*IDN?\n");
    // The USB query must have run, with its reply held, before the LAN query starts; otherwise the
    // two would not compete.
    ASSERT_TRUE(WaitIdle());
    // A VXI-11 link's query runs before the PC reads its reply.
    const std::string lan = Idn().substr(0, Idn().size() - 2) + ";" + Idn();
    // Asking twice in one message (12 bytes) makes the LAN reply differ from the USB one, so a
    // reply handed to the wrong side shows up.
    ASSERT_EQ(scpi_msg_cmd_write("*IDN?;*IDN?\n", 12, Vxi11Link), 0);
    ASSERT_TRUE(WaitIdle());
    pc->In(1024);
    EXPECT_EQ(pc->Receive().data.toStdString(), Idn());
    // Start and end bracket one read of the reply held for this owner; the end call is told how
    // many bytes were taken.
    const char* p = scpi_msg_tx_read_start(Vxi11Link);
    EXPECT_EQ(std::string(p, scpi_msg_tx_held_len()), lan);
    scpi_msg_tx_read_end(int(lan.size()));
}

TEST_F(UsbtmcTest, ALongReplyLeavesInRequestSizedParts) {
    QByteArray reply(5000, '\0');
    // The pattern repeats every 63 bytes, which does not divide 2048, so a part sent twice or out
    // of order would not match.
    for (int i = 0; i < reply.size(); ++i) reply[i] = char('A' + i % 63);
    // No query is sent here: the test names the USB PC as the reply's owner and writes the bytes
    // itself.
    scpi_msg_reply_begin(kScpiUsbtmc);
    ASSERT_EQ(scpi_msg_reponse_write(reply.constData(), reply.size()), 0);
    QByteArray got;
    // 5000 bytes split as 2048 + 2048 + 904, each with a 12-byte header: 2060, 2060 and 916. Only
    // the last part carries EOM.
    const int sizes[] = {2060, 2060, 916};
    const int attributes[] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        pc->In(2048);
        const Reply r = pc->Receive();
        EXPECT_EQ(r.size, sizes[i]) << i;
        EXPECT_EQ(r.header.bmTransferAttributes, attributes[i]) << i;
        got += r.data;
    }
    EXPECT_EQ(got, reply);
}

TEST_F(UsbtmcTest, TransfersOverSeveralPacketsAndMessagesOverSeveralTransfers) {
    const struct {
        std::vector<std::pair<int, bool>> transfers;  // bytes, EOM
        int message;
    } cases[] = {
        {{{600, true}}, 600},                 // 512 + 100 bytes
        {{{1000, false}, {20, true}}, 1020},  // two packets, then one
        {{{3, false}, {5, true}}, 8},         // one-packet transfers are joined, without their alignment
        {{{2000, false}, {2000, false}, {1, true}}, 4001},
    };
    for (const auto& c : cases) {
        host.arbs.clear();
        pc->Out("WARB1:CARR\n");
        // The arming command has to be done before data follows, and each case arms anew because
        // an upload uses the arming up.
        ASSERT_TRUE(WaitIdle());
        QByteArray all;
        for (const auto& [bytes, eom] : c.transfers) {
            // Each part's letter comes from its offset, so parts joined in the wrong order show:
            // in the second case offset 0 gives 'a' and offset 1000 gives 'm'.
            const QByteArray part(bytes, char('a' + all.size() % 26));
            all += part;
            pc->Out(part, eom);
        }
        QElapsedTimer t;
        t.start();
        while (host.arbs.empty() && t.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // One wave exactly: a transfer without EOM must not end the message.
        ASSERT_EQ(host.arbs.size(), 1u) << c.message;
        EXPECT_EQ(host.arbs[0], all) << c.message;
        EXPECT_EQ(host.arbs[0].size(), c.message);
    }
}

TEST_F(UsbtmcTest, FaultsReopenTheNodeAndRunNothing) {
    const struct {
        const char* name;
        QByteArray packet;
    } faults[] = {
        {"bTag 5 with 0xFB", UsbtmcPc::Header(1, 6, 1, 5, 0xFB) + "*IDN?\n\0\0"},
        {"IN request without a query", UsbtmcPc::Header(2, 1024, 0, 3, 0xFC)},
        {"TermChar", UsbtmcPc::Header(2, 1024, Usbtmc::kTermCharEnabled, 3, 0xFC)},
        {"vendor OUT", UsbtmcPc::Header(126, 0, 0, 3, 0xFC)},
        {"vendor IN", UsbtmcPc::Header(127, 0, 0, 3, 0xFC)},
        {"short packet", QByteArray("\x01\x01\xfe\x00", 4)},
        {"TransferSize past the limit", UsbtmcPc::Header(1, 4097025, 1, 3, 0xFC) + "*IDN?\n\0\0"},
    };
    for (const auto& f : faults) {
        pc->Send(f.packet);
        // Size 0 means no reply came, even for the packets that contain a readable query.
        EXPECT_EQ(pc->Receive(300).size, 0) << f.name;
        // The connection outlives the reopen.
        ExpectIdn();
    }
    // Tag 5 failed above with 0xFB; with its true complement the same tag is accepted.
    ExpectIdn(5, 0xFA);
    EXPECT_TRUE(ScpiErrors().empty());
}

TEST_F(UsbtmcTest, TheReaderEndsOnceThePortNoLongerServesUsbtmc) {
    ExpectIdn();
    const auto unloads = [this] {
        return QString::fromLatin1(board_.root.read(CommandRunner::kLogPath)).count("rmmod -f g_usbtmc");
    };
    // The log keeps earlier commands, so the unload is found by comparing counts.
    const int before = unloads();
    isTmc = 0;
    QElapsedTimer t;
    t.start();
    while (unloads() == before && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(unloads(), before + 1) << "the reader unloads the driver on its way out";
    pc->Out("*IDN?\n");
    pc->In(1024);
    EXPECT_EQ(pc->Receive(500).size, 0);
    EXPECT_TRUE(scpi_msg_worker_running()) << "the worker itself stays until the main window deletes it";
}

TEST_F(UsbtmcTest, AResetDisarmsTheUpload) {
    pc->Out("WARB1:CARR\n");
    // Waiting here keeps the reset from overtaking the arming, which would leave nothing to
    // cancel.
    ASSERT_TRUE(ArmedAs(kScpiUsbtmc, ScpiUploads::kCarrierWave));
    pc->Send(UsbtmcPc::Header(126, 0, 0, 3, 0xFC));
    // Were the upload still armed, this query would be swallowed as wave data and get no reply.
    ExpectIdn();
    EXPECT_TRUE(host.arbs.empty());
}

// A VXI-11 link beside the USB PC, as the RPC layer calls the service.
class UsbtmcBesideVxi11Test : public UsbtmcTest {
protected:
    void SetUp() override {
        UsbtmcTest::SetUp();
        Create_LinkParms p{};
        p.device = const_cast<char*>(Vxi11::kDevice);
        // Calls the service function directly, with no RPC transport between. The link id is
        // copied at once because the result belongs to the service.
        lid = create_link_1_svc(&p, nullptr)->lid;
    }
    void TearDown() override {
        Device_Link l = lid;
        destroy_link_1_svc(&l, nullptr);
        UsbtmcTest::TearDown();
    }
    void LanWrite(const std::string& data) {
        Device_WriteParms p{};
        p.lid = lid;
        p.flags = Vxi11::kFlagEnd;
        p.data.data_len = u_int(data.size());
        p.data.data_val = const_cast<char*>(data.data());
        // The lambda uses p and data by reference, so OffGui must not return before it has run.
        OffGui([&] { EXPECT_EQ(device_write_1_svc(&p, nullptr)->error, 0) << data; });
    }
    std::string LanRead() {
        Device_ReadParms p{};
        p.lid = lid;
        p.requestSize = 4096;
        p.io_timeout = 5000;
        std::string out;
        OffGui([&] {
            const Device_ReadResp* r = device_read_1_svc(&p, nullptr);
            // An empty reply may come with a null pointer, which a string cannot be assigned from.
            out.assign(r->data.data_val ? r->data.data_val : "", r->data.data_len);
        });
        return out;
    }
    long lid = 0;
};

TEST_F(UsbtmcBesideVxi11Test, AnUploadArmedOverUsbLeavesTheLinksQueriesAlone) {
    pc->Out("WARB1:CARR\n");
    ASSERT_TRUE(ArmedAs(kScpiUsbtmc, ScpiUploads::kCarrierWave));
    LanWrite("*IDN?\n");
    EXPECT_EQ(LanRead(), Idn());
    pc->Out("usb wave");
    // The reply also shows that the upload sent before it has been dealt with, so the wave needs
    // no wait of its own.
    ExpectIdn();
    ASSERT_EQ(host.arbs.size(), 1u);
    EXPECT_EQ(host.arbs[0], QByteArray("usb wave"));
    EXPECT_TRUE(ScpiErrors().empty());
}

// A stop while both links are in the middle of an upload ends the worker and
// leaves neither link's half message behind.
TEST_F(UsbtmcBesideVxi11Test, AStopMidUploadOnBothLinksEnds) {
    pc->Out("WARB1:CARR\n");
    LanWrite("WARB2:CARR\n");
    ASSERT_TRUE(ArmedAs(kScpiUsbtmc, ScpiUploads::kCarrierWave));
    ASSERT_TRUE(ArmedAs(lid, ScpiUploads::kCarrierWave));
    // The first packet of a 4000-byte transfer, and a write without END.
    pc->Send(UsbtmcPc::Header(1, 4000, 1, 2, 0xFD) + QByteArray(500, 'u'));
    // The flags stay zero, so END is missing and the message remains open after 1024 bytes. The
    // USB packet before it is full at 512 bytes, 12 of header and 500 of the 4000 promised.
    Device_WriteParms p{};
    p.lid = lid;
    const std::string part(1024, 'l');
    p.data.data_len = u_int(part.size());
    p.data.data_val = const_cast<char*>(part.data());
    OffGui([&] { EXPECT_EQ(device_write_1_svc(&p, nullptr)->error, 0); });
    // Has to return although neither link will ever send the rest of its message.
    worker.reset();
    EXPECT_FALSE(scpi_msg_worker_running());
    EXPECT_EQ(ScpiUploads::Peek(kScpiUsbtmc).kind, ScpiUploads::kNone);
    EXPECT_TRUE(host.arbs.empty());
}

TEST_F(UsbtmcBesideVxi11Test, AnUploadArmedByTheLinkOutlivesUsbQueriesAndResets) {
    LanWrite("SYST:CONF\n");
    ASSERT_TRUE(ArmedAs(lid, ScpiUploads::kSettings));
    ExpectIdn();
    // A reset of the USB stream cancels only what the USB PC armed.
    pc->Send(UsbtmcPc::Header(126, 0, 0, 3, 0xFC));
    ExpectIdn();
    EXPECT_EQ(ScpiUploads::Peek(lid).kind, ScpiUploads::kSettings);
    LanWrite("not an image");
    LanWrite("*IDN?\n");
    EXPECT_EQ(LanRead(), Idn());
    // Exactly one error: the text was taken as the armed image and not also run as a command, and
    // the query after it was answered normally.
    EXPECT_EQ(ScpiErrors(), std::vector<int16_t>{-108}) << "the link's own upload was refused";
}

}  // namespace

namespace {

// The PC-side tool: a query in one packet and over several transfers.
TEST_F(UsbtmcTest, TheHostToolQueriesInItsFramings) {
    pc.reset();  // the node serves one PC at a time
    const QString tool = WAVEGEN_SOURCE_DIR "/tools/usbtmc-host";
    const QString root = board_.root.dir();
    const QStringList base{tool, "--root", root};
    for (const QStringList& framing : {QStringList{"--framing", "one"}, QStringList{"--framing", "transfers", "--chunk", "2"}}) {
        // The argument holds a backslash and an n, not a newline; turning them into one is left to
        // the tool.
        const PeerRun r = RunPeer("/usr/bin/python3", base + framing + QStringList{"*IDN?\\n"});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        // The tool's output has to be the reply alone, line ending included.
        EXPECT_EQ(r.out.toStdString(), Idn()) << framing.join(" ").toStdString();
    }
}

}  // namespace

// Command 13 of the PC-link engine: block transfers into the instrument, the
// stores and the firmware package, and the settings record read back.
#include "Cmd13Frames.h"
#include "FakeCommHost.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "core/record/HWinfoStore.h"
#include "platform/seams/Clock.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/FpgaReg.h"
#include "remote/pclink/CComm.h"
#include "remote/pclink/CNetServer.h"
#include "testsupport/PcLinkPeer.h"
#include "testsupport/SimBoard.h"
#include "remote/pclink/FirmwarePackage.h"
#include "core/record/StorePaths.h"
#include "core/record/WaveMemLayout.h"
#include "core/synth/ArbParam.h"
#include "core/synth/CArbReader.h"
#include "core/synth/CWaveGreate.h"
#include "testsupport/UpdateKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class CCommFileTest : public ::testing::Test {
protected:
    void SetUp() override { Make(COMM_LAN); }
    // Replaces the engine by a fresh one on the given link, so a test can run the same steps over
    // LAN and USB. The host keeps its recorded calls and patterns, so a test that counts them also
    // calls host.Clear().
    void Make(CommType type) {
        comm = std::make_unique<CComm>(&host, type, type == COMM_LAN ? kLanFrame : kUsbFrame);
        // The callback returns the full count, as a send that took all the bytes would.
        comm->Bind([this](const unsigned char* p, int n) {
            sends.emplace_back(reinterpret_cast<const char*>(p), n);
            return n;
        });
        // Frame, Padded and Send read this flag, so it has to change together with the engine.
        usb = type == COMM_USB;
        sends.clear();
    }
    int FrameBytes() const { return usb ? kUsbFrame : kFileFrameLan; }

    // The check word covers the block as well as the head, so a data frame is built with the bytes
    // that will follow it. With rightEcc false the frame carries a wrong check word.
    QByteArray Frame(const Transfer& t, const QByteArray& block = {}, bool rightEcc = true) {
        return Cmd13Frame(t, usb, block, rightEcc);
    }
    QByteArray Padded(const QByteArray& block) const { return Cmd13Padded(block, usb); }
    // Sends a frame, then the block as the transport cuts it; the answers.
    std::vector<QByteArray> Send(const QByteArray& frame, const QByteArray& block = {}) {
        // Only the answers to this step are returned; what earlier steps left in sends is gone.
        sends.clear();
        // CommOpt gets a buffer of its own, and the caller's frame stays as it was built.
        QByteArray f = frame;
        comm->CommOpt(f);
        const QByteArray b = Padded(block);
        for (int at = 0; at < b.size();) {
            // On the LAN the engine says how much of the remaining bytes it wants next, capped at
            // what is left; on USB the pieces are whole transfers, which is why the block was
            // padded.
            const int n = usb ? kUsbFrame : std::min(comm->NextChunkSize(b.mid(at)), b.size() - at);
            // A count of zero would leave the position where it is and loop for ever.
            if (n <= 0) break;
            QByteArray chunk = b.mid(at, n);
            comm->CommOpt(chunk);
            at += n;
        }
        return sends;
    }
    // An answer has its check word at byte 8 and its transfer head from byte 12 on, the flags
    // first. The bytes are copied out because their address need not be aligned for a 32-bit read.
    static uint32_t Flags(const QByteArray& answer) {
        uint32_t f = 0;
        std::memcpy(&f, answer.constData() + 12, 4);
        return f;
    }
    // The one answer a step gave; INT32_MIN for none.
    int32_t Answer(const std::vector<QByteArray>& a) {
        // More than one answer gives -1, so a test that expects a single 0 also fails when the
        // engine answers twice.
        return a.size() == 1 ? Cmd13State(a[0]) : a.empty() ? INT32_MIN : -1;
    }
    // Start, one block, end of a file.
    int32_t Whole(Transfer t, const QByteArray& data) {
        // The size comes from the data, so callers may leave it 0. The result tells where a
        // transfer failed: -1000 for its start, -2000 for its block, otherwise the state that
        // answered the end frame.
        t.flags = kFlagStart;
        t.size = uint32_t(data.size());
        if (Answer(Send(Frame(t))) != 0) return -1000;
        t.flags = kFlagData;
        if (Answer(Send(Frame(t, data), data)) != 0) return -2000;
        t.flags = kFlagEnd;
        return Answer(Send(Frame(t)));
    }

    // Members are destroyed in reverse order, so the engine goes before the host it was given, and
    // the simulated board and the virtual clock outlast both.
    Clock::ScopedVirtual clock_;
    SimBoard board_;
    FakeCommHost host;
    std::unique_ptr<CComm> comm;
    std::vector<QByteArray> sends;
    bool usb = false;
};

// Takes start frames through their possible answers. A wrong check word is answered with COMM_ECC,
// but a start with kFlagStartSilent and a wrong check word gets no answer at all.
TEST_F(CCommFileTest, StartFramesAnswerByTheirCheckWord) {
    Transfer t{kFlagStart, "p.ddf"};
    EXPECT_EQ(Answer(Send(Frame(t))), 0);
    EXPECT_EQ(Answer(Send(Frame(t, {}, false))), COMM_ECC);
    t.flags = kFlagStartSilent;
    EXPECT_TRUE(Send(Frame(t, {}, false)).empty());
    const std::vector<QByteArray> a = Send(Frame({kFlagStart, "x.set"}));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].size(), 128);
    EXPECT_EQ(Flags(a[0]), 2u);
    uint32_t ecc;
    std::memcpy(&ecc, a[0].constData() + 8, 4);
    // The check word covers all that follows it: the answer has 128 bytes, less the 12 up to the
    // end of the check word, which leaves 116.
    EXPECT_EQ(ecc, CComm::CalcEcc(reinterpret_cast<const unsigned char*>(a[0].constData()) + 12, 116, 0));
    EXPECT_EQ(Answer(Send(Frame({kFlagStart, "x.txt"}))), COMM_FILE_KIND);
    // The fourth value is the destination, and 3 is the USB disk. The package is accepted with it
    // while no disk is there, but the pattern file two lines below needs the disk and is refused.
    EXPECT_EQ(Answer(Send(Frame({kFlagStart, "x.bin", 0, 3}))), 0) << ".bin is a firmware package";
    EXPECT_EQ(Answer(Send(Frame({kFlagStart, "w.ddf", 0, 3}))), COMM_LOAD_TYPE) << "no USB disk";
    EXPECT_EQ(Answer(Send(Frame({0x77, "w.ddf"}))), COMM_FAIL);
}

// The engine counts the blocks of a transfer from 0. The block just taken may come again and is
// answered 0 without effect, a number further ahead is refused, and a block that failed its check
// word does not move the count.
TEST_F(CCommFileTest, BlocksInOrderRepeatsAndGaps) {
    // The file is declared with 300 bytes but sent in blocks of 100; the host gets the first block
    // at once, without waiting for the rest.
    Transfer t{kFlagStart, "pattern.ddf", 300};
    ASSERT_EQ(Answer(Send(Frame(t))), 0);
    const QByteArray block(100, 'a');
    t.flags = kFlagData;
    t.size = 100;
    EXPECT_EQ(Answer(Send(Frame(t, block), block)), 0);
    ASSERT_EQ(host.patterns.size(), 1u);
    EXPECT_EQ(host.patterns[0], block);
    EXPECT_EQ(HWinfo.DigitalType, 3);
    EXPECT_TRUE(host.Called("key 66")) << "the digital panel is not on top";
    // The repeat carries other bytes under the same number 0, which shows that the number alone
    // marks it as a repeat and that its content is not used.
    EXPECT_EQ(Answer(Send(Frame(t, QByteArray(100, 'b')), QByteArray(100, 'b'))), 0) << "the same block again";
    EXPECT_EQ(host.patterns.size(), 1u) << "a repeat changes nothing";
    // Block 1 is due, so 5 leaves a gap. The refused block's bytes still follow on the stream and
    // must be consumed, or they would be read as commands.
    t.frame = 5;
    EXPECT_EQ(Answer(Send(Frame(t, block), block)), COMM_FRAME_ORDER);
    EXPECT_EQ(comm->RxStateNow(), CComm::RX_COMMAND) << "the block's bytes were read off the stream";
    t.frame = 1;
    // Byte 6 is the low byte of word 3 (6 / 2 = 3), so changing it reaches the check word.
    QByteArray bad = block;
    // The word check takes the low byte of each 16-bit word.
    EXPECT_EQ(Answer(Send(Frame(t, block), bad.replace(6, 1, "z"))), COMM_ECC);
    // Number 1 is still the one expected, as the refusal before did not count it as taken.
    EXPECT_EQ(Answer(Send(Frame(t, block), block)), 0) << "the block may be sent again";
    // One byte more than the 1 MiB (0x100000) a block may have. The refusal comes on the head
    // alone, and the engine is back at RX_COMMAND instead of gathering a block.
    t.size = 0x100001;
    EXPECT_EQ(Answer(Send(Frame(t))), COMM_TOO_LARGE);
    EXPECT_EQ(comm->RxStateNow(), CComm::RX_COMMAND);
}

// A 100-byte block arrives as 33, 1 and 66 bytes. The first cut falls inside the 16-bit word of
// bytes 32 and 33, so the check has to carry its place in the word from one chunk to the next.
TEST_F(CCommFileTest, ABlockCutAnywhereByTheStreamKeepsItsCheckWord) {
    ASSERT_EQ(Answer(Send(Frame({kFlagStart, "p.ddf", 100}))), 0);
    QByteArray block;
    // The 100 values all differ, since i * 7 repeats modulo 256 only after 256 steps; bytes
    // swapped or lost at a cut would show in the pattern.
    for (int i = 0; i < 100; ++i) block.append(char(i * 7));
    sends.clear();
    QByteArray f = Frame({kFlagData, "p.ddf", 100}, block);
    comm->CommOpt(f);
    for (const QByteArray& part : {block.left(33), block.mid(33, 1), block.mid(34)}) {
        QByteArray chunk = part;
        comm->CommOpt(chunk);
    }
    EXPECT_EQ(Answer(sends), 0);
    ASSERT_EQ(host.patterns.size(), 1u);
    EXPECT_EQ(host.patterns[0], block);
}

// The panel is taken with the first chunk of a transfer and released once,
// after its end frame or a refusal; a chunk-by-chunk release would repaint
// the window twice per chunk for its lock icon.
TEST_F(CCommFileTest, ATransferKeepsThePanelFromItsStartToItsEnd) {
    for (CommType type : {COMM_LAN, COMM_USB}) {
        Make(type);
        // The host records a release together with the number of the link, so the expected text is
        // built from it.
        const std::string link = std::to_string(int(type));
        auto releases = [&] {
            int n = 0;
            // Counts the calls that begin with "release", whatever link and time follow.
            for (const std::string& c : host.Calls()) n += c.rfind("release", 0) == 0 ? 1 : 0;
            return n;
        };
        // 1500 is no multiple of 512: on the LAN the pieces below are 512, 512 and 476 bytes,
        // while on USB the padding fills the last one.
        const QByteArray block(1500, 'k');
        host.Clear();
        ASSERT_EQ(Answer(Send(Frame({kFlagStart, "p.ddf", 3 * 1500}))), 0);
        for (uint32_t k = 0; k < 3; ++k) {
            // Over TCP the block comes in pieces; over USB in 512-byte transfers.
            sends.clear();
            QByteArray f = Frame({kFlagData, "p.ddf", 1500, 0, k}, block);
            comm->CommOpt(f);
            const QByteArray b = Padded(block);
            for (int at = 0; at < b.size(); at += 512) {
                QByteArray chunk = b.mid(at, 512);
                comm->CommOpt(chunk);
            }
            ASSERT_EQ(Answer(sends), 0) << link;
        }
        EXPECT_EQ(releases(), 0) << link << ": released during the transfer";
        EXPECT_EQ(Answer(Send(Frame({kFlagEnd, "p.ddf"}))), 0);
        EXPECT_EQ(releases(), 1) << link;
        // The release has to be the last call, after everything else the end frame set off.
        EXPECT_EQ(host.Calls().back(), "release " + link + " 15000");

        // A refused block ends it too, and so does any other command.
        host.Clear();
        ASSERT_EQ(Answer(Send(Frame({kFlagStart, "p.ddf", 1500}))), 0);
        // Block 4 comes where block 0 is due; the refusal closes the transfer and gives the panel
        // back without an end frame.
        EXPECT_EQ(Answer(Send(Frame({kFlagData, "p.ddf", 1500, 0, 4}, block), block)), COMM_FRAME_ORDER) << link;
        EXPECT_EQ(releases(), 1) << link;
        ASSERT_EQ(Answer(Send(Frame({kFlagStart, "p.ddf", 1500}))), 0);
        // A plain read in the middle of an open transfer closes it. The count goes from 1 to 2
        // because the start just before took the panel again.
        QByteArray read = PcLinkFrame(CMD_READ, 0, 0x903, {}, usb ? kUsbFrame : kLanFrame);
        comm->CommOpt(read);
        EXPECT_EQ(releases(), 2) << link;
    }
}

// The result -2000 means the start was accepted and the host's refusal came back on the block.
// DigitalType starts at 1 because a pattern that loads sets it to 3, so a wrong change would be
// seen.
TEST_F(CCommFileTest, ARefusedPatternChangesNothing) {
    host.dArbOk = false;
    HWinfo.DigitalType = 1;
    EXPECT_EQ(Whole({0, "p.ddf"}, QByteArray(64, 'q')), -2000);
    EXPECT_EQ(HWinfo.DigitalType, 1);
    EXPECT_FALSE(host.Called("key 66"));
}

// The planted frame is exactly as long as the declared block and arrives in one piece, the case in
// which it could best pass for a command. There must be one answer, and the frame must reach the
// host unchanged as pattern bytes.
TEST_F(CCommFileTest, FileBytesNeverActAsAFrame) {
    ASSERT_EQ(Answer(Send(Frame({kFlagStart, "p.ddf", 128}))), 0);
    // The block is itself a command-13 frame with a right check word.
    const QByteArray inner = Frame({kFlagStart, "evil.bin"});
    EXPECT_EQ(Answer(Send(Frame({kFlagData, "p.ddf", 128}, inner), inner)), 0);
    ASSERT_EQ(host.patterns.size(), 1u);
    EXPECT_EQ(host.patterns[0], inner);
}

// Bytes a wave may hold at a frame boundary: CH1 to 1234.5 Hz, and the
// factory reset. Every frame of the result begins with one of them.
QByteArray PlantedFrames(int frameSize, uint32_t bytes) {
    // Both heads are completed with zeros to a whole frame by the lambda below, so frameSize must
    // be at least the length of the longer one.
    static const unsigned char freq[] = {0xaa, 0x55, 0x04, 0, 0, 0, 0x09, 0x80, 0x08, 0,
                                         0,    0,    0,    0, 0, 0x4a, 0x93, 0x40};
    static const unsigned char reset[] = {0xaa, 0x55, 0x04, 0, 0, 0, 0x04, 0x09};
    const auto frame = [frameSize](const unsigned char* head, int n) {
        return QByteArray(reinterpret_cast<const char*>(head), n) + QByteArray(frameSize - n, '\0');
    };
    const QByteArray f = frame(freq, int(sizeof freq)), g = frame(reset, int(sizeof reset));
    QByteArray out;
    // Whole frames are added until the length is reached, so the buffer runs past it by less than
    // one frame before the cut. For 1100 bytes in frames of 512 that is three frames, 1536 bytes,
    // cut back to 1100.
    out.reserve(int(bytes) + 2 * frameSize);
    for (int i = 0; uint32_t(out.size()) < bytes; ++i) out += i % 2 ? g : f;
    out.truncate(int(bytes));
    return out;
}

// Builds the head of a whole-file command, which carries the size and name itself and needs no
// start frame before it.
QByteArray WholeFileHead(const char* name, uint32_t size) {
    // The zeroed struct and the copy limit of one byte less than the field keep the name
    // terminated; a longer name is cut.
    COMM_WriteReadFile h{};
    h.magic = kCommMagic;
    h.cmd = CMD_FILE_TO_INSTRUMENT;
    h.size = size;
    std::strncpy(h.name, name, sizeof h.name - 1);
    return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
}

// A refused frame's declared bytes are read and dropped, whether the
// transport hands them over as chunks or reads them in place; none of them
// runs, none is answered, and the next frame is a command again.
TEST_F(CCommFileTest, ARefusedFramesDeclaredBytesAreDroppedUnanswered) {
    // kBlock is a data frame within an open transfer, kUnopenedBlock one whose start was refused,
    // and kFile a whole-file command on its own. Each row sends one refused head, then all the
    // bytes it declared, then a plain read that shows whether the engine is still in step.
    enum Kind { kBlock, kFile, kUnopenedBlock };
    struct Row {
        const char* name;
        CommType type;
        Kind kind;
        bool busy;  // the other link holds the panel for the frame, then lets go
        uint32_t size;
        int state;
    };
    const Row rows[] = {
        {"LAN block over 1 MiB", COMM_LAN, kBlock, false, kMaxBlock + 64, COMM_TOO_LARGE},
        {"USB block over 1 MiB", COMM_USB, kBlock, false, kMaxBlock + 512, COMM_TOO_LARGE},
        {"LAN block, panel held", COMM_LAN, kBlock, true, kMaxBlock, COMM_BUSY},
        {"USB block, panel held", COMM_USB, kBlock, true, kMaxBlock, COMM_BUSY},
        {"LAN block after a refused start", COMM_LAN, kUnopenedBlock, false, kMaxBlock, COMM_OVERRUN},
        {"USB block after a refused start", COMM_USB, kUnopenedBlock, false, kMaxBlock, COMM_OVERRUN},
        {"LAN file over the limit", COMM_LAN, kFile, false, kMaxWholeFile + 64, COMM_TOO_LARGE},
        {"USB file over the limit", COMM_USB, kFile, false, kMaxWholeFile + 512, COMM_TOO_LARGE},
        {"LAN file, panel held", COMM_LAN, kFile, true, 4096, COMM_BUSY},
        {"USB file, panel held", COMM_USB, kFile, true, 4096, COMM_BUSY},
    };
    for (const Row& r : rows) {
        Make(r.type);
        host.Clear();
        const int frame = usb ? kUsbFrame : kLanFrame;
        const QByteArray bytes = PlantedFrames(frame, r.size);
        QByteArray head = r.kind == kFile ? WholeFileHead("w.bsv", r.size)
                                          : Frame({kFlagData, "w.bsv", r.size});
        // A USB head fills a whole transfer, or the file's bytes would begin inside it.
        if (usb) head = head.leftJustified(kUsbFrame, '\0');
        if (r.kind == kBlock) {
            ASSERT_EQ(Answer(Send(Frame({kFlagStart, "w.bsv", r.size}))), 0) << r.name;
        }
        // The wrong check word makes the start fail, so the data frame that follows finds no
        // transfer open.
        if (r.kind == kUnopenedBlock) {
            ASSERT_EQ(Answer(Send(Frame({kFlagStart, "w.bsv", r.size}, {}, false))), COMM_ECC) << r.name;
        }
        sends.clear();
        // The panel is held only while the head is judged. It is free again before the bytes come,
        // so they must be dropped because of the refusal and not because of the lock.
        host.canLock = !r.busy;
        comm->CommOpt(head);
        host.canLock = true;
        // As the transports read: in place where the engine offers room, else
        // as chunks (odd sizes on the LAN, whole transfers on USB).
        for (int at = 0, turn = 0; at < bytes.size(); ++turn) {
            // LAN pieces run from 1000 to 1006 bytes in turn, so the cuts wander across the
            // planted frames; on USB each piece holds exactly one planted frame.
            const int piece = std::min(usb ? kUsbFrame : 1000 + turn % 7, bytes.size() - at);
            int lack = 0;
            char* room = comm->RxRoom(&lack);
            // Reading in place is tried on odd turns only, and only when the engine has room for
            // the whole piece. Both ways of handing over bytes thus take turns within one dropped
            // run.
            if (room && turn % 2 && lack >= piece) {
                std::memcpy(room, bytes.constData() + at, size_t(piece));
                comm->CommOptInPlace(piece);
            } else {
                QByteArray chunk = bytes.mid(at, piece);
                comm->CommOpt(chunk);
            }
            at += piece;
        }
        ASSERT_EQ(sends.size(), 1u) << r.name << ": only the refusal is answered";
        // The 16-bit state of a plain answer, low byte first; the cast to int16_t keeps the sign
        // of a negative code.
        const int16_t state = int16_t(uint8_t(sends[0][8]) | uint8_t(sends[0][9]) << 8);
        // Refusals come in two layouts. A block refused for its size or its missing start is
        // answered as a command-13 frame, while a file or a held panel is answered with the plain
        // state at bytes 8 and 9.
        EXPECT_EQ(r.kind != kFile && !r.busy ? Cmd13State(sends[0]) : state, r.state) << r.name;
        for (const std::string& c : host.Calls()) {
            // The planted frames would set a frequency or reset the instrument, and the host would
            // have recorded either one.
            EXPECT_NE(c.rfind("write", 0), 0u) << r.name << ": " << c;
            EXPECT_NE(c, "key 94") << r.name << ": a factory reset ran";
        }
        QByteArray read(frame, '\0');
        const unsigned char ask[] = {0xaa, 0x55, 0x05, 0, 0, 0, 0x09, 0x80};
        std::memcpy(read.data(), ask, sizeof ask);
        QByteArray chunk = read;
        comm->CommOpt(chunk);
        ASSERT_EQ(sends.size(), 2u) << r.name;
        // The answer repeats the first 8 bytes of the request, so the engine took the read from
        // its first byte and not from the middle of a frame.
        EXPECT_EQ(sends[1].left(8), read.left(8)) << r.name << ": the next frame is answered in step";
        EXPECT_TRUE(host.Called("read 0 32777")) << r.name;
    }
}

// On USB a command-13 frame with a right check word still ends the run of
// dropped chunks early; any other frame among them is dropped.
TEST_F(CCommFileTest, OnUsbARightCommand13FrameEndsTheDroppedRunEarly) {
    // The refused block declares 2 MiB, but only one transfer of it arrives before the PC starts
    // anew, as a PC does that gives up after the refusal.
    Make(COMM_USB);
    ASSERT_EQ(Answer(Send(Frame({kFlagStart, "w.bsv", 8 * kMaxBlock}))), 0);
    QByteArray refused = Frame({kFlagData, "w.bsv", 2 * kMaxBlock});
    comm->CommOpt(refused);
    // A single frame's worth of planted bytes holds just the frequency command.
    QByteArray planted = PlantedFrames(kUsbFrame, kUsbFrame);
    comm->CommOpt(planted);
    EXPECT_FALSE(host.Called("write 0 32777 1234.500000"));
    sends.clear();
    // This start comes while almost 2 MiB are still to be dropped; its answer 0 shows that the
    // engine did not count it among them.
    EXPECT_EQ(Answer(Send(Frame({kFlagStart, "p.ddf", 100}))), 0);
    EXPECT_EQ(Answer(Send(Frame({kFlagData, "p.ddf", 100}, QByteArray(100, 'd')), QByteArray(100, 'd'))), 0);
    ASSERT_EQ(host.patterns.size(), 1u);
}

// An end frame needs an open transfer. The first one here comes before any start, the last one
// after a complete transfer that its own end frame had already closed.
TEST_F(CCommFileTest, AnEndFrameWithNoTransferOpenAnswers92) {
    for (CommType type : {COMM_LAN, COMM_USB}) {
        Make(type);
        EXPECT_EQ(Answer(Send(Frame({kFlagEnd, "p.ddf", 100}))), COMM_OVERRUN);
        EXPECT_EQ(Whole({0, "p.ddf"}, QByteArray(100, 'p')), 0);
        EXPECT_EQ(Answer(Send(Frame({kFlagEnd, "p.ddf", 100}))), COMM_OVERRUN) << "the transfer ended already";
    }
}

// A transfer whose start was refused never opened: the PC's data frames
// that follow write nothing anywhere, their bytes are read off the link and
// the end frame is refused too.
TEST_F(CCommFileTest, TheBlocksOfARefusedStartWriteNothing) {
    SysParam.Init();
    // The wave is complete and loadable, so when nothing loads below it is because of the refused
    // start and not because of its content.
    QByteArray wave = "[HEAD]: w\r\nZIP:1\r\n[DATA]:256\r\n";
    const short sample = 1000;
    wave.append(reinterpret_cast<const char*>(&sample), 2).append('\0');
    struct Row {
        const char* what;
        Transfer start;
    };
    const Row rows[] = {
        {"a wave", {kFlagStart, "w.bsv", uint32_t(wave.size())}},
        {"a pattern", {kFlagStart, "p.ddf", uint32_t(wave.size())}},
    };
    for (CommType type : {COMM_LAN, COMM_USB}) {
        for (const Row& r : rows) {
            Make(type);
            host.Clear();
            // 7 serves as a marker: a wave that loaded would replace it with its own number of
            // points.
            SysParam.GetArbLen(CH1) = 7;
            const std::string name = (usb ? "USB, " : "LAN, ") + std::string(r.what);
            EXPECT_EQ(Answer(Send(Frame(r.start, {}, false))), COMM_ECC) << name;
            // Only the flags change from step to step, so the data and end frames name the same
            // file, size and target as the refused start.
            Transfer t = r.start;
            t.flags = kFlagData;
            EXPECT_EQ(Answer(Send(Frame(t, wave), wave)), COMM_OVERRUN) << name;
            // The refused block still has to be read off the link, or its bytes would be taken for
            // the next command.
            EXPECT_EQ(comm->RxStateNow(), CComm::RX_COMMAND) << name << ": the block's bytes were read";
            t.flags = kFlagEnd;
            EXPECT_EQ(Answer(Send(Frame(t))), COMM_OVERRUN) << name;
            EXPECT_EQ(SysParam.GetArbLen(CH1), 7) << name << ": a wave loaded";
            EXPECT_NE(SysParam.GetArbFileInfo(CH1).fileName(), "w.bsv") << name;
            EXPECT_TRUE(host.patterns.empty()) << name << ": a pattern loaded";
            // The link is in step: the next command is answered as one.
            EXPECT_EQ(Answer(Send(Frame({kFlagStart, "p.ddf"}))), 0) << name;
        }
    }
}

// The settings image as a file holds it: magic, build stamp and the check
// word of its own bytes.
QByteArray SettingsImage() {
    // TakeSettingsImage writes into this buffer, so it must already have the full 2140 bytes of a
    // record.
    QByteArray image(2140, '\0');
    TakeSettingsImage(reinterpret_cast<unsigned char*>(image.data()));
    return image;
}

// Reads the settings in two steps: a read start answers with the name and size, a read data frame
// with the head and the record behind it. The LAN and USB answers differ in where the record
// begins and how the end is filled up.
TEST_F(CCommFileTest, ConfigReadSendsTheSettingsImage) {
    std::memset(&HWinfo, 0, sizeof HWinfo);
    HWinfo.Brightness = 77;
    std::vector<QByteArray> a = Send(Frame({kFlagRead | kFlagStart, "config"}));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(Flags(a[0]), 0x102u);
    // Within the head, which begins at byte 12, the size is at offset 12 and the name at offset
    // 20. The request said "config" and the answer names the file it is to become.
    EXPECT_STREQ(a[0].constData() + 12 + 20, "config.set");
    uint32_t size;
    std::memcpy(&size, a[0].constData() + 12 + 12, 4);
    EXPECT_EQ(size, 2140u);
    a = Send(Frame({kFlagRead | kFlagData, "config", 2140}));
    ASSERT_EQ(a.size(), 1u);
    // The 128-byte head and the 2140-byte record follow each other without a gap: 128 + 2140 =
    // 2268.
    ASSERT_EQ(a[0].size(), 2268);
    EXPECT_EQ(a[0].mid(128), SettingsImage());
    uint32_t ecc;
    std::memcpy(&ecc, a[0].constData() + 8, 4);
    // From byte 12 to the end of the record: 116 + 2140 = 2256 = 2268 - 12.
    EXPECT_EQ(ecc, CComm::CalcEcc(reinterpret_cast<const unsigned char*>(a[0].constData()) + 12, 116 + 2140, 0));
    EXPECT_EQ(Answer(Send(Frame({kFlagRead | kFlagStart, "x.set"}))), COMM_FAIL);
    // A read start with an unknown plain name gets no answer at all, unlike "x.set" just above,
    // which is refused with COMM_FAIL.
    EXPECT_TRUE(Send(Frame({kFlagRead | kFlagStart, "other"})).empty());
    EXPECT_EQ(Answer(Send(Frame({kFlagRead | kFlagStart, "config"}, {}, false))), COMM_ECC);

    Make(COMM_USB);
    a = Send(Frame({kFlagRead | kFlagData, "config", 2140}));
    ASSERT_EQ(a.size(), 1u);
    // On USB the head takes a transfer of its own: 512 + 2140 = 2652 bytes, filled up to six
    // transfers of 512, which is 3072.
    ASSERT_EQ(a[0].size(), 3072);
    EXPECT_EQ(a[0].mid(512, 2140), SettingsImage());
    // The 384 bytes between the end of the head and the record are zero.
    EXPECT_EQ(a[0].mid(12 + 116, 512 - 128), QByteArray(512 - 128, '\0'));
    std::memcpy(&ecc, a[0].constData() + 8, 4);
    // The check word takes in the zeros behind the head and the record, 2652 - 12 = 2640 bytes,
    // but not the 420 bytes that fill the last transfer.
    EXPECT_EQ(ecc, CComm::CalcEcc(reinterpret_cast<const unsigned char*>(a[0].constData()) + 12, 2640, 0));
}

// Read at once after each change, before any save: every image is whole,
// so the PC can load it back.
TEST_F(CCommFileTest, TheSettingsReadRightAfterAChangeCarryTheirOwnCheckWord) {
    PreSetHWI();
    for (int i = 0; i < 20; ++i) {
        // The two channels change in turn, and the brightness changes each time, so no image can
        // equal the one before.
        HWinfo.Ch[i % 2].Frequency = 1000 + i;
        HWinfo.Brightness = 10 + i;
        const std::vector<QByteArray> a = Send(Frame({kFlagRead | kFlagData, "config", 2140}));
        ASSERT_EQ(a.size(), 1u);
        const QByteArray image = a[0].mid(128);
        // Loading writes the image into HWinfo, so the settings are kept here first; if they are
        // equal afterwards, the image held them all.
        const HWinfoRecord now = HWinfo;
        EXPECT_TRUE(LoadSysParamData(reinterpret_cast<const unsigned char*>(image.constData()), image.size(), false))
            << "change " << i;
        EXPECT_EQ(std::memcmp(&now, &HWinfo, sizeof now), 0) << "change " << i << ": the image is the settings";
    }
}

// Sends damaged, short and invalid records before the good one. The refusals are answered on the
// end frame, as Whole would return -2000 for a refused block, so a record is judged only once it
// has arrived completely.
TEST_F(CCommFileTest, SettingsRecordIsTakenOnlyWhenItPassesItsChecks) {
    PreSetHWI();
    HWinfo.Brightness = 42;
    QDir().mkpath(board_.root.file("/home/root"));
    ResetLastSavedImage();
    SaveSysParam("/home/root/good.set");
    const QByteArray good = board_.root.read("/home/root/good.set");
    ASSERT_EQ(good.size(), 2140);
    // The live value differs from the 42 in the file, so loading even a damaged record would show.
    HWinfo.Brightness = 10;
    QByteArray bad = good;
    bad[2108] = char(bad[2108] + 2);  // the brightness, without a new check word
    EXPECT_EQ(Whole({0, "p.set"}, bad), COMM_FILE_KIND);
    EXPECT_EQ(HWinfo.Brightness, 10);
    EXPECT_FALSE(host.Called("InitUI 0"));
    EXPECT_EQ(Whole({0, "p.set"}, good.left(2000)), COMM_FILE_KIND) << "short";
    // A right check word over a field the instrument never stores.
    const HWinfoRecord kept = HWinfo;
    // The NaN is put into the live settings only to have the normal save give it a right check
    // word; the kept copy is put back before the transfer.
    HWinfo.Ch[0].Frequency = std::nan("");
    ResetLastSavedImage();
    SaveSysParam("/home/root/nan.set");
    HWinfo = kept;
    const QByteArray nan = board_.root.read("/home/root/nan.set");
    ASSERT_EQ(nan.size(), 2140);
    EXPECT_EQ(Whole({0, "p.set"}, nan), COMM_FILE_KIND) << "NaN frequency";
    // Compared as bytes over the whole record, so a field that changed anywhere in it is found.
    EXPECT_EQ(std::memcmp(&HWinfo, &kept, sizeof kept), 0);
    EXPECT_EQ(Whole({0, "p.set"}, good), 0);
    EXPECT_EQ(Flags(sends.back()), 0x22u);
    EXPECT_EQ(HWinfo.Brightness, 42);
    EXPECT_TRUE(host.Called("InitUI 0"));
}

TEST_F(CCommFileTest, WavesLoadWholeAndOnlyForTargetsThatTakeThem) {
    SysParam.Init();
    // One packed record whose count 0 stands for 256 samples.
    QByteArray wave = "[HEAD]: w\r\nZIP:1\r\n[DATA]:256\r\n";
    const short sample = 1000;
    wave.append(reinterpret_cast<const char*>(&sample), 2).append('\0');
    // After the name come size, destination, block number, channel and target; the target is 0 for
    // the carrier and 1 for the modulating wave.
    EXPECT_EQ(Whole({0, "w.bsv", 0, 0, 0, 0, 0}, wave), 0);
    EXPECT_EQ(SysParam.GetArbLen(CH1), 256);
    EXPECT_EQ(SysParam.GetArbFileInfo(CH1).fileName(), "w.bsv");
    EXPECT_TRUE(host.Called("key 76"));
    // ASK takes no modulating wave, so the start for target 1 is refused before a block is sent,
    // while target 0 is accepted under the same setting.
    HWinfo.Ch[0].ModType = MOD_ASK;
    EXPECT_EQ(Answer(Send(Frame({kFlagStart, "m.bsv", uint32_t(wave.size()), 0, 0, 0, 1}))), COMM_MOD_TYPE);
    EXPECT_EQ(Answer(Send(Frame({kFlagStart, "c.bsv", uint32_t(wave.size()), 0, 0, 0, 0}))), 0)
        << "a carrier target takes any modulation type";
    // A text without a wave head passes the start, which sees only name, size and target, and
    // fails at its first block.
    EXPECT_EQ(Whole({0, "h.bsv"}, "no head at all"), -2000);
    // Channels count from 0, so 2 would be a third one.
    EXPECT_EQ(Answer(Send(Frame({kFlagStart, "c.bsv", 10, 0, 0, 2}))), COMM_FAIL) << "channel 2";
}

// The screen takes a loaded wave only once its transfer is over, so the PC
// has the end frame's answer without waiting for the refresh; a transfer
// that ends otherwise shows it too.
TEST_F(CCommFileTest, ALoadedWaveIsShownOnceItsTransferIsOver) {
    SysParam.Init();
    QByteArray wave = "[HEAD]: w\r\nZIP:1\r\n[DATA]:256\r\n";
    const short sample = 1000;
    wave.append(reinterpret_cast<const char*>(&sample), 2).append('\0');
    const Transfer start{kFlagStart, "w.bsv", uint32_t(wave.size())};
    const Transfer data{kFlagData, "w.bsv", uint32_t(wave.size())};
    // Three ways for a transfer to end after its data is complete: the regular end frame, a new
    // start that replaces it, and a lost connection.
    const struct {
        const char* end;
        std::function<void()> close;
    } cases[] = {
        {"end frame", [&] { EXPECT_EQ(Answer(Send(Frame({kFlagEnd, "w.bsv"}))), 0); }},
        {"another start", [&] { EXPECT_EQ(Answer(Send(Frame({kFlagStart, "p.ddf"}))), 0); }},
        {"client gone", [&] { comm->ResetReceive(); }},
    };
    // Keeps only the two calls that touch the display, in the order they came; the panel and key
    // calls around them do not matter here.
    auto shown = [&] {
        std::vector<std::string> v;
        for (const std::string& call : host.Calls())
            if (call == "key 76" || call == "updeteUI") v.push_back(call);
        return v;
    };
    for (const auto& c : cases) {
        for (const int mod : {0, 1}) {
            // AM accepts a modulating wave, so the start succeeds for both targets.
            HWinfo.Ch[0].ModType = MOD_AM;
            Transfer s = start, d = data;
            s.mod = d.mod = mod;
            ASSERT_EQ(Answer(Send(Frame(s))), 0) << c.end;
            // Cleared after the start, so the list covers only what the data block and the closing
            // step set off.
            host.Clear();
            ASSERT_EQ(Answer(Send(Frame(d, wave), wave)), 0) << c.end;
            EXPECT_TRUE(shown().empty()) << c.end << ": nothing shown while the transfer is open";
            c.close();
            // A carrier wave presses key 76 before the refresh; a modulating one needs just the
            // refresh.
            const std::vector<std::string> want =
                mod ? std::vector<std::string>{"updeteUI"} : std::vector<std::string>{"key 76", "updeteUI"};
            EXPECT_EQ(shown(), want) << c.end << ", modulating " << mod;
        }
    }
}

// The blocks of a refused start still come: they are refused again, and the
// oversized one is never gathered.
TEST_F(CCommFileTest, BlocksAfterARefusedWaveStartAreRefused) {
    SysParam.Init();
    const QByteArray head = "[HEAD]: w\r\nZIP:1\r\n[DATA]:256\r\n";
    const struct {
        Transfer start;
        int32_t started;
    } cases[] = {
        {{kFlagStart, "w.bsv", 0xFFFFFF00u}, COMM_TOO_LARGE},
        {{kFlagStart, "w.bsv", 100, 0, 0, 2}, COMM_FAIL},
    };
    for (CommType type : {COMM_LAN, COMM_USB}) {
        Make(type);
        for (const auto& c : cases) {
            SysParam.GetArbLen(CH1) = 7;
            EXPECT_EQ(Answer(Send(Frame(c.start))), c.started) << c.start.size;
            Transfer data = c.start;
            data.flags = kFlagData;
            // The block is only the 30 bytes of the wave head, well within the limits, so its
            // refusal comes from the transfer that never opened and not from its size.
            data.size = uint32_t(head.size());
            // The transfer never opened.
            EXPECT_EQ(Answer(Send(Frame(data, head), head)), COMM_OVERRUN) << c.start.size;
            EXPECT_EQ(SysParam.GetArbLen(CH1), 7) << "nothing loaded";
        }
    }
}

// A wave loads only whole: one that stops at its end frame, or at another
// command, leaves the channel's wave as it was and ends the DDR upload; the
// blocks after it are refused, and a new start loads afresh.
TEST_F(CCommFileTest, AWaveThatDoesNotArriveWholeLoadsNothing) {
    // The board is opened so that the upload register and the wave memory can be read back from
    // the simulation.
    board_.Open();
    SysParam.Init();
    QByteArray wave = "[HEAD]: w\r\n[DATA]:2000\r\n";
    for (int i = 0; i < 2000; ++i) {
        const short s = short(i * 3 - 3000);
        wave.append(reinterpret_cast<const char*>(&s), 2);
    }
    // The file has 4024 bytes, 24 of head and 4000 of samples. The first block ends after 976
    // sample bytes, so 488 of 2000 points have come when the transfer breaks off.
    const QByteArray first = wave.left(1000), rest = wave.mid(1000);
    const Transfer start{kFlagStart, "w.bsv", uint32_t(wave.size())};
    const Transfer block0{kFlagData, "w.bsv", uint32_t(first.size()), 0, 0};
    const Transfer block1{kFlagData, "w.bsv", uint32_t(rest.size()), 0, 1};
    const Transfer end{kFlagEnd, "w.bsv"};
    for (CommType type : {COMM_LAN, COMM_USB}) {
        Make(type);
        SysParam.GetArbLen(CH1) = 7;
        ASSERT_EQ(Answer(Send(Frame(start))), 0);
        ASSERT_EQ(Answer(Send(Frame(block0, first), first)), 0);
        EXPECT_EQ(board_.sim().Peek(0, FpgaReg::ArbUploadEnable), 1u) << "the DDR takes the wave as it comes";
        // Only 1000 of the 4024 declared bytes have arrived, so the end frame is refused, and the
        // upload register must be off again.
        EXPECT_EQ(Answer(Send(Frame(end))), COMM_OVERRUN) << type;
        EXPECT_EQ(board_.sim().Peek(0, FpgaReg::ArbUploadEnable), 0u) << type;

        ASSERT_EQ(Answer(Send(Frame(start))), 0);
        ASSERT_EQ(Answer(Send(Frame(block0, first), first)), 0);
        Send(PcLinkFrame(CMD_READ, 0, 0x903, {}, usb ? kUsbFrame : kLanFrame));
        EXPECT_EQ(board_.sim().Peek(0, FpgaReg::ArbUploadEnable), 0u) << "another command ends the transfer";
        // Block 1 would be the next in order, but the read has closed the transfer, so the right
        // number does not help.
        EXPECT_EQ(Answer(Send(Frame(block1, rest), rest)), COMM_OVERRUN) << type;
        EXPECT_EQ(Answer(Send(Frame(end))), COMM_OVERRUN) << type;
        EXPECT_EQ(SysParam.GetArbLen(CH1), 7) << type;

        ASSERT_EQ(Answer(Send(Frame(start))), 0);
        ASSERT_EQ(Answer(Send(Frame(block0, first), first)), 0);
        ASSERT_EQ(Answer(Send(Frame(start))), 0) << "a new start gives the last one up";
        // The new start sets the count back to 0: this block is loaded afresh and not passed over
        // as a repeat of the one before.
        EXPECT_EQ(Answer(Send(Frame(block0, first), first)), 0);
        EXPECT_EQ(SysParam.GetArbLen(CH1), 7) << "taken only whole";
        EXPECT_EQ(Answer(Send(Frame(block1, rest), rest)), 0);
        EXPECT_EQ(Answer(Send(Frame(end))), 0);
        EXPECT_EQ(SysParam.GetArbLen(CH1), 2000) << type;
        // 2000 points do not fill whole blocks of 64 (31.25), but four copies do: 8000 / 64 = 125.
        EXPECT_EQ(board_.sim().Block(0, FpgaReg::DdrData, 1).size(), 8000u) << "four times, whole 64-point blocks";
    }
}

// A wave given up half way, by whichever road, leaves the wave memory
// holding again the wave the channel's record names; a wave that came over a
// link, which no file holds, gives way to the default wave, named as the
// start-up names it, so memory, record and screen agree.
TEST_F(CCommFileTest, AWaveGivenUpHalfWayLeavesTheRecordedWaveInTheMemory) {
    board_.Open();
    SysParam.Init();
    // Makes a sawtooth between -3000 and 2999. A different step gives different samples at the
    // same place, so the waves of this test can be told apart in the memory.
    auto wave = [](int points, int step) {
        QByteArray w = "[HEAD]: w\r\nMAX:3000\r\nMIN:-3000\r\n[DATA]:" + QByteArray::number(points) + "\r\n";
        for (int i = 0; i < points; ++i) {
            const short s = short((i * step) % 6000 - 3000);
            w.append(reinterpret_cast<const char*>(&s), 2);
        }
        return w;
    };
    const QString recorded = "/media/mmcblk0p3/UserStorted/rec.bsv";
    board_.root.write(recorded, wave(3000, 7));
    const QString absSine = StorePaths::DefaultArbFile;
    // The default wave is the real file of the source tree, put where the instrument looks for it,
    // so its fallback can be loaded here.
    QFile library(WAVEGEN_SOURCE_DIR "/data" + absSine);
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    board_.root.write(absSine, library.readAll());
    // Returns the first n words the wave memory holds, as it may hold more than the wave that is
    // compared.
    auto memory = [&](size_t n) {
        std::vector<uint16_t> now = board_.sim().Block(0, FpgaReg::DdrData, 1);
        now.resize(n);
        return now;
    };
    // What each file leaves in the memory.
    auto loadFile = [&](const QString& path) {
        ArbParam head{};
        // The file is loaded without the link, and then both name records and the length are set
        // to match it. That is the state a given-up transfer has to restore.
        const int n = CArbReader::SetArbToPFGA(path, CH1, head, CWaveGreate::GetWaveMem(CH1) + WM_ARB, nullptr);
        SysParam.GetArbFileInfo(CH1) = QFileInfo(path);
        SysParam.GetArbFInfoBak(CH1) = QFileInfo(path);
        SysParam.GetArbLen(CH1) = n;
        return n;
    };
    // The memory a wave plays: its points.
    const int sinePoints = loadFile(absSine);
    ASSERT_GT(sinePoints, 0);
    // Read at once, because the next load overwrites the same memory.
    const std::vector<uint16_t> sineMemory = memory(size_t(sinePoints));
    const int recordedPoints = loadFile(recorded);
    ASSERT_GT(recordedPoints, 0);
    const std::vector<uint16_t> recordedMemory = memory(size_t(recordedPoints));
    const QByteArray linkWave = wave(2500, 5);

    // The reader writes whole frames of a million points: three blocks of a
    // longer wave fill the first.
    const QByteArray other = wave(2000000, 11);
    const Transfer start{kFlagStart, "w.bsv", uint32_t(other.size())};
    struct Road {
        const char* name;
        std::function<void()> giveUp;
    };
    const Road roads[] = {
        {"an end frame too early", [this] { Send(Frame({kFlagEnd, "w.bsv"})); }},
        {"a block refused as too large", [this] { Send(Frame({kFlagData, "w.bsv", kMaxBlock + 1, 0, 3})); }},
        {"a block skipped", [&] {
             // The fourth block has the right bytes but comes as number 4 where 3 is due, so it is
             // refused for its order alone.
             const QByteArray block = other.mid(int(3 * kMaxBlock), int(kMaxBlock));
             Send(Frame({kFlagData, "w.bsv", uint32_t(block.size()), 0, 4}, block), block);
         }},
        {"a new start", [&] { Send(Frame(start)); }},
        {"the PC reset to commands", [this] { Send(PcLinkFrame(CMD_READ, 0, 0x903, {}, usb ? kUsbFrame : kLanFrame)); }},
        {"the PC gone", [this] { comm->ResetReceive(); }},
    };
    enum class Origin { kStoredFile, kLink };
    for (CommType type : {COMM_LAN, COMM_USB}) {
        for (Origin origin : {Origin::kStoredFile, Origin::kLink}) {
            for (const Road& road : roads) {
                Make(type);
                host.Clear();
                const std::string name = std::string(usb ? "USB, " : "LAN, ") +
                                         (origin == Origin::kLink ? "a link's wave, " : "a stored wave, ") + road.name;
                if (origin == Origin::kStoredFile) {
                    ASSERT_GT(loadFile(recorded), 0);
                } else {
                    ASSERT_EQ(Whole({0, "link.bsv"}, linkWave), 0) << name;
                    // A wave from the link is recorded by its bare name without a folder, so no
                    // file can be read again for it.
                    ASSERT_EQ(SysParam.GetArbFileInfo(CH1).filePath(), "link.bsv") << name;
                    // The link's own wave has refreshed the screen too; without this the last
                    // check of the row could pass on that earlier call.
                    host.Clear();
                }
                const std::vector<uint16_t> before = memory(size_t(std::max(sinePoints, recordedPoints)));
                ASSERT_EQ(Answer(Send(Frame(start))), 0) << name;
                for (uint32_t k = 0; k < 3; ++k) {
                    const QByteArray block = other.mid(int(k * kMaxBlock), int(kMaxBlock));
                    const Transfer data{kFlagData, "w.bsv", uint32_t(block.size()), 0, k};
                    ASSERT_EQ(Answer(Send(Frame(data, block), block)), 0) << name;
                }
                // Without this check a row would also pass if the unfinished wave had never
                // touched the memory and there were nothing to restore.
                ASSERT_NE(memory(before.size()), before) << name << ": the first block went into the memory";
                road.giveUp();
                if (origin == Origin::kStoredFile) {
                    // Only the points of the recorded wave are compared; what lies behind them in
                    // the memory does not belong to it.
                    EXPECT_EQ(memory(recordedMemory.size()), recordedMemory) << name;
                    EXPECT_EQ(SysParam.GetArbFileInfo(CH1).filePath(), recorded) << name;
                    continue;
                }
                // With no file behind the link's wave, the default one takes its place. Memory,
                // file name, length, settings record and screen are checked separately, since each
                // could be left behind on its own.
                EXPECT_EQ(memory(sineMemory.size()), sineMemory) << name;
                EXPECT_EQ(SysParam.GetArbFileInfo(CH1).filePath(), absSine) << name;
                EXPECT_EQ(SysParam.GetArbLen(CH1), sinePoints) << name;
                EXPECT_EQ(QByteArray(HWinfo.Ch[0].ArbFile), absSine.toUtf8()) << name << ": the settings record";
                EXPECT_TRUE(host.Called("updeteUI")) << name << ": the screen shows the new name";
            }
        }
    }
}

TEST_F(CCommFileTest, StoredFilesKeepToTheirFolder) {
    QDir().mkpath(board_.root.file("/media/mmcblk0p3/UserStorted"));
    const QByteArray data(700, 's');
    // A space and a semicolon are ordinary characters in a stored name and must reach the folder
    // unchanged.
    for (const char* name : {"a b.ddf", "x;y.ddf"}) {
        EXPECT_EQ(Whole({0, name, 0, 2}, data), 0) << name;
        EXPECT_EQ(board_.root.read(QString("/media/mmcblk0p3/UserStorted/") + name), data) << name;
        // The data is gathered under the name with a T added and moved to the final name at the
        // end, so that name must be gone.
        EXPECT_FALSE(board_.root.exists(QString("/media/mmcblk0p3/UserStorted/") + name + "T"));
    }
    EXPECT_EQ(Whole({0, "w.bsv", 0, 2}, data), 0) << "any stored file ends 0 after the move";
    // Names with a path, the empty name and the two dot names are refused at the start, before a
    // byte is written. The second loop asks the same of firmware names.
    for (const char* name : {"../x.ddf", "a/b.ddf", "", ".", ".."})
        EXPECT_EQ(Answer(Send(Frame({kFlagStart, name, 10, 2}))), COMM_FILE_KIND) << name;
    for (const char* name : {"../fw.bin", "a/fw.bin", "/tmp/fw.bin", ""})
        EXPECT_EQ(Answer(Send(Frame({kFlagStart, name, 10, 1}))), COMM_FILE_KIND) << name;
    // This is shared by the whole program, so it is cleared at the end of the test; other tests
    // count on there being no disk.
    CHostWindow::USBdev = "/media/sda1";
    QDir().mkpath(board_.root.file("/media/sda1"));
    EXPECT_EQ(Whole({0, "d.ddf", 0, 3}, data), 0);
    EXPECT_EQ(board_.root.read("/media/sda1/d.ddf"), data);
    // An end without its temporary file fails.
    ASSERT_EQ(Answer(Send(Frame({kFlagStart, "none.ddf", 0, 3}))), 0);
    EXPECT_EQ(Answer(Send(Frame({kFlagEnd, "none.ddf", 0, 3}))), COMM_FAIL);
    CHostWindow::USBdev.clear();
}

// Firmware packages ------------------------------------------------------

class FirmwareTest : public CCommFileTest {
public:
    // Also called by hand for each case of the table below, so it has to give a fresh engine and
    // an empty package folder each time. It is public because the functions in that table work on
    // the fixture from outside.
    void SetUp() override {
        CCommFileTest::SetUp();
        // Puts the test's key on the simulated root, so packages signed with UpdateKeys are
        // accepted.
        UpdateKeys::Get().Install(board_.root);
        // The simulated restart would end the test program.
        CommandRunner::SetEffect("reboot", [](const CommandRunner::Args&) { return 0; });
        // The reset deletes the previous temporary folder with its files, so a case cannot inherit
        // a script or signature.
        pkg.reset(new QTemporaryDir);
        QDir().mkpath(pkg->path() + "/ZKR7300B-upd");
        QDir().mkpath(board_.root.file("/tmp"));
    }
    // The folder in rel must exist already. A failed ASSERT leaves only this function, and the
    // test goes on.
    void Put(const QString& rel, const QByteArray& bytes) {
        QFile f(pkg->path() + "/" + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Writes the script and, unless sign is false, a matching signature beside it.
    void Script(const QByteArray& body, bool sign = true) {
        Put("ZKR7300B-upd/update.kvs", body);
        if (sign) Put("ZKR7300B-upd/update.kvs.sig", UpdateKeys::Get().Sign(body));
    }
    // Packs the package folder and returns the archive from tar's standard output, so no archive
    // file is left in the folder. The extra options come before the folder name and can rename
    // members on the way in.
    QByteArray Archive(const QStringList& extra = {}) {
        QProcess tar;
        tar.setWorkingDirectory(pkg->path());
        tar.start("tar", QStringList{"-czf", "-"} + extra + QStringList{"ZKR7300B-upd"});
        tar.waitForFinished(10000);
        return tar.readAllStandardOutput();
    }
    // The effect is held by CommandRunner and not by the fixture, so it would otherwise stay for
    // later tests.
    void TearDown() override {
        CommandRunner::SetEffect("reboot", nullptr);
        CCommFileTest::TearDown();
    }
    // The commands the program ran, in order, from the runner's log; blank lines and the listings
    // that begin with "ls " are left out.
    QStringList Commands() {
        QStringList out;
        for (const QByteArray& l : board_.root.read(CommandRunner::kLogPath).split('\n'))
            if (!l.isEmpty() && !l.startsWith("ls ")) out << QString::fromLatin1(l);
        return out;
    }
    // Looks for the unpacked folder, the archive and the temporary file of a transfer named
    // fw.bin, the name the package tests send.
    bool UpdateFilesGone() {
        return !board_.root.exists("/tmp/ZKR7300B-upd") && !board_.root.exists("/tmp/firmware.gz") &&
               !board_.root.exists("/tmp/fw.binT");
    }
    std::unique_ptr<QTemporaryDir> pkg;
};

TEST_F(FirmwareTest, AGoodArchiveUnpacksIntoItsFolderOnly) {
    Script("echo update\n");
    Put("ZKR7300B-upd/data.bin", QByteArray(5000, 'd'));
    QDir().mkpath(pkg->path() + "/ZKR7300B-upd/sub");
    Put("ZKR7300B-upd/sub/x", "x");
    board_.root.write("/tmp/fw.gz", Archive());
    EXPECT_EQ(FirmwarePackage::Unpack(board_.root.file("/tmp/fw.gz"), board_.root.file("/tmp"), "ZKR7300B-upd"),
              FirmwarePackage::kUnpacked);
    EXPECT_EQ(board_.root.read("/tmp/ZKR7300B-upd/update.kvs"), "echo update\n");
    EXPECT_EQ(board_.root.read("/tmp/ZKR7300B-upd/data.bin"), QByteArray(5000, 'd'));
    EXPECT_EQ(board_.root.read("/tmp/ZKR7300B-upd/sub/x"), "x");
    // Bytes that are not gzip at all give a result of their own, apart from the other refusals.
    board_.root.write("/tmp/junk.gz", "not gzip at all");
    EXPECT_EQ(FirmwarePackage::Unpack(board_.root.file("/tmp/junk.gz"), board_.root.file("/tmp"), "ZKR7300B-upd"),
              FirmwarePackage::kNotGzip);
}

TEST_F(FirmwareTest, AGoodPackageRunsItsScriptThenSyncsRemovesAndRestarts) {
    board_.root.write("/tmp/keep.txt", "mine");
    Script("echo update\n");
    EXPECT_EQ(Whole({0, "fw.bin"}, Archive()), 0);
    // The exact order matters: the files are synced to disk before the script runs, its results
    // are synced after it, and only then does the restart come.
    EXPECT_EQ(Commands(), (QStringList{"sync", "sh /tmp/ZKR7300B-upd/update.kvs", "sync", "reboot"}));
    EXPECT_TRUE(UpdateFilesGone());
    EXPECT_EQ(board_.root.read("/tmp/keep.txt"), "mine") << "only the update's own files are removed";
}

// Runs a real server and a real socket in one process, and counts how many answer bytes the client
// has at the moment the script is started.
TEST_F(FirmwareTest, OverTcpTheFinalAnswerHasLeftBeforeTheScriptRuns) {
    Script("echo update\n");
    const QByteArray archive = Archive();
    // Port 0 lets the system choose a free one, which Port() then tells.
    CNetServer server(&host, 0);
    ASSERT_NE(server.Port(), 0);
    const int pc = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server.Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(pc, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const auto arrived = [pc] {
        char b[1024];
        // MSG_PEEK leaves the bytes in the socket, so the count grows over all answers so far;
        // with nothing there it is -1. The buffer must hold all three answers.
        return int(::recv(pc, b, sizeof b, MSG_PEEK | MSG_DONTWAIT));
    };
    int atScript = -1;
    // Takes the place of the shell, so the count is taken exactly when the script would run.
    CommandRunner::SetEffect("sh", [&](const CommandRunner::Args&) {
        atScript = arrived();
        return 0;
    });
    const auto send = [&](const QByteArray& bytes, int answers) {
        ::send(pc, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        QElapsedTimer t;
        t.start();
        // The server works in this thread's event loop, so it answers only while events are
        // processed. The wait ends with the expected answers, with the script's start, or after 5
        // s of real time.
        while (arrived() < answers * kFileFrameLan && atScript < 0 && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    Transfer t{kFlagStart, "fw.bin"};
    t.size = uint32_t(archive.size());
    send(Frame(t), 1);
    t.flags = kFlagData;
    // Head and archive go out in one write, so the server has to part them itself.
    send(Frame(t, archive) + archive, 2);
    t.flags = kFlagEnd;
    send(Frame(t), 3);
    // The effect refers to local variables of this test, so it must be gone before they are.
    CommandRunner::SetEffect("sh", nullptr);
    ::close(pc);
    EXPECT_EQ(atScript, 3 * kFileFrameLan) << "the final answer was still in the program when the script ran";
    EXPECT_TRUE(Commands().contains("reboot"));
}

// One way to spoil a package: make fills the folder, and tarArgs can rename members while they are
// packed, for paths that could not be made as files in the folder.
struct BadPackage {
    const char* name;
    std::function<void(FirmwareTest&)> make;
    QStringList tarArgs;
};

TEST_F(FirmwareTest, BadPackagesAreRefusedAndNothingRuns) {
    const std::vector<BadPackage> cases = {
        {"no script", [](FirmwareTest& t) { t.Put("ZKR7300B-upd/other", "x"); }, {}},
        {"no signature", [](FirmwareTest& t) { t.Script("echo x\n", false); }, {}},
        {"wrong signature",
         [](FirmwareTest& t) {
             t.Put("ZKR7300B-upd/update.kvs", "echo x\n");
             // The signature is correct for these bytes but made with another key than the
             // installed one.
             t.Put("ZKR7300B-upd/update.kvs.sig", UpdateKeys::Get().Sign("echo x\n", UpdateKeys::kOther));
         },
         {}},
        {"a tampered byte",
         [](FirmwareTest& t) {
             // The signature belongs to "echo x", the script says "echo y": one byte differs.
             t.Put("ZKR7300B-upd/update.kvs.sig", UpdateKeys::Get().Sign("echo x\n"));
             t.Put("ZKR7300B-upd/update.kvs", "echo y\n");
         },
         {}},
        {"a link member",
         [](FirmwareTest& t) {
             t.Script("echo x\n");
             // The script and its signature are right; only the added symbolic link makes the
             // package bad.
             QFile::link("/etc/passwd", t.pkg->path() + "/ZKR7300B-upd/pw");
         },
         {}},
        {"an absolute member", [](FirmwareTest& t) { t.Script("echo x\n"); }, {"-P", "--transform=s,^ZKR7300B-upd/update.kvs$,/tmp/abs,"}},
        {"a .. member", [](FirmwareTest& t) { t.Script("echo x\n"); }, {"--transform=s,^ZKR7300B-upd/update.kvs.sig$,ZKR7300B-upd/../evil,"}},
        {"a member outside the folder", [](FirmwareTest& t) { t.Script("echo x\n"); }, {"--transform=s,^ZKR7300B-upd/update.kvs.sig$,other/x,"}},
    };
    for (const BadPackage& c : cases) {
        // Each case gets its own engine and package folder, on top of the SetUp the test framework
        // has already run.
        SetUp();
        c.make(*this);
        const QByteArray archive = Archive(c.tarArgs);
        // An empty archive would mean that tar itself failed, and the refusal below would then
        // prove nothing about this case.
        ASSERT_FALSE(archive.isEmpty()) << c.name;
        // The code comes from the end frame, so the archive was taken in completely and refused
        // only when it was examined.
        EXPECT_EQ(Whole({0, "fw.bin"}, archive), COMM_FILE_KIND) << c.name;
        EXPECT_FALSE(Commands().contains("reboot")) << c.name;
        // The reboot alone would not tell enough: a script could have run and the update stopped
        // after it.
        for (const QString& l : Commands()) EXPECT_FALSE(l.startsWith("sh ")) << c.name;
        EXPECT_TRUE(UpdateFilesGone()) << c.name;
        // These are the places where the renamed members would land if they were unpacked as
        // named; "ZKR7300B-upd/../evil" under /tmp comes out as /tmp/evil.
        EXPECT_FALSE(board_.root.exists("/tmp/abs")) << c.name;
        EXPECT_FALSE(board_.root.exists("/tmp/evil")) << c.name;
        TearDown();
    }
}

}  // namespace

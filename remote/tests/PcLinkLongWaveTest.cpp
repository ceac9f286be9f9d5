// Long waves sent to the instrument with command 13 over both transports
// (loopback TCP, the USB node stand-in), the PC on a thread of its own that
// makes each block as it goes: the wave memory holds what the whole file,
// loaded from memory, puts there, and the link holds one block at a time.
#include "FakeCommHost.h"
#include "core/synth/CArbReader.h"
#include "core/state/CSysParam.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/GadgetDrivers.h"
#include "platform/sim/SimFpga.h"
#include "remote/pclink/CNetServer.h"
#include "remote/pclink/CUSBComm.h"
#include "remote/tests/WaveUploadPc.h"
#include "testsupport/PeakRss.h"
#include "testsupport/Sanitized.h"
#include "testsupport/SimBoard.h"
#include "testsupport/TcpConnect.h"

#include <algorithm>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBank = 1;  // the bank a wave upload selects

int PacketConnect(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    std::memcpy(a.sun_path, p.constData(), std::min(size_t(p.size()), sizeof a.sun_path - 1));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The DDR of FPGA a against FPGA b, a million words at a time (never a copy
// of a whole long memory): the first index that differs, or -1.
long long FirstDifference(int a, int b) {
    SimFpga& sim = SimFpga::Instance();
    const size_t sizeA = sim.BlockSize(a, FpgaReg::DdrData, kBank), sizeB = sim.BlockSize(b, FpgaReg::DdrData, kBank);
    if (sizeA != sizeB) return (long long)std::min(sizeA, sizeB);
    for (size_t at = 0; at < sizeA; at += 1 << 20) {
        const std::vector<uint16_t> x = sim.Block(a, FpgaReg::DdrData, kBank, at, 1 << 20);
        const std::vector<uint16_t> y = sim.Block(b, FpgaReg::DdrData, kBank, at, 1 << 20);
        const auto diff = std::mismatch(x.begin(), x.end(), y.begin());
        if (diff.first != x.end()) return (long long)(at + size_t(diff.first - x.begin()));
    }
    return -1;
}

// The fake host without its record of the panel lock, which the link takes
// for each of the 262,144 USB transfers of the largest wave.
class QuietHost : public FakeCommHost {
public:
    bool TryLockWin(int, int) override { return true; }
    void ReleaseWin(int, bool, int) override {}
};

// Both links of one instrument, each made when first used.
class PcLinkLongWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        board_.Open();
        SysParam.Init();
    }
    void TearDown() override {
        if (usb_) {
            usb_->Stop();
            usb_.reset();
            GadgetDrivers::RemoveSimulation();
        }
        net_.reset();
    }
    int Connect(bool usb) {
        if (usb && !usb_) {
            GadgetDrivers::InstallSimulation();
            usb_ = std::make_unique<CUSBComm>(&host_);
        }
        if (!usb && !net_) net_ = std::make_unique<CNetServer>(&host_, 0);
        return usb ? PacketConnect(board_.root.file(GadgetDrivers::kPcLinkNode)) : TcpConnect(net_->Port());
    }

    // The whole file loaded from memory into CH1, as command 6 and SCPI do;
    // also into CH2 with intoBoth, so its wave memory has grown to hold it.
    static int LoadWhole(const LongWave& w, bool intoBoth = false) {
        QByteArray file = w.Whole();
        const int n = CArbReader::SetArbToPFGA(file, CH1, true, false);
        return intoBoth && CArbReader::SetArbToPFGA(file, CH2, true, false) != n ? -1 : n;
    }
    // The PC sends the wave to CH2 while this thread serves the link.
    bool Upload(bool usb, const LongWave& w, int blockBytes, int badBlock = -1) {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread pc([&, fd = Connect(usb)] {
            ok = fd >= 0 && UploadWave(fd, usb, w, blockBytes, {}, badBlock, CH2);
            if (fd >= 0) ::close(fd);
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pc.join();
        QCoreApplication::processEvents();
        return ok;
    }
    // An upload in the largest blocks, and the peak resident memory (kB)
    // before it and during it.
    bool MeasuredUpload(bool usb, const LongWave& w, long* before, long* peak) {
        if (!ResetPeakRss()) return false;
        *before = PeakRssKb();
        const bool ok = Upload(usb, w, kMaxBlock);
        *peak = PeakRssKb();
        std::printf("%s: peak resident memory %.1f MB before the upload, %.1f MB during it\n", usb ? "USB" : "TCP",
                    *before / 1024.0, *peak / 1024.0);
        return ok;
    }

    SimBoard board_;
    QuietHost host_;
    std::unique_ptr<CNetServer> net_;
    std::unique_ptr<CUSBComm> usb_;
};

// The largest wave over TCP, then over USB, into CH2. The simulated wave
// memory lives in this process: CH2's has grown to hold the wave (the whole
// file loaded there first), so an upload's peak shows what the link itself
// holds. Heavy: about 330 MB and some seconds.
TEST_F(PcLinkLongWaveTest, HeavyTheLargestWaveLoadsAsTheWholeFileDoesHoldingOneBlock) {
#ifdef WAVEGEN_SANITIZED
    GTEST_SKIP() << "the sanitizers' own memory hides the link's";
#endif
    const LongWave w(ARB_MAX_POINTS, 7);
    ASSERT_EQ(LoadWhole(w, true), ARB_MAX_POINTS);
    for (const bool usb : {false, true}) {
        SysParam.GetArbLen(CH2) = 5;
        SysParam.GetArbFileInfo(CH2) = QFileInfo();
        long before = 0, peak = 0;
        ASSERT_TRUE(MeasuredUpload(usb, w, &before, &peak)) << usb;
        EXPECT_LE(peak - before, 16 * 1024) << usb;
        EXPECT_EQ(FirstDifference(0, 1), -1) << usb;
        EXPECT_EQ(SysParam.GetArbLen(CH2), ARB_MAX_POINTS) << usb;
        EXPECT_EQ(SysParam.GetArbFileInfo(CH2).fileName(), "long.bsv") << usb;
        RecordProperty(usb ? "usb_peak_kb_before" : "tcp_peak_kb_before", int(before));
        RecordProperty(usb ? "usb_peak_kb_during" : "tcp_peak_kb_during", int(peak));
    }
}

// A block with a wrong check word is answered -99, loads nothing, and is
// taken when the PC sends it again.
TEST_F(PcLinkLongWaveTest, ABlockWithAWrongCheckWordIsTakenWhenSentAgain) {
    const LongWave w(1100000, 13);
    ASSERT_EQ(LoadWhole(w), 1100000 / 64 * 64);
    for (const bool usb : {false, true}) {
        SysParam.GetArbLen(CH2) = 5;
        ASSERT_TRUE(Upload(usb, w, 65536, 3)) << usb;
        EXPECT_EQ(FirstDifference(0, 1), -1) << usb;
        EXPECT_EQ(SysParam.GetArbLen(CH2), 1100000 / 64 * 64) << usb;
    }
}

}  // namespace

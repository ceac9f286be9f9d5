#include "core/synth/CArbStream.h"
#include "core/state/CSysParam.h"
#include "core/record/WaveMemLayout.h"
#include "core/tests/ArbFixture.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The channel's two tables and the DDR after a load.
struct Loaded {
    std::vector<short> t16k, t2k, ddr;
    double vrms;
};

class ArbStreamTest : public ArbTest {
protected:
    Loaded Now() const {
        const short* mem = SysParam[CH2].WaveMem;
        return {std::vector<short>(mem + WM_ARB, mem + WM_ARB + 16384),
                std::vector<short>(mem + WM_MOD_ARB, mem + WM_MOD_ARB + 2048), Ddr(), CUnit::ArbVrmsRate[1]};
    }
    void Mark() {
        short* mem = SysParam[CH2].WaveMem;
        std::fill(mem + WM_ARB, mem + WM_ARB + 16384, short(7));
        std::fill(mem + WM_MOD_ARB, mem + WM_MOD_ARB + 2048, short(7));
        CUnit::ArbVrmsRate[1] = 0.5;
    }
    // The file in pieces of cut bytes (the first at least 100, for the head),
    // its size declared as the file's own or as given.
    CArbStream::Result Stream(CArbStream& s, const QByteArray& file, int cut, bool carrier,
                              qint64 declared = -1, int stopAfter = -1) {
        const int first = std::min(file.size(), std::max(cut, 100));
        CArbStream::Result r = s.Begin(file.left(first), declared < 0 ? file.size() : declared, CH2, carrier);
        int pieces = 1;
        for (int at = first; r == CArbStream::kMore && at < file.size() && pieces != stopAfter; at += cut, ++pieces) {
            const int n = std::min(cut, file.size() - at);
            r = s.Feed(file.constData() + at, n, at + n >= file.size());
        }
        return r;
    }
};

std::vector<short> SawWave(int n) {
    std::vector<short> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = short((i * 7) % 32000 - 16000);
    return v;
}

// Records of 256 and 64 repeats; the records that complete the first frame
// also hold the rest of the wave.
QByteArray FrameEdgePacked() {
    std::vector<ArbRecord> r(4095, ArbRecord{1000, 0});
    for (int i = 0; i < 5; ++i) r.push_back({short(-2000 - i), 64});
    return Packed({"ZIP:1", "MAX:16000", "MIN:-16000", Data(1048640)}, r);
}

}  // namespace

// Whatever the pieces, the DDR, the tables and the ratio are the whole
// file's, as the reader loads it from memory.
TEST_F(ArbStreamTest, PiecesLoadWhatTheWholeFileLoads) {
    const struct {
        const char* name;
        QByteArray file;
        int cut;
        bool carrier;
    } cases[] = {
        {"1000 points at once", Bsv({Data(1000)}, Ramp(1000, -500, 900)), 1 << 20, true},
        {"1000 points, 7-byte pieces", Bsv({Data(1000)}, Ramp(1000, -500, 900)), 7, true},
        {"20000 points cut to 19968", Bsv({Data(20000)}, SawWave(20000)), 4099, true},
        {"2M points, 64 KiB blocks", Bsv({"MAX:16000", "MIN:-16000", Data(2000000)}, SawWave(2000000)), 65536, true},
        {"packed, 2-byte pieces", Packed({"ZIP:1", Data(944)}, {{5, 0}, {-5, 200}, {9, 0}, {1, 232}}), 2, true},
        {"packed across the frame's end", FrameEdgePacked(), 1000, true},
        {"modulating, 3000 points", Bsv({Data(3000)}, Ramp(3000, -5, 5000)), 1001, false},
        {"bytes after the samples", Bsv({Data(100)}, Ramp(100, 0, 99)) + QByteArray(3000, 'x'), 150, true},
    };
    for (const auto& c : cases) {
        Mark();
        QByteArray whole = c.file;
        ASSERT_GT(CArbReader::SetArbToPFGA(whole, CH2, c.carrier, false), 0) << c.name;
        const Loaded want = Now();
        Mark();
        board_.sim().ClearLog();
        CArbStream s;
        ASSERT_EQ(Stream(s, c.file, c.cut, c.carrier), CArbStream::kComplete) << c.name;
        EXPECT_EQ(s.Now(), CArbStream::kDone) << c.name;
        const Loaded got = Now();
        EXPECT_TRUE(got.ddr == want.ddr) << c.name;
        EXPECT_TRUE(got.t16k == want.t16k) << c.name;
        EXPECT_TRUE(got.t2k == want.t2k) << c.name;
        EXPECT_DOUBLE_EQ(got.vrms, want.vrms) << c.name;
        EXPECT_EQ(c.carrier, DdrAccesses(board_.sim().Log()) > 0) << c.name;
        EXPECT_EQ(board_.sim().Peek(1, FpgaReg::ArbUploadEnable), 0u) << c.name;
        EXPECT_EQ(board_.sim().Peek(1, FpgaReg::WaveOutEn), 0u) << c.name;
    }
}

// A refused first piece, or a wave that does not arrive whole, leaves the
// tables and the ratio as they were; the upload is ended and the reader free.
TEST_F(ArbStreamTest, WhatDoesNotLoadWholeChangesNoTable) {
    const QByteArray wave = Bsv({"MAX:16000", "MIN:-16000", Data(2000000)}, SawWave(2000000));
    const QByteArray packed = Packed({"ZIP:1", Data(944)}, {{5, 0}, {-5, 200}, {9, 0}, {1, 232}});
    const std::string pad(60, ' ');
    const struct {
        const char* name;
        QByteArray file;
        int cut;
        qint64 declared;
        int stopAfter;
        CArbStream::Result result;
        bool ddr;  // wrote the DDR before it failed
    } cases[] = {
        {"no head", "[HEAD]: x\r\nVPP:1\r\n" + QByteArray(200, '\0'), 65536, -1, -1, CArbStream::kBadHead, false},
        {"head beyond the first piece", Bsv({"VPP:1" + pad, "OFFSET:0" + pad, Data(100)}, Ramp(100, 0, 99)), 100, -1,
         -1, CArbStream::kBadHead, false},
        {"declared file short of the count", wave, 65536, wave.size() - 2, -1, CArbStream::kShort, false},
        {"declared packed file short of the count", packed, 65536, 40, -1, CArbStream::kShort, false},
        {"packed records short of the count", Packed({"ZIP:1", Data(1000)}, {{5, 1}, {6, 1}, {7, 1}, {8, 1}}), 65536,
         -1, -1, CArbStream::kShort, true},
        {"the file ends early", wave.left(wave.size() - 2), 65536, wave.size(), -1, CArbStream::kShort, true},
        {"abandoned midway", wave, 65536, -1, 40, CArbStream::kMore, true},
    };
    for (const auto& c : cases) {
        Mark();
        board_.sim().ClearLog();
        {
            CArbStream s;
            const CArbStream::Result r = Stream(s, c.file, c.cut, true, c.declared, c.stopAfter);
            EXPECT_EQ(r, c.result) << c.name;
            s.Abandon();
            EXPECT_NE(s.Now(), CArbStream::kRunning) << c.name;
        }
        EXPECT_EQ(DdrAccesses(board_.sim().Log()) > 0, c.ddr) << c.name;
        const Loaded got = Now();
        EXPECT_EQ(std::count(got.t16k.begin(), got.t16k.end(), 7), 16384) << c.name;
        EXPECT_EQ(std::count(got.t2k.begin(), got.t2k.end(), 7), 2048) << c.name;
        EXPECT_DOUBLE_EQ(got.vrms, 0.5) << c.name;
        EXPECT_EQ(board_.sim().Peek(1, FpgaReg::ArbUploadEnable), 0u) << c.name;
        EXPECT_EQ(board_.sim().Peek(1, FpgaReg::WaveOutEn), 0u) << c.name;
        QByteArray small = Bsv({Data(100)}, Ramp(100, 0, 99));
        EXPECT_EQ(CArbReader::SetArbToPFGA(small, CH2, true, false), 100) << c.name << ": the reader is free";
    }
}

// One load at a time: a wave arriving holds the reader from its first piece.
TEST_F(ArbStreamTest, AWaveArrivingHoldsTheReader) {
    const QByteArray wave = Bsv({Data(100)}, Ramp(100, 0, 99));
    CArbStream a;
    ASSERT_EQ(a.Begin(wave.left(60), wave.size(), CH2, true), CArbStream::kMore);
    QByteArray other = wave;
    EXPECT_EQ(CArbReader::SetArbToPFGA(other, CH1, true, false), 0);
    CArbStream b;
    EXPECT_EQ(b.Begin(wave, wave.size(), CH1, true), CArbStream::kBusy);
    EXPECT_EQ(b.Now(), CArbStream::kIdle);
    EXPECT_EQ(a.Feed(wave.constData() + 60, wave.size() - 60, true), CArbStream::kComplete);
    EXPECT_EQ(b.Begin(wave, wave.size(), CH1, true), CArbStream::kComplete);
}

// A piece that OnlyBuffers lets a link feed on its own thread touches no
// FPGA register, table or state; the others of a running wave do.
TEST_F(ArbStreamTest, OnlyBuffersSaysWhichPiecesTouchNothingButTheFrameBuffer) {
    constexpr int kFrame = ARB_FRAME_POINTS * 2;
    const struct {
        const char* name;
        int points;
        int before;  // sample bytes given before the piece, some with the head
        int n;
        bool last;
        bool only;
    } cases[] = {
        {"inside the frame", 1200000, 90, 65536, false, true},
        {"ending a byte short of the frame", 1200000, kFrame - 65537, 65536, false, true},
        {"filling the frame", 1200000, kFrame - 65536, 65536, false, false},
        {"across the frame's end", 1200000, kFrame - 100, 65536, false, false},
        {"the file's last piece", 1200000, 90, 65536, true, false},
        {"a byte short of the wave's rest", 1000, 90, 1909, false, true},
        {"the wave's rest", 1000, 90, 1910, false, false},
    };
    for (const auto& c : cases) {
        const QByteArray file = Bsv({"MAX:16000", "MIN:-16000", Data(c.points)}, SawWave(c.points));
        // The first piece as a link sends it: the head and the first samples.
        const int first = 100, head = file.size() - 2 * c.points;
        CArbStream s;
        ASSERT_EQ(s.Begin(file.left(first), file.size(), CH2, true), CArbStream::kMore) << c.name;
        ASSERT_GE(c.before, first - head) << c.name;
        if (c.before > first - head) {
            ASSERT_EQ(s.Feed(file.constData() + first, c.before - (first - head), false), CArbStream::kMore) << c.name;
        }
        EXPECT_EQ(s.OnlyBuffers(c.n, c.last), c.only) << c.name;
        board_.sim().ClearLog();
        const CArbStream::Result r = s.Feed(file.constData() + head + c.before, c.n, c.last);
        const bool touched = !board_.sim().Log().empty() || s.Now() != CArbStream::kRunning || r != CArbStream::kMore;
        EXPECT_EQ(touched, !c.only) << c.name;
    }
    CArbStream idle;
    EXPECT_FALSE(idle.OnlyBuffers(100, false));
}

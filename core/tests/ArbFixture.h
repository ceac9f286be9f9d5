#pragma once
// Arbitrary-wave images for the reader and menu tests, and a simulated board
// with the FPGA port open on a virtual clock.
#include "Param/items/CUnit.h"
#include "core/synth/ArbParam.h"
#include "core/synth/CArbReader.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"
#include "testsupport/SimBoard.h"

#include <QByteArray>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A ".bsv" image: the head lines, then the samples or the packed records.
inline QByteArray Bsv(const std::vector<std::string>& head, const std::vector<short>& samples) {
    QByteArray out = "[HEAD]: test\r\n";
    for (const std::string& line : head) out += QByteArray::fromStdString(line) + "\r\n";
    out.append(reinterpret_cast<const char*>(samples.data()), int(samples.size() * 2));
    return out;
}

struct ArbRecord {
    short sample;
    uint8_t repeat;
};
inline QByteArray Packed(const std::vector<std::string>& head, const std::vector<ArbRecord>& records) {
    QByteArray out = Bsv(head, {});
    for (const ArbRecord& r : records) {
        out.append(reinterpret_cast<const char*>(&r.sample), 2);
        out.append(char(r.repeat));
    }
    return out;
}

inline std::vector<short> Ramp(int n, int lo, int hi) {
    std::vector<short> v(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) v[size_t(i)] = short(lo + int64_t(hi - lo) * i / (n - 1));
    return v;
}

inline std::string Data(long long n) { return "[DATA]:" + std::to_string(n); }

class ArbTest : public ::testing::Test {
protected:
    void SetUp() override {
        board_.Open();
        CUnit::ArbVrmsRate[0] = CUnit::ArbVrmsRate[1] = 0.5;
    }
    void TearDown() override { CUnit::ArbVrmsRate[0] = CUnit::ArbVrmsRate[1] = 1.0; }

    // Writes the image as a board file and loads it into both tables of CH2.
    int Load(const QByteArray& bytes, short* t16k, short* t2k, ArbParam& p) {
        board_.root.write("/home/ArbWaveLib/Common/t.bsv", bytes);
        return CArbReader::SetArbToPFGA("/home/ArbWaveLib/Common/t.bsv", CH2, p, t16k, t2k);
    }
    std::vector<short> Ddr() const {
        const std::vector<uint16_t> m = board_.sim().Block(1, FpgaReg::DdrData, 1);
        return std::vector<short>(m.begin(), m.end());
    }

    Clock::ScopedVirtual clock_;
    SimBoard board_;
    std::vector<short> t16k_ = std::vector<short>(16384, 7);
    std::vector<short> t2k_ = std::vector<short>(2048, 7);
};

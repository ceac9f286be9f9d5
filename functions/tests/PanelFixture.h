#pragma once
// The counter and digital panels on the simulated board: factory settings,
// English texts and the shipped pictures in a fresh root, a main window for
// the panels to stand on, and a virtual clock.
#include "Param/items/CParam.h"
#include "Param/tests/DialogFixture.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfoStore.h"
#include "platform/seams/Clock.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <vector>

class PanelTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        QDir().mkpath(board_.root.file("/home"));
        QFile::link(WAVEGEN_SOURCE_DIR "/data/home/images", board_.root.file("/home/images"));
        CLan().MakeLPKEnglish();
        PreSetHWI();
        ui_ = std::make_unique<PanelWindow>();
        board_.Open();
    }
    void TearDown() override {
        ui_.reset();
        ItemTest::TearDown();
    }

    static SimFpga& sim() { return SimBoard::sim(); }
    // The register writes to FPGA 0 since the log was cleared, as (reg, value).
    static std::vector<std::pair<unsigned, uint64_t>> Writes() {
        std::vector<std::pair<unsigned, uint64_t>> out;
        for (const SimFpga::Access& a : sim().Log()) {
            if (a.op != SimFpga::WriteOp || a.fpga != 0 || a.kind == 2) continue;
            uint64_t v = 0;
            for (size_t i = 0; i < a.bytes.size() && i < 8; ++i) v |= uint64_t(a.bytes[i]) << (8 * i);
            out.emplace_back(a.reg, v);
        }
        return out;
    }
    static std::vector<unsigned> Reads() {
        std::vector<unsigned> out;
        for (const SimFpga::Access& a : sim().Log())
            if (a.op == SimFpga::ReadOp) out.push_back(a.reg);
        return out;
    }

    Clock::ScopedVirtual clock_;
    SimBoard board_;
    std::unique_ptr<PanelWindow> ui_;
};

#pragma once
// CH1 on the simulated board with a sine carrier and its mode groups in their
// slots, from the factory settings, on a virtual clock. The sine also stands
// in the pulse slot, through which the state model reads the carrier's
// frequency and levels; the other base slots hold plain groups.
#include "Param/menu/CGroupParam.h"
#include "Param/menu/MenuRegistry.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfoStore.h"
#include "functions/basic/CSine.h"
#include "platform/seams/Clock.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

class ModeTest : public ::testing::Test {
protected:
    using Access = SimFpga::Access;

    // The trigger type register (45) by Source and Trg Edge.
    struct TriggerCase {
        int source, edge;
        uint64_t type;
    };
    static constexpr TriggerCase kTriggerTypes[] = {{0, 1, 0}, {1, 0, 1}, {1, 1, 2}, {2, 0, 3}};

    void SetUp() override {
        saved_ = HWinfo;
        PreSetHWI();
        HWinfo.ChOnBits = 1;  // CH1 on
        SysParam.Init();
        CWaveGreate::Init();
        std::memset(CSetParam::WaveBak, 0, sizeof CSetParam::WaveBak);
        CSetParam::ATT[0] = CSetParam::ATT[1] = 0xFF;
        board_.Open();
        sine_ = std::make_unique<CSine>(CH1, CLan::MStr(MSTR_INDEX(12)), nullptr);
        for (int s = SLOT_SINE; s <= SLOT_DC; ++s) {
            others_.push_back(std::make_unique<CGroupParam>(CH1, nullptr, nullptr));
            SysParam[0][s] = others_.back().get();
        }
        for (int s : {SLOT_BASE, SLOT_SINE, SLOT_PULSE}) SysParam[0][s] = sine_.get();
    }
    void TearDown() override {
        for (int s = 0; s < GROUP_SLOTS; ++s) SysParam[0][s] = nullptr;
        SysParam.SetTopMenu(nullptr);  // the groups still live: the top one is released
        MenuRegistry::SetActiveMenu(nullptr);
        CSetParam::ATT[0] = CSetParam::ATT[1] = 0xFF;
        HWinfo = saved_;
    }

    // Puts a mode group into its slot and makes it the channel's mode group,
    // on top of the channel.
    void Mode(CGroupParam* g, int slot, WORK_MODE mode) {
        SysParam[0][slot] = SysParam[0][SLOT_MODE] = SysParam[0][SLOT_TOP] = g;
        rec().WorkMode = mode;
    }

    static HWinfoParam& rec() { return ChRecord(CH1); }
    static SimFpga& sim() { return SimBoard::sim(); }
    static uint64_t Reg(unsigned reg) { return sim().Peek(0, reg); }

    // The values written to a register of FPGA 0 since the log was cleared.
    static std::vector<uint64_t> Writes(unsigned reg) {
        std::vector<uint64_t> out;
        for (const Access& a : sim().Log())
            if (a.op == SimFpga::WriteOp && a.fpga == 0 && a.reg == reg) {
                uint64_t v = 0;
                for (size_t i = a.bytes.size(); i-- > 0;) v = v << 8 | a.bytes[i];
                out.push_back(v);
            }
        return out;
    }
    // Index in the log of the first write to reg of FPGA 0, or -1.
    static int FirstWrite(unsigned reg) {
        const std::vector<Access> log = sim().Log();
        for (int i = 0; i < int(log.size()); ++i)
            if (log[i].op == SimFpga::WriteOp && log[i].fpga == 0 && log[i].reg == reg) return i;
        return -1;
    }

    Clock::ScopedVirtual clock_;
    SimBoard board_;
    HWinfoRecord saved_;
    std::unique_ptr<CSine> sine_;
    std::vector<std::unique_ptr<CGroupParam>> others_;
};

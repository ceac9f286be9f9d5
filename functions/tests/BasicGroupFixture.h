#pragma once
// A basic-wave group of CH1 on the simulated board and a virtual clock, with
// a plain 1 kHz, 1 Vpp record; the group stands in the slots the state
// model reads.
#include "Param/menu/CGroupParam.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/texts/CLan.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

template <class Group>
class BasicGroupTest : public ::testing::Test {
protected:
    using Access = SimFpga::Access;

    void SetUp() override {
        saved_ = HWinfo;
        std::memset(&HWinfo, 0, sizeof HWinfo);
        HWinfoParam& r = rec();
        r.Load = 1000;
        r.Frequency = 1000;
        r.Period = 0.001;
        r.AmpVpp = 1.0;
        r.HighLevel = 0.5;
        r.LowLevel = -0.5;
        r.Duty = 50;
        r.PulseWidth = 5e-4;
        r.Symmetry = 50;
        r.RiseTime = r.FallTime = Bandwidth.MinEdgeTime;
        r.HarmOrder = 1;
        r.HarmEditOrder = 2;
        SysParam.Init();
        CWaveGreate::Init();
        std::memset(CSetParam::WaveBak, 0, sizeof CSetParam::WaveBak);
        CSetParam::ATT[0] = CSetParam::ATT[1] = 0xFF;
        board_.Open();
        CParam::ActiveParam = nullptr;
    }
    void TearDown() override {
        // Focus and menu may point into the group that goes with the test.
        CParam::ActiveParam = nullptr;
        MenuRegistry::SetActiveMenu(nullptr);
        Place(nullptr);
        CSetParam::ATT[0] = CSetParam::ATT[1] = 0xFF;
        HWinfo = saved_;
    }

    // Builds the group and puts it in the slots the state model reads.
    template <class... Args>
    Group& Make(int titleSlot, BASE_WAVE_TYPE wave, Args... args) {
        rec().BaseWave = wave;
        group_ = std::make_unique<Group>(CH1, CLan::MStr(MSTR_INDEX(titleSlot)), &sel_, args...);
        Place(group_.get());
        return *group_;
    }
    void Place(CGroupParam* g) {
        for (int slot : {SLOT_BASE, SLOT_TOP, SLOT_PULSE}) SysParam[0][slot] = g;
    }
    // Makes the item on the group's soft keys the one being edited.
    void Select(CParam* item) {
        for (int i = 0; i < group_->Size(); ++i)
            if ((*group_)[i] == item) sel_ = i;
    }
    // The soft keys of the current layout, with their rows.
    void ExpectKeys(const std::vector<CParam*>& items, const std::vector<int>& rows, const char* what) {
        ASSERT_EQ(group_->Size(), int(items.size())) << what;
        for (int k = 0; k < group_->Size(); ++k) {
            EXPECT_EQ((*group_)[k], items[k]) << what << " key " << k;
            EXPECT_EQ((*group_)[k]->RowID(), rows[k]) << what << " key " << k;
        }
    }
    static void Range(CParam* item, double& lo, double& hi) { item->GetData()->Get(lo, hi); }

    // Accesses of CH1's FPGA since the log was cleared.
    std::vector<Access> Log() const { return board_.sim().Log(); }
    int Writes(unsigned reg) const {
        int n = 0;
        for (const Access& a : Log())
            if (a.op == SimFpga::WriteOp && a.fpga == 0 && a.reg == reg) ++n;
        return n;
    }
    uint64_t Reg(unsigned reg) const { return board_.sim().Peek(0, reg); }
    std::vector<uint16_t> Bank(int bank) const { return board_.sim().Block(0, FpgaReg::BaseWaveData, bank); }
    bool BanksHold(const short* table) const {
        for (int bank : {0, 1}) {
            const std::vector<uint16_t> got = Bank(bank);
            if (got.size() != size_t(WAVE_POINTS)) return false;
            for (int i = 0; i < WAVE_POINTS; ++i)
                if (got[i] != uint16_t(table[i])) return false;
        }
        return true;
    }
    // Execute after the waves are made, on a cleared log.
    void Run() {
        group_->CreatWave();
        board_.sim().ClearLog();
        group_->Execute();
    }

    // What the output stage holds: range, fine amplitude, offset DAC words.
    std::vector<uint64_t> Levels() const {
        return {Reg(FpgaReg::Attenuator), Reg(FpgaReg::VolAdjFine),
                uint64_t(board_.sim().Ad5627(0, SimFpga::OffsetDac, 0)),
                uint64_t(board_.sim().Ad5627(0, SimFpga::OffsetDac, 1))};
    }
    // The same for SetAmpOffset(CH1, f, a, o) on a board at power-on.
    std::vector<uint64_t> LevelsOf(double f, double a, double o) {
        board_.sim().Reset();
        CSetParam::ATT[0] = 0xFF;
        CSetParam::SetAmpOffset(CH1, f, a, o);
        const std::vector<uint64_t> v = Levels();
        board_.sim().Reset();
        CSetParam::ATT[0] = 0xFF;
        std::memset(CSetParam::WaveBak, 0, sizeof CSetParam::WaveBak);
        return v;
    }

    static HWinfoParam& rec() { return ChRecord(CH1); }

    Clock::ScopedVirtual clock_;
    SimBoard board_;
    HWinfoRecord saved_;
    int sel_ = 0;
    std::unique_ptr<Group> group_;
};

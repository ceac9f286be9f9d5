#pragma once
// The modulation groups of CH1 on the simulated board, from the factory
// settings with CH1 on: all twelve in their slots, plain groups in the base-wave slots,
// and a stand-in in the pulse slot whose items are bound to the base fields,
// as the state model reads the carrier's values through that slot.
#include "Param/items/CParamDouble.h"
#include "Param/menu/MenuRegistry.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfoStore.h"
#include "functions/mod/CMod.h"
#include "platform/seams/Clock.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// The carrier's values for the state model.
class BaseStandIn : public CGroupParam {
public:
    explicit BaseStandIn(CH_Num ch)
        : CGroupParam(ch, CLan::MStr(MSTR_INDEX(15)), nullptr),
          freq(ch, CLan::MStr(MSTR_INDEX(24)), ChRecord(ch).Frequency, UINT_FREQUENCY, 12, 1e-6, 2e8, 1e-6),
          amp(ch, CLan::MStr(MSTR_INDEX(26)), ChRecord(ch).AmpVpp, UINT_VPP, 5, 0, 20, 0.001),
          offset(ch, CLan::MStr(MSTR_INDEX(82)), ChRecord(ch).Offset, UINT_VOLTAGE, 5, -10, 10, 0.001),
          duty(ch, CLan::MStr(MSTR_INDEX(88)), ChRecord(ch).Duty, UINT_RATIO, 5, 0, 100, 0.01) {}
    CParam* StateItem(GroupItem which) override {
        switch (which) {
        case GI_FREQ: return &freq;
        case GI_AMP: return &amp;
        case GI_OFFSET: return &offset;
        case GI_DUTY: return &duty;
        default: return nullptr;
        }
    }
    int checks = 0;  // range checks run on the group
    RUN_INFO CheckRange() override {
        ++checks;
        return RUN_OK;
    }
    CParamDouble freq, amp, offset, duty;
};

class ModTest : public ::testing::Test {
protected:
    using Access = SimFpga::Access;
    using MakeFn = std::function<CGroupParam*(CH_Num)>;

    void SetUp() override {
        saved_ = HWinfo;
        PreSetHWI();
        HWinfo.ChOnBits = 1;  // CH1 on: the work mode is written as it is
        SysParam.Init();
        CWaveGreate::Init();
        std::memset(CSetParam::WaveBak, 0, sizeof CSetParam::WaveBak);
        CSetParam::ATT[0] = CSetParam::ATT[1] = 0xFF;
        board_.Open();
        QDir().mkpath(board_.root.file("/home"));
        CLan().MakeLPKEnglish();
        for (int slot = SLOT_SINE; slot <= SLOT_DC; ++slot) {
            if (slot == SLOT_PULSE) continue;
            bases_.emplace_back(new CGroupParam(CH1, CLan::MStr(MSTR_INDEX(12)), nullptr));
            SysParam[0][slot] = bases_.back().get();
        }
        SysParam[0][SLOT_PULSE] = &pulse_;
        SysParam[0][SLOT_BASE] = SysParam.BaseMenu(CH1);
    }
    void TearDown() override {
        for (CGroupParam*& g : SysParam[0].group) g = nullptr;
        MenuRegistry::SetActiveMenu(nullptr);
        CParam::ActiveParam = nullptr;  // the groups go with the test
        CSetParam::ATT[0] = CSetParam::ATT[1] = 0xFF;
        HWinfo = saved_;
        CLan::ClearLanMap(LanMemMap, LanMapCount);
    }

    // A group of CH1 made as the main window makes it, freed with the test.
    template <class Group>
    Group* Make() {
        auto* g = CMod::Make<Group>(CH1, CLan::MStr(MSTR_INDEX(20)));
        groups_.emplace_back(g);
        return g;
    }
    void Place(MOD_Type kind, CGroupParam* g) {
        SysParam[0][SLOT_MOD_FIRST + kind] = g;
        rec().ModType = kind;
        CSysParam::SetModWork(CH1);
        SysParam[0][SLOT_MODE] = SysParam[0][SLOT_TOP] = g;
    }

    // Makes a group of kind k and puts it on top as the channel's mode group.
    template <class Group>
    Group* Top(MOD_Type kind) {
        Group* g = Make<Group>();
        Place(kind, g);
        return g;
    }
    // As the key road runs it: range check, wave, execution.
    RUN_INFO Road(CGroupParam* g) {
        g->CheckRange();
        g->CreatWave();
        return Run(g);
    }
    static double Max(CParam* item) {
        double lo, hi;
        item->GetData()->Get(lo, hi);
        return hi;
    }

    static HWinfoParam& rec() { return ChRecord(CH1); }
    SimFpga& sim() { return board_.sim(); }

    // Writes of FPGA 0 (CH1) to reg, in order, as little-endian numbers.
    std::vector<uint64_t> Writes(unsigned reg) const {
        std::vector<uint64_t> out;
        for (const Access& a : SimBoard::sim().Log())
            if (a.op == SimFpga::WriteOp && a.fpga == 0 && a.reg == reg) out.push_back(Value(a));
        return out;
    }
    // The index in the log of the first write to reg, -1 when none.
    int FirstWrite(unsigned reg) const {
        const std::vector<Access> log = SimBoard::sim().Log();
        for (int i = 0; i < int(log.size()); ++i)
            if (log[i].op == SimFpga::WriteOp && log[i].fpga == 0 && log[i].reg == reg) return i;
        return -1;
    }
    uint64_t Last(unsigned reg) const {
        const std::vector<uint64_t> w = Writes(reg);
        return w.empty() ? ~0ull : w.back();
    }
    static uint64_t Value(const Access& a) {
        uint64_t v = 0;
        for (size_t i = a.bytes.size(); i-- > 0;) v = v << 8 | a.bytes[i];
        return v;
    }
    // Runs the group's Execute on a fresh log.
    RUN_INFO Run(CGroupParam* g) {
        sim().ClearLog();
        return g->Execute();
    }
    // The soft keys' items of a group, in order.
    static std::vector<CParam*> Keys(CGroupParam* g) {
        std::vector<CParam*> keys;
        for (int i = 0; i < g->Size(); ++i) keys.push_back((*g)[i]);
        return keys;
    }

    Clock::ScopedVirtual clock_;
    SimBoard board_;
    HWinfoRecord saved_;
    BaseStandIn pulse_{CH1};
    std::vector<std::unique_ptr<CGroupParam>> bases_;
    std::vector<std::unique_ptr<CGroupParam>> groups_;
};

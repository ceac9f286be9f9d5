// The parameter codes against the real sine group: a remote frequency goes
// through the group's own pair and reaches the FPGA with the refresh.
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "functions/basic/CSine.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "functions/RemoteFace.h"
#include "functions/RemoteParamCodes.h"
#include "functions/tests/NoWindow.h"
#include "testsupport/SimBoard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Puts one real sine group on channel 1 over the simulated board. The slots, the top menu and the
// active menu hold plain pointers to it, so TearDown clears them before the member that owns it is
// destroyed.
class RemoteParamSine : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = HWinfo;
        std::memset(&HWinfo, 0, sizeof HWinfo);
        HWinfoParam& r = ChRecord(CH1);
        r.Load = 1000;
        // 2000 differs from the 1000 that the tests write, so their checks see a real change.
        r.Frequency = 2000;
        r.Period = 0.0005;
        r.AmpVpp = 1.0;
        // High and low level agree with 1 Vpp around an offset of 0.
        r.HighLevel = 0.5;
        r.LowLevel = -0.5;
        HWinfo.TopCh = CH2;
        HWinfo.ChOnBits = 1;
        SysParam.Init();
        CWaveGreate::Init();
        CSetParam::ATT[0] = CSetParam::ATT[1] = 0xFF;
        board_.Open();
        sine_ = std::make_unique<CSine>(CH1, CLan::MStr(MSTR_INDEX(12)), &sel_);
        // The square group's items are bound to the same fields; the sine stands in.
        for (int slot : kSlots) SysParam[0][slot] = sine_.get();
        SysParam.SetTopMenu(sine_.get());
        CSysParam::SetActiveMenu(sine_.get());
        // Comes last, when the record, the slots and the menus are in place.
        SysParam.UpdatedHWinfo();
    }
    void TearDown() override {
        CSysParam::SetActiveMenu(nullptr);
        SysParam.SetTopMenu(nullptr);
        CParam::ActiveParam = nullptr;
        for (int slot : kSlots) SysParam[0][slot] = nullptr;
        CSetParam::ATT[0] = CSetParam::ATT[1] = 0xFF;
        HWinfo = saved_;
    }
    // The refresh passed in sends KEY_REMOTE_CHANGED to SysParam, the same key that the window of
    // the face test sends.
    int Write(unsigned code, double v) {
        int ok = -1;
        RemoteParamCodes::Write(SysParam, &ok, CH1, int(code), &v,
                                [] { SysParam.Onkey(KEY_REMOTE_CHANGED, 1); });
        return ok;
    }
    static constexpr int kSlots[] = {SLOT_BASE, SLOT_TOP, SLOT_SINE, SLOT_SQUARE, SLOT_PULSE};

    Clock::ScopedVirtual clock_;
    SimBoard board_;
    HWinfoRecord saved_;
    int sel_ = 0;
    std::unique_ptr<CSine> sine_;
};

TEST_F(RemoteParamSine, FrequencyReachesTheFpgaThroughTheGroup) {
    // Drops what SetUp logged, so that a tuning word found below comes from the write.
    board_.sim().ClearLog();
    EXPECT_EQ(Write(0x8009, 1000), 1);
    EXPECT_EQ(HWinfo.TopCh, CH1);
    EXPECT_EQ(ChRecord(CH1).Frequency, 1000);
    EXPECT_DOUBLE_EQ(ChRecord(CH1).Period, 0.001);
    // One matching write to FPGA 0 is enough; neither its value nor the number of writes is
    // checked.
    bool fre = false;
    for (const SimFpga::Access& a : board_.sim().Log())
        fre = fre || (a.op == SimFpga::WriteOp && a.fpga == 0 && a.reg == FpgaReg::Fre);
    EXPECT_TRUE(fre) << "the refresh programs the tuning word";
    int ok = -1;
    double v = 0;
    RemoteParamCodes::Read(SysParam, &ok, CH1, 0x8009, &v);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(v, 1000);
    // The group's own range: far above the sine's maximum is clamped, still carried out.
    EXPECT_EQ(Write(0x8009, 1e12), 1);
    // Says no more than that 1e12 was cut down; the limit itself belongs to the group.
    EXPECT_LT(ChRecord(CH1).Frequency, 1e12);
    EXPECT_EQ(Write(0x800a, 45), 1);
    EXPECT_EQ(ChRecord(CH1).Phase, 45);
    EXPECT_EQ(Write(0x800e, 0.25), 1);
    EXPECT_EQ(ChRecord(CH1).Offset, 0.25);
}

// The face's parameter code: the refresh goes through the window, once per
// accepted write and never for a refused one.
TEST_F(RemoteParamSine, TheFaceRefreshesThroughItsWindowOnlyWhenAccepted) {
    // Counts the refreshes and also carries them out, since the check of the FPGA log needs the
    // real refresh and not just a call.
    struct Window : NoWindow {
        void RemoteChanged() override {
            ++refreshes;
            SysParam.Onkey(KEY_REMOTE_CHANGED, 1);
        }
        int refreshes = 0;
    } window;
    RemoteFace face(SysParam, window);
    board_.sim().ClearLog();
    EXPECT_TRUE(face.WriteParam(CH1, RemoteParamCodes::kFrequency, 1000));
    EXPECT_EQ(window.refreshes, 1);
    EXPECT_EQ(ChRecord(CH1).Frequency, 1000);
    bool fre = false;
    for (const SimFpga::Access& a : board_.sim().Log())
        fre = fre || (a.op == SimFpga::WriteOp && a.fpga == 0 && a.reg == FpgaReg::Fre);
    EXPECT_TRUE(fre) << "the refresh programs the tuning word";
    EXPECT_FALSE(face.WriteParam(CH1, RemoteParamCodes::kFrequency, -5)) << "the pair refuses 0 and below";
    EXPECT_FALSE(face.WriteParam(2, RemoteParamCodes::kFrequency, 500));
    // Still the one from the accepted write: neither the value -5 nor channel 2 added another.
    EXPECT_EQ(window.refreshes, 1);
    EXPECT_EQ(ChRecord(CH1).Frequency, 1000);
    double v = 0;
    EXPECT_TRUE(face.ReadParam(CH1, RemoteParamCodes::kFrequency, &v));
    EXPECT_EQ(v, 1000);
    EXPECT_FALSE(face.ReadParam(CH_Num(2), RemoteParamCodes::kFrequency, &v));
}

}  // namespace

// The parameter codes against groups built of the real menu items, bound to
// the channel record as the function groups bind them.
#include "Param/menu/CDirectory.h"
#include "Param/menu/CGroupParam.h"
#include "Param/texts/CLan.h"
#include "Param/items/CParamAmp.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamNum.h"
#include "Param/items/CParamOffset.h"
#include "Param/items/CParamStr.h"
#include "core/cal/CChCharacter.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfo.h"
#include "functions/RemoteParamCodes.h"
#include "platform/seams/Clock.h"
#include "testsupport/SimBoard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A group holding the items it is given; counts its executions.
class ItemGroup : public CGroupParam {
public:
    // The base gets the address of this object's own sel_, so each group keeps a selection of its
    // own.
    explicit ItemGroup(CH_Num ch) : CGroupParam(ch, nullptr, &sel_) {}
    // Deletes what went through Own: items on the soft keys, members of pairs and hidden entries.
    ~ItemGroup() override {
        for (CParam* p : owned_) delete p;
    }
    // Takes over an item without adding it to the group. Members of a pair come this way, because
    // the pair and not the group lists them.
    template <class T>
    T* Own(T* item) {
        owned_.push_back(item);
        return item;
    }
    template <class T>
    T* Item(T* item) {
        Add(Own(item), 0);
        return item;
    }
    // An item the group holds but its soft keys do not show now.
    template <class T>
    T* Hidden(T* item) {
        hidden_.push_back(Own(item));
        return item;
    }
    // Appends the hidden items to the list of the base. The row for 0x8102 relies on this: the
    // item for ModFre is in hidden_ alone, yet the write has to reach it.
    std::vector<CParam*> Entries() override {
        std::vector<CParam*> all = CGroupParam::Entries();
        all.insert(all.end(), hidden_.begin(), hidden_.end());
        return all;
    }
    // Drives no output. The count tells a test how often an output switch ran the group.
    RUN_INFO Execute() override {
        ++executed;
        return RUN_OK;
    }
    RUN_INFO CheckRange() override { return RUN_OK; }
    int executed = 0;

private:
    int sel_ = 0;
    std::vector<CParam*> owned_;
    std::vector<CParam*> hidden_;
};

const char* kNames[8] = {"a", "b", "c", "d", "e", "f", "g", "h"};

// Gives each test plain values on both channels, groups on CH1 alone and, in TearDown, the old
// global state back. TearDown must leave everything ready for another SetUp, since the table test
// calls the two between its rows.
class RemoteParamCodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = HWinfo;
        std::memset(&HWinfo, 0, sizeof HWinfo);
        CLan::ClearLanMap(LanMemMap, LanMapCount);
        SysParam.Init();
        for (int c = 0; c < 2; ++c) {
            HWinfoParam& r = ChRecord(CH_Num(c));
            r.Load = 1000;
            // Frequency and Period agree, 1000 and 0.001, so a test can see whether a write to one
            // also moved the other.
            r.Frequency = 1000;
            r.Period = 0.001;
            r.AmpVpp = 1;
            r.HarmEditOrder = 2;
        }
        // Starts with CH2 on top, so that finding CH1 there after a write shows that the write
        // moved it.
        HWinfo.TopCh = CH2;
        HWinfo.TopAnalogCh = CH2;
        Build(CH1);
        // The base and top slots borrow the square group, which groups_ owns.
        SysParam[CH1][SLOT_BASE] = square_;
        SysParam[CH1][SLOT_TOP] = square_;
    }
    // Slots, menus and the focus are cleared before groups_ is, because they are plain pointers
    // into the groups deleted there.
    void TearDown() override {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < GROUP_SLOTS; ++s) SysParam[c][s] = nullptr;
        SysParam.SetTopMenu(nullptr);
        CSysParam::SetActiveMenu(nullptr);
        CParam::ActiveParam = nullptr;  // no focus left on an item that dies with the fixture
        groups_.clear();
        HWinfo = saved_;
    }

    // groups_ owns the group and the slot gets a plain pointer. Holding each group by unique_ptr
    // keeps its address when the vector grows.
    ItemGroup* Group(CH_Num ch, int slot) {
        groups_.push_back(std::make_unique<ItemGroup>(ch));
        SysParam[ch][slot] = groups_.back().get();
        return groups_.back().get();
    }

    // One item with two members, bound to the frequency and the period of the same record; TimeSel
    // tells which one is on show.
    static void TimePair(ItemGroup* g, HWinfoParam& r) {
        auto* t = g->Item(new CParamDMTime(g->CH(), r.TimeSel));
        t->Add(g->Own(new CParamDouble(g->CH(), nullptr, r.Frequency, UINT_FREQUENCY, 12, 1e-6, 60e6, 1e-6)), 0);
        // The period's limits are the reciprocals of the frequency's: 60e6 gives 1 / 60e6 and 1e-6
        // gives 1e6.
        t->Add(g->Own(new CParamDouble(g->CH(), nullptr, r.Period, UINT_PERIOD, 12, 1 / 60e6, 1e6, 1e-10)), 0);
    }

    // The field holds the position in the list, and v0 and v1 are the values of the two positions,
    // which need not be 0 and 1.
    static CParamStr* Choice(ItemGroup* g, int& field, int v0, int v1) {
        return g->Item(new CParamStr(g->CH(), nullptr, field, 2, StrMM(&kNames[0], v0), StrMM(&kNames[1], v1)));
    }
    static CParamStr* Choice(ItemGroup* g, int& field) {  // six entries, values 0-5
        return g->Item(new CParamStr(g->CH(), nullptr, field, 6, StrMM(&kNames[0], 0), StrMM(&kNames[1], 1),
                                     StrMM(&kNames[2], 2), StrMM(&kNames[3], 3), StrMM(&kNames[4], 4),
                                     StrMM(&kNames[5], 5)));
    }

    // Fills the sine, square, harmonic and AM slots. The sine and square pairs are bound to the
    // same fields, so a write through either one shows in both.
    void Build(CH_Num ch) {
        HWinfoParam& r = ChRecord(ch);
        TimePair(Group(ch, SLOT_SINE), r);
        square_ = Group(ch, SLOT_SQUARE);
        TimePair(square_, r);
        auto* amp = square_->Own(new CParamAmp(ch, r.AmpUnit));
        auto* ampPair = square_->Item(new CParamAmplitude(ch, r.LevelSel));
        ampPair->Add(amp, 1);
        ampPair->Add(square_->Own(new CParamDouble(ch, nullptr, r.HighLevel, UINT_VOLTAGE, 5, -10, 10, 0.001)), 1);
        auto* offPair = square_->Item(new CParamOffset(ch, r.LevelSel, amp));
        offPair->Add(square_->Own(new CParamDouble(ch, nullptr, r.Offset, UINT_VOLTAGE, 5, -10, 10, 0.001)), 2);
        offPair->Add(square_->Own(new CParamDouble(ch, nullptr, r.LowLevel, UINT_VOLTAGE, 5, -10, 10, 0.001)), 2);
        square_->Item(new CParamDouble(ch, nullptr, r.Phase, UINT_ANGLE, 4, 0, 360, 0.1));
        square_->Item(new CParamDouble(ch, nullptr, r.Duty, UINT_RATIO, 4, 1, 99, 0.01));

        harm_ = Group(ch, SLOT_HARMONIC);
        auto* type = harm_->Item(new CDirectory(ch, nullptr, MT_DIR, &r.HarmType));
        // Four entries allow the positions 0 to 3: the table has 2 stored and 4 refused.
        for (int i = 0; i < 4; ++i) type->Add(harm_->Own(new CDirectory(ch, nullptr, MT_DIR, nullptr)), 0);
        harm_->Item(new CParamNum(ch, nullptr, r.HarmUserMask, UINT_NUMBER, 0, 0x7FFF, 2, 0));
        harm_->Item(new CParamNum(ch, nullptr, r.HarmEditOrder, UINT_NUMBER, 2, 16, 10, 0));
        harm_->Item(new CParamDouble(ch, nullptr, r.HarmAmp[0], UINT_VOLTAGE, 5, 0, 10, 0.001));
        harm_->Item(new CParamDouble(ch, nullptr, r.HarmPhase[0], UINT_ANGLE, 4, 0, 360, 0.1));

        ItemGroup* am = Group(ch, SLOT_MOD_FIRST + MOD_AM);
        Choice(am, r.ModWave);
        Choice(am, r.Source, 0, 6);
        am->Item(new CParamDouble(ch, nullptr, r.AmDepth, UINT_RATIO, 4, 0, 120, 0.1));
        // Off its soft keys, as the modulating frequency is with an external source.
        am->Hidden(new CParamDouble(ch, nullptr, r.ModFre, UINT_FREQUENCY, 8, 0.001, 1e6, 0.001));
    }

    struct Result {
        // -1 is neither answer, so a Write that leaves ok alone fails a row expecting 0 as well as
        // one expecting 1.
        int ok = -1;
        int refreshed = 0;
    };
    Result W(int ch, int code, double v) {
        Result res;
        RemoteParamCodes::Write(SysParam, &res.ok, ch, code, &v, [&res] { ++res.refreshed; });
        return res;
    }
    double R(int code, int* ok = nullptr, CH_Num ch = CH1) {
        int isOk = -1;
        double v = -12345;
        RemoteParamCodes::Read(SysParam, &isOk, ch, code, &v);
        if (ok) *ok = isOk;
        return v;
    }
    static HWinfoParam& rec() { return ChRecord(CH1); }

    Clock::ScopedVirtual clock_;  // the output switches wait for relays
    SimBoard board_;
    HWinfoRecord saved_;
    std::vector<std::unique_ptr<ItemGroup>> groups_;
    ItemGroup* square_ = nullptr;
    ItemGroup* harm_ = nullptr;
};

// One row: a write, whether it is carried out, and what the record shows after.
struct WriteCase {
    const char* name;
    int ch, code;
    double value;
    int ok;
    std::function<bool()> after;
};

// The codes of the orders run in step with the array index: 0x8094 is the phase of order 2 at
// index 0, and 0x80a2, 14 codes further, is order 16 at index 14. Integer codes drop the fraction
// before the range check, so 1.9 is stored as 1 and -0.5 as 0, while 5 and -1 are refused for the
// same field.
TEST_F(RemoteParamCodesTest, WritesByTheTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<WriteCase> cases = {
        {"frequency through the sine pair", 0, 0x8009, 1000.5, 1,
         [] { return rec().Frequency == 1000.5 && std::fabs(rec().Period - 1 / 1000.5) < 1e-15; }},
        // The pair refuses 0 and below: nothing changed, so the write is refused.
        {"frequency 0 refused", 0, 0x8009, 0, 0, [] { return rec().Frequency == 1000; }},
        {"frequency -5 refused", 0, 0x8009, -5, 0, [] { return rec().Frequency == 1000 && rec().Period == 0.001; }},
        {"base wave 2 refused", 0, 0x8008, 2, 0, [] { return rec().BaseWave == 0; }},
        {"modulation type 12 refused", 0, 0x8100, 12, 0, [] { return rec().ModType == 0; }},
        {"sync 5 refused", 0, 0x8002, 5, 0, [] { return rec().SyncOut == 0; }},
        {"sync 2 stored", 0, 0x8002, 2, 1, [] { return rec().SyncOut == 2; }},
        {"1.9 truncates to 1", 0, 0x8004, 1.9, 1, [] { return rec().Invert == 1; }},
        {"-0.5 truncates to 0", 0, 0x8004, -0.5, 1, [] { return rec().Invert == 0; }},
        {"inversion 7 is off", 0, 0x8003, 7, 1, [] { return rec().Invert == 0; }},
        {"limit high raw", 0, 0x8006, 123.25, 1, [] { return rec().AmpLimitHigh == 123.25; }},
        {"not finite refused", 0, 0x8006, nan, 0, [] { return rec().AmpLimitHigh == 0; }},
        {"huge value on an integer code refused", 0, 0x8004, 1e300, 0, [] { return rec().Invert == 0; }},
        {"raw inversion past its field refused", 0, 0x8004, 5.0, 0, [] { return rec().Invert == 0; }},
        {"raw inversion below its field refused", 0, 0x8004, -1, 0, [] { return rec().Invert == 0; }},
        {"an entry off the soft keys is reached", 0, 0x8102, 250, 1, [] { return rec().ModFre == 250; }},
        {"AM source External", 0, 0x8105, 1, 1, [] { return rec().Source == 1; }},
        {"choice past its list refused", 0, 0x8101, 6, 0, [] { return rec().ModWave == 0; }},
        {"choice below its list refused", 0, 0x8101, -1, 0, [] { return rec().ModWave == 0; }},
        {"choice in its list", 0, 0x8101, 5, 1, [] { return rec().ModWave == 5; }},
        {"entry clamps, still carried out", 0, 0x8104, 500, 1, [] { return rec().AmDepth == 120; }},
        {"phase of order 2", 0, 0x8094, 45, 1, [] { return rec().HarmPhase[0] == 45; }},
        {"phase of order 16 (byte 712)", 0, 0x80a2, 90, 1, [] { return rec().HarmPhase[14] == 90; }},
        {"amplitude of order 5", 0, 0x8088, 1.5, 1, [] { return rec().HarmAmp[3] == 1.5; }},
        {"harmonic type selector", 0, 0x8080, 2, 1, [] { return rec().HarmType == 2; }},
        {"harmonic type past the list", 0, 0x8080, 4, 0, [] { return rec().HarmType == 0; }},
        {"user mask selects User", 0, 0x8081, 0x1234, 1,
         [] { return rec().HarmType == 3 && rec().HarmUserMask == 0x1234; }},
        {"dBm sets the load to 50", 0, 0x800d, -3, 1,
         [] { return rec().Load == 50 && rec().AmpUnit == 1 && rec().AmpDbm == -3 && rec().LevelSel == 0; }},
        {"Vrms stored raw", 0, 0x800c, 0.5, 1, [] { return rec().AmpUnit == 2 && rec().AmpVrms == 0.5; }},
        {"amplitude in Vpp", 0, 0x800b, 2.5, 1, [] { return rec().AmpUnit == 0 && rec().AmpVpp == 2.5; }},
        {"offset", 0, 0x800e, 0.25, 1, [] { return rec().Offset == 0.25; }},
        {"high level shows high/low", 0, 0x800f, 1.25, 1,
         [] { return rec().LevelSel == 1 && rec().HighLevel == 1.25; }},
        {"duty shows the duty", 0, 0x8011, 30, 1, [] { return rec().PulseKeep == 0 && rec().Duty == 30; }},
        {"code without a group refused", 0, 0x8015, 40, 0, [] { return rec().Symmetry == 0; }},
        {"code outside the table", 0, 0x8103, 1, 0, [] { return true; }},
        {"code above 16 bits", 0, 0x18009, 5, 0, [] { return rec().Frequency == 1000; }},
        {"channel 2 refused", 2, 0x8009, 5, 0, [] { return rec().Frequency == 1000 && HWinfo.TopCh == CH2; }},
        {"channel -1 refused", -1, 0x8002, 1, 0, [] { return HWinfo.TopCh == CH2; }},
    };
    for (const WriteCase& c : cases) {
        const Result r = W(c.ch, c.code, c.value);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.refreshed, c.ok) << c.name << ": the refresh runs exactly for an accepted write";
        EXPECT_TRUE(c.after()) << c.name;
        // Refused rows are held to this too. The rows for channels 2 and -1 check in after that
        // CH2 stayed on top.
        if (c.ch == 0) {
            EXPECT_EQ(HWinfo.TopCh, CH1) << c.name << ": the top channel moves first";
        }
        // The framework runs these once for a test, not for each row, so they are called by hand;
        // otherwise a value stored by one row would be seen by the next. The SetUp after the last
        // row is matched by the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(RemoteParamCodesTest, ReadsAnswerThroughTheEntries) {
    rec().HarmAmp[0] = 0.75;
    rec().HarmPhase[3] = 33;
    rec().Source = 1;  // External, whose value is 6
    rec().SyncOut = 2;
    int ok = -1;
    EXPECT_EQ(R(0x8085, &ok), 0.75);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(R(0x8097), 33);
    // Source holds position 1, and the answer is the value of that position. A write takes the
    // position instead: the table writes 1 and finds 1 stored.
    EXPECT_EQ(R(0x8105), 6);
    EXPECT_EQ(R(0x8002), 2);
    EXPECT_EQ(R(0x8009), 1000);
    rec().TimeSel = 1;
    // TimeSel 1 shows the period, so the frequency code answers 0.001 and not 1000.
    EXPECT_EQ(R(0x8009), 0.001) << "the member on show";
    rec().AmpVpp = 2;
    rec().AmpVrms = 0.5;
    rec().AmpUnit = 2;
    EXPECT_NEAR(R(0x800b), 0.5, 1e-12) << "the amplitude in the unit on show";
    EXPECT_EQ(R(0x800c), R(0x800b));
    rec().LevelSel = 1;
    // The answer is not needed; the read is made for its effect on LevelSel.
    R(0x800e);
    EXPECT_EQ(rec().LevelSel, 0) << "reading the offset shows amplitude/offset";
    EXPECT_EQ(R(0x8012), Bandwidth.MinEdgeTime);
    for (unsigned code : {0x810cu, 0x8307u, 0x904u, 0x8103u, 0x8015u}) {
        // Reset in each pass, so that a 0 left by the code before cannot stand for an answer.
        ok = -1;
        R(code, &ok);
        EXPECT_EQ(ok, 0) << std::hex << code;
    }
    R(0x8009, &ok, CH_Num(2));
    EXPECT_EQ(ok, 0);
}

TEST_F(RemoteParamCodesTest, EveryReadButTheOutputSwitchesTheOutputTwice) {
    HWinfo.ChOnBits = 1;
    SysParam.SetAnalogCH(CH1, OPT_ON);
    // Measured and not assumed: how often one switch executes the group depends on SysParam.
    const int once = square_->executed;
    // With 0 here the comparisons with multiples of once would hold without proving a thing.
    ASSERT_GT(once, 0);
    square_->executed = 0;
    R(0x8009);
    EXPECT_EQ(square_->executed, 2 * once);
    square_->executed = 0;
    int ok = -1;
    // The read of the output state must not disturb the output it reports, so the group is not
    // executed.
    EXPECT_EQ(R(0x8001, &ok), 1);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(square_->executed, 0);
    square_->executed = 0;
    R(0x810c, &ok);
    EXPECT_EQ(square_->executed, once) << "a refused read switches once, before";
    EXPECT_EQ(HWinfo.ChOnBits & 1, 1) << "the output keeps its state";
}

TEST_F(RemoteParamCodesTest, HarmonicSnCodesFollowTheEditedOrder) {
    // Order 9 is index 7, because the arrays begin with order 2.
    rec().HarmEditOrder = 9;
    EXPECT_EQ(W(0, 0x8083, 2.5).ok, 1);
    EXPECT_EQ(rec().HarmAmp[7], 2.5);
    EXPECT_EQ(W(0, 0x8084, 12).ok, 1);
    EXPECT_EQ(rec().HarmPhase[7], 12);
    EXPECT_EQ(R(0x8083), 2.5);
    // Order 16 is index 14; without the limit, order 40 would give index 38.
    rec().HarmEditOrder = 40;  // a foreign record: limited to order 16
    EXPECT_EQ(W(0, 0x8083, 1).ok, 1);
    EXPECT_EQ(rec().HarmAmp[14], 1);
}

TEST_F(RemoteParamCodesTest, StateModelCodes) {
    HWinfo.ChOnBits = 0;
    EXPECT_EQ(W(0, 0x8001, 1.0).ok, 1);
    EXPECT_TRUE(CSysParam::ChState(CH1));
    // 0.99 counts as off, so a fraction below 1 is not rounded up.
    EXPECT_EQ(W(0, 0x8001, 0.99).ok, 1);
    EXPECT_FALSE(CSysParam::ChState(CH1));
    EXPECT_EQ(W(0, 0x8008, 1).ok, 1);
    EXPECT_EQ(rec().BaseWave, WAVE_SQUARE);
    EXPECT_EQ(SysParam[CH1][SLOT_BASE], square_);
    EXPECT_EQ(R(0x8008), 1);
    EXPECT_EQ(W(0, 0x8000, 4).ok, 0);
    EXPECT_EQ(R(0x8000), 0);
}

}  // namespace

// The channel output page on the simulated board: level ranges by load, the
// edited level winning the gap, the load item and its entry, and every key
// reaching the output at once.
#include "functions/channel/CChCongfig.h"

#include "Param/dialogs/CMessageBox.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "Param/fields/MyLineEdit.h"
#include "functions/basic/CSine.h"
#include "functions/channel/CParamLoad.h"
#include "functions/tests/WindowedGroupFixture.h"

#include <QTimer>

namespace {

// Drives the channel output page against a sine group on the simulated board. The fixture builds
// the group first and then the page, which works on the same channel record and learns the
// selected row through a pointer to pageSel_. Tests set record fields or press keys, call
// CheckRange, Execute or Onkey, and then look at the record, the item ranges or the FPGA
// registers. A load set behind the page's back has to go to both the record and the channel's
// character, which is what SetLoad does.
class ChConfig : public WindowedGroupTest<CSine> {
protected:
    void SetUp() override {
        WindowedGroupTest::SetUp();
        rec().AmpLimitHigh = 5;
        rec().AmpLimitLow = -5;
        rec().SyncOut = 1;
        Make(12, WAVE_SINE);
        page_ = std::make_unique<CChCongfig>(CH_SYSTEM, CH1, CLan::MStr(MSTR_INDEX(136)), &pageSel_);
    }
    void TearDown() override {
        // The page goes before the group and window that the base fixture tears down, the reverse
        // of the order in SetUp.
        page_.reset();
        WindowedGroupTest::TearDown();
    }
    void SetLoad(int ohm) {
        rec().Load = ohm;
        CSysParam::Character(CH1)->SetLoad(ohm);
    }
    // Moves the selection that the page sees through its pointer; an item that is not on the page
    // leaves it unchanged.
    void PageSelect(CParam* item) {
        for (int i = 0; i < page_->Size(); ++i)
            if ((*page_)[i] == item) pageSel_ = i;
    }
    // Presses keys in the dialog the load key opens, then runs the key.
    RUN_INFO LoadKey(std::vector<KBD_KEY> keys) {
        // Queued before Onkey because Onkey returns only once the dialog has closed: the zero
        // timer fires inside the dialog's event loop. The keys are captured by value, so the
        // lambda has its own copy.
        QTimer::singleShot(0, ui_.get(), [this, keys] {
            for (KBD_KEY k : keys) ui_->FilterKey(CH_SYSTEM, k);
        });
        return page_->load->Onkey(KEY_F3, 1);
    }
    std::unique_ptr<CChCongfig> page_;
    int pageSel_ = 0;
};

TEST_F(ChConfig, SixItemsOfTheOwnerOnTheTargetsRecord) {
    ASSERT_EQ(page_->Size(), 6);
    const std::vector<CParam*> items = {page_->inversion, page_->syncOut,  page_->load,
                                        page_->ampLimit,  page_->ampHigh, page_->ampLow};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ((*page_)[i], items[i]) << i;
        EXPECT_EQ(items[i]->RowID(), -1) << i << ": no value field";
        // The items carry CH_SYSTEM although the page belongs to CH1; the AmpLimitOn check below
        // shows that they still write the CH1 record.
        EXPECT_EQ(items[i]->CH(), CH_SYSTEM) << i;
    }
    EXPECT_EQ(page_->CH(), CH1);
    EXPECT_EQ(page_->GetMenuType(), MenuTypes(MT_DIR));
    EXPECT_TRUE(page_->inversion->GetMenuType().testFlag(MT_TOGGLE));
    EXPECT_TRUE(page_->syncOut->GetMenuType().testFlag(MT_POPLIST));
    page_->ampLimit->SetValue(1);
    EXPECT_EQ(rec().AmpLimitOn, 1);
}

TEST_F(ChConfig, LevelRangesFollowTheLoad) {
    struct Case {
        int load;
        double r;
    };
    // The factor is load / (load + 50): 50 ohm halves the window and 999 ohm gives 0.952, while
    // 1000 stands for an open output and gives exactly 1.
    for (const Case& c : {Case{50, 0.5}, Case{999, 999.0 / 1049}, Case{1000, 1.0}}) {
        SetLoad(c.load);
        rec().AmpLimitHigh = 8;
        rec().AmpLimitLow = -8;
        page_->CheckRange();
        double lo, hi;
        Range(page_->ampHigh, lo, hi);
        EXPECT_NEAR(lo, (0.002 - MAX_VPP / 2) * c.r, 1e-3) << c.load << ": to the resolution";
        EXPECT_NEAR(hi, MAX_VPP / 2 * c.r, 1e-3) << c.load << ": to the resolution";
        Range(page_->ampLow, lo, hi);
        EXPECT_NEAR(lo, -MAX_VPP / 2 * c.r, 1e-3) << c.load << ": to the resolution";
        EXPECT_NEAR(hi, (MAX_VPP / 2 - 0.002) * c.r, 1e-3) << c.load << ": to the resolution";
    }
    // At 50 ohm the top is MAX_VPP / 2 x 0.5 = 5 V. CheckRange has to pull the stored 8 V down to
    // it, not just narrow the item's range.
    SetLoad(50);
    rec().AmpLimitHigh = 8;
    page_->CheckRange();
    EXPECT_DOUBLE_EQ(rec().AmpLimitHigh, 5);
}

TEST_F(ChConfig, TheEditedLevelWinsTheGap) {
    // The selection decides which of two crossed levels is kept. With Low selected, 3 stands and
    // High is pushed to 3 + 0.002; with High selected below, -4 stands and Low drops to -4.002.
    PageSelect(page_->ampLow);
    rec().AmpLimitLow = 3;
    rec().AmpLimitHigh = 2;
    page_->CheckRange();
    EXPECT_DOUBLE_EQ(rec().AmpLimitHigh, 3.002);
    EXPECT_DOUBLE_EQ(rec().AmpLimitLow, 3);
    PageSelect(page_->ampHigh);
    rec().AmpLimitHigh = -4;
    rec().AmpLimitLow = -3;
    page_->CheckRange();
    EXPECT_DOUBLE_EQ(rec().AmpLimitLow, -4.002);
    EXPECT_DOUBLE_EQ(rec().AmpLimitHigh, -4);
}

TEST_F(ChConfig, LoadShowsHighZFromAThousand) {
    MyLineEdit field(ui_.get());
    for (int ohm : {999, 1000}) {
        rec().Load = ohm;
        const QString want = ohm == 1000 ? "HighZ" : QString::fromUtf8("999 \u03a9");
        EXPECT_EQ(page_->load->GetParamStr(), want);
        page_->load->ShowParam(&field, 0, "Load");
        EXPECT_EQ(field.Text(), want);
    }
    // The loop ends with 1000 in the record, so an unchanged 1000 shows that the digit was not
    // taken as a load.
    EXPECT_EQ(page_->load->Onkey(KEY_5, 1), RUN_OK);
    EXPECT_EQ(rec().Load, 1000) << "digits are the directory's";
}

TEST_F(ChConfig, TheLoadKeyOpensTheEntryHoldingFiftyOhms) {
    struct Case {
        std::vector<KBD_KEY> keys;
        int stored;
        RUN_INFO result;
    };
    const Case cases[] = {
        {{KEY_F6}, 50, RUN_OK},
        {{KEY_OK}, 50, RUN_OK},
        {{KEY_F4}, 75, RUN_OK},
        {{KEY_F5}, 1000, RUN_OK},
        {{KEY_2, KEY_F2}, 1000, RUN_OUT_OF_RANGE},  // 2 kOhm, clamped
    };
    for (const Case& c : cases) {
        // 300 differs from each expected result, so a stored 50 must come from the entry's own
        // start value and not from the old load.
        rec().Load = 300;
        EXPECT_EQ(LoadKey(c.keys), c.result) << c.stored;
        EXPECT_EQ(rec().Load, c.stored);
    }
}

TEST_F(ChConfig, EveryKeyReachesTheOutputAtOnce) {
    struct Case {
        double vpp;
        uint64_t inversion;  // with Inversion On
    };
    // Code 25 takes the path that inverts already: the setting cancels it.
    for (const Case& c : {Case{10.0, 1}, Case{0.1, 0}}) {
        // The previous pass leaves Invert at 1, and the F1 press has to start from off to switch
        // it on.
        rec().Invert = 0;
        rec().AmpVpp = c.vpp;
        group_->CheckRange();
        Run();
        const uint64_t att = Reg(FpgaReg::Attenuator);
        EXPECT_EQ(Reg(FpgaReg::Inversion), 1 - c.inversion) << c.vpp << " range " << att;
        page_->enter(1);  // the page is the active menu
        pageSel_ = 0;
        page_->Onkey(KEY_F1, 1);  // Inversion: On
        ASSERT_EQ(rec().Invert, 1);
        EXPECT_EQ(Reg(FpgaReg::Attenuator), att) << "the range is unchanged";
        EXPECT_EQ(Reg(FpgaReg::Inversion), c.inversion) << c.vpp;
    }
    EXPECT_EQ(Reg(FpgaReg::Attenuator), 25u);

    HWinfo.ChOnBits = 1;
    page_->Execute();
    EXPECT_EQ(Reg(FpgaReg::SyncOut), 1u);
    rec().SyncOut = 0;
    // KEY_NONE edits nothing, yet the changed SyncOut reaches the register: the key call itself
    // refreshes the output.
    page_->Onkey(KEY_NONE, 1);
    EXPECT_EQ(Reg(FpgaReg::SyncOut), 0u);
}

}  // namespace

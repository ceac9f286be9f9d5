// Composite item: the selection picks the member every operation goes to.
#include "ItemFixture.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamDoubleMultiple.h"

namespace {

// A member that records how it was asked to draw its caption.
class Member : public CParamDouble {
public:
    Member(double& v, const _MenuTEXT* text) : CParamDouble(CH1, text, v, UINT_VOLTAGE, 5, -10, 10, 0.001) {}
    // Records the call instead of painting, which is why the tests can pass a null widget.
    void ShowName(QWidget*, int, QColor color, CParam::MenuArea area, QString text) override {
        drawn.push_back({color, area, text});
    }
    struct Call {
        QColor color;
        CParam::MenuArea area;
        QString text;
    };
    std::vector<Call> drawn;
};

class Composite : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();  // the store is cleared here: the slots are filled again
        Text(82, "Offset");
        Text(25, "LowLevel");
        pair.Add(&a, 3);
        pair.Add(&b, 3);
    }
    int sel = 0;
    double va = 1, vb = 2;
    // The order of these members matters: a and b hold references to va and vb, and pair refers to
    // sel and to both items, so each must be declared after what it uses.
    Member a{va, Text(82, "Offset")}, b{vb, Text(25, "LowLevel")};
    CParamDoubleMultiple pair{CH1, sel};
};

TEST_F(Composite, SelectionFromAnOldFileFallsBackToTheFirstMember) {
    // With two members the valid selections are 0 and 1. Reading the selection through at() also
    // writes the repaired 0 back to the setting.
    sel = 5;
    EXPECT_EQ(pair.at(), 0);
    EXPECT_EQ(sel, 0);
    // The knob changes a value only while its item is being edited, so the first member is put
    // into edit directly.
    a.Onkey(KEY_OK, 1);
    EXPECT_EQ(pair.Onkey(KEY_KNOB_UP, 1), RUN_OK);
    EXPECT_NE(va, 1);
    EXPECT_EQ(vb, 2);
}

TEST_F(Composite, OperationsGoToTheCurrentMember) {
    pair.at(1);
    EXPECT_EQ(pair.SetValue(3.5), RUN_OK);
    EXPECT_EQ(vb, 3.5);
    // The member clamps 30 to its upper limit of 10, and the composite passes both the code and
    // the stored value on.
    EXPECT_EQ(pair.SetValue(30.0), RUN_OUT_OF_RANGE);
    EXPECT_EQ(vb, 10);
    EXPECT_EQ(pair.DoubleValue(), 10);
    EXPECT_EQ(pair.GetData(), b.GetData());
    EXPECT_STREQ(pair.GetName(), "LowLevel");
    EXPECT_EQ(pair.GetParamStr(), "10.000 V");
    // GetMember falls back to the current member for -1 and for an index past the end, while
    // operator[] answers such an index with the composite itself.
    EXPECT_EQ(pair.GetMember(-1), &b);
    EXPECT_EQ(pair.GetMember(2), &b);
    EXPECT_EQ(pair.GetMember(0), &a);
    EXPECT_EQ(pair[2], &pair);
    EXPECT_EQ(pair[0], &a);
    EXPECT_EQ(pair.Size(), 2);
    EXPECT_EQ(va, 1);
}

TEST_F(Composite, KnobResultComesFromTheMemberButChangeValueSaysZero) {
    EXPECT_EQ(pair.ChangeValue(1), RUN_OK);                    // the member said -1
    EXPECT_EQ(pair.Onkey(KEY_KNOB_UP, 1), RUN_NOT_HANDLED);  // so the group moves on
    EXPECT_EQ(va, 1);
}

TEST_F(Composite, WrongKindsOfValueGiveThree) {
    int n = 4;
    // The literal's type picks the overload: 1 is an int and is refused, where 1.0 would be
    // stored.
    EXPECT_EQ(pair.SetValue(1), RUN_TYPE_ERR);
    EXPECT_EQ(pair.GetValue(n), RUN_TYPE_ERR);
    EXPECT_EQ(pair.CheckRange(n), RUN_TYPE_ERR);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(pair.Execute(), RUN_OK);
}

TEST_F(Composite, CaptionDimsTheOtherMember) {
    pair.at(1);
    // Both members draw in one call, the first in the upper half and the second in the lower. The
    // one not selected gets each colour part halved with the fraction cut, so 101 becomes 50. The
    // caller's area and text are not passed on.
    pair.ShowName(nullptr, -1, QColor(200, 101, 40), CParam::AREA_CELL, "unused");
    ASSERT_EQ(a.drawn.size(), 1u);
    ASSERT_EQ(b.drawn.size(), 1u);
    EXPECT_EQ(a.drawn[0].area, CParam::AREA_UPPER);
    EXPECT_EQ(a.drawn[0].color, QColor(100, 50, 20));
    EXPECT_TRUE(a.drawn[0].text.isEmpty());
    EXPECT_EQ(b.drawn[0].area, CParam::AREA_LOWER);
    EXPECT_EQ(b.drawn[0].color, QColor(200, 101, 40));
}

TEST_F(Composite, ASingleLineCompositeLetsTheMemberDraw) {
    // The menu type decides how the caption is drawn: with MT_FLOAT the current member alone
    // draws, and gets the caller's area and text unchanged.
    pair.SetMenuType(MT_FLOAT);
    pair.ShowName(nullptr, 2, Qt::white, CParam::AREA_UPPER, "x");
    EXPECT_EQ(a.drawn.size(), 1u);
    EXPECT_EQ(a.drawn[0].area, CParam::AREA_UPPER);
    EXPECT_EQ(a.drawn[0].text, "x");
    EXPECT_TRUE(b.drawn.empty());
}

TEST_F(Composite, PlacesAreShared) {
    pair.SetID(3, 1);
    // An initializer list needs one element type, hence the casts to the common base.
    for (CParam* p : {static_cast<CParam*>(&pair), static_cast<CParam*>(&a), static_cast<CParam*>(&b)}) {
        EXPECT_EQ(p->CellID(), 3);
        EXPECT_EQ(p->RowID(), 1);
    }
    EXPECT_EQ(pair.GetMenuType(), MenuTypes(MT_COMPOSITE_EDIT));
}

TEST_F(Composite, ProgrammingErrorsAreReportedAndNothingIsForwarded) {
    // Index 2 is one past the last member, so the selection must stay as it was and the refusal
    // shows up in the log.
    pair.at(2);
    EXPECT_EQ(sel, 0);
    EXPECT_TRUE(Logged(
        "Param/CParamDoubleMultiple: void CParamDoubleMultiple::at(int): Assertion `NotErr' failed."));
    int none = 0;
    CParamDoubleMultiple empty(CH1, none);
    // With no member to forward to, each call needs an answer of its own: an error code, a null
    // data pointer, an empty text, or the composite itself from GetMember.
    EXPECT_EQ(empty.SetValue(1.0), RUN_METHOD_ERR);
    EXPECT_EQ(empty.Onkey(KEY_KNOB_UP, 1), RUN_NOT_HANDLED);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetMember(-1), &empty);
    EXPECT_TRUE(empty.GetParamStr().isEmpty());
    EXPECT_TRUE(Logged(
        "Param/CParamDoubleMultiple: int CParamDoubleMultiple::at(): Assertion `Item.size() > 0' failed."));
}

}  // namespace

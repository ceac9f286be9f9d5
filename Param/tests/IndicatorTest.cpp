// Indicator marks and the amplitude, offset, level and time indicators as
// recorded line lists on the preview frame.
#include "AmpItemFixture.h"
#include "Param/fields/CIndicator.h"
#include "Param/screen/PreviewFrame.h"
#include "testsupport/LineRecorder.h"

#include <QPainter>

namespace {

using LineList = QVector<QLine>;

TEST(Indicator, VerticalArrowsInsideFromSixteenRowsApartOutsideBelow) {
    struct Case {
        int y1, y2;
        LineList expected;
    };
    // Sixteen rows apart, the shafts lie between the two rows and a ninth line joins them. At
    // fifteen, the shafts lie beyond the rows, 300 to 290 and 315 to 325, and there is no joining
    // line.
    const Case cases[] = {
        {300, 316,
         {{34, 316, 44, 316}, {39, 316, 39, 306}, {35, 311, 40, 316}, {43, 312, 38, 317},   // up at 316
          {34, 300, 44, 300}, {39, 300, 39, 310}, {35, 306, 40, 301}, {43, 305, 38, 300},   // down at 300
          {39, 316, 39, 300}}},
        {300, 315,
         {{34, 300, 44, 300}, {39, 300, 39, 290}, {35, 295, 40, 300}, {43, 296, 38, 301},   // up at 300
          {34, 315, 44, 315}, {39, 315, 39, 325}, {35, 321, 40, 316}, {43, 320, 38, 315}}},  // down at 315
    };
    for (const Case& c : cases) {
        // Both argument orders must give the same lines in the same sequence, since the geometry
        // is compared as an ordered list.
        for (bool swapped : {false, true}) {
            LineRecorder rec;
            CIndicator().DrawArrowsVertical(&rec, QColor(Qt::white), swapped ? c.y2 : c.y1, swapped ? c.y1 : c.y2, 39);
            EXPECT_EQ(rec.Geometry(), c.expected) << c.y1 << "/" << c.y2 << (swapped ? " swapped" : "");
            for (const DrawnLine& d : rec.lines) {
                EXPECT_EQ(d.style, Qt::SolidLine);
                EXPECT_EQ(d.color, QColor(Qt::white));
            }
        }
    }
}

TEST(Indicator, HorizontalArrowsAndTheirPainterForm) {
    LineRecorder rec;
    {
        // The painter lives in its own scope so that it has ended before the recorded lines are
        // read.
        QPainter p(&rec);
        // The right column is passed first, yet the left arrow is expected first, so the drawing
        // order does not follow the argument order.
        CIndicator().DrawArrowsHorizontal(p, 304, 48, 291);
    }
    const LineList expected = {
        {48, 286, 48, 296},   {48, 291, 58, 291},   {53, 295, 48, 290},   {53, 288, 48, 293},   // left at 48
        {304, 286, 304, 296}, {294, 291, 304, 291}, {299, 296, 304, 291}, {299, 287, 304, 292},  // right at 304
        {48, 291, 304, 291}};
    EXPECT_EQ(rec.Geometry(), expected);
}

TEST(Indicator, GroundSymbol) {
    LineRecorder rec;
    CIndicator().DrawGround(&rec, QColor(Qt::white), 305, 361);
    // The lead runs 11 columns right from the given point and drops three rows. Three bars centred
    // on column 316 follow, three rows apart, with half widths 5, 4 and 3.
    const LineList expected = {
        {305, 361, 316, 361}, {316, 361, 316, 364}, {311, 364, 321, 364}, {312, 367, 320, 367}, {313, 370, 319, 370}};
    EXPECT_EQ(rec.Geometry(), expected);
}

TEST(Indicator, ArrowUpIsTheSameEitherWayRoundAndSizesApply) {
    LineRecorder a, b;
    CIndicator ind(7, 9);  // w 3, h 4
    ind.DrawArrowUp(a, QColor(Qt::red), 300, 350, 10);
    ind.DrawArrowUp(b, QColor(Qt::red), 350, 300, 10);
    EXPECT_EQ(a.Geometry(), b.Geometry());
    // The half width 3 puts the head's ends at columns 7 and 13 around 10, and the half height 4
    // makes each stroke rise four rows, 305 to 301 and 304 to 300.
    EXPECT_EQ(a.Geometry(), (LineList{{10, 300, 10, 350}, {7, 305, 10, 301}, {13, 304, 10, 300}}));
    // The default size replaces the 7 by 9 given to the constructor, so the next head reaches back
    // five columns from its tip, 100 to 95.
    ind.SetArrowFDefSize();
    EXPECT_EQ(ind.ArrowSize(), QSize(11, 11));
    LineRecorder c;
    ind.DrawArrowRight(c, QColor(Qt::red), 100, 20, 50);
    EXPECT_EQ(c.Geometry(), (LineList{{20, 50, 100, 50}, {95, 45, 100, 50}, {95, 56, 100, 51}}));
}

TEST(Indicator, LineKeepsItsPenStyle) {
    LineRecorder rec;
    CIndicator().DrawLine(&rec, Qt::DashDotDotLine, QColor(Qt::white), 48, 361, 304, 361);
    // The count is asserted first because the next line indexes the list.
    ASSERT_EQ(rec.lines.size(), 1);
    EXPECT_EQ(rec.lines[0], (DrawnLine{QLine(48, 361, 304, 361), Qt::DashDotDotLine, QColor(Qt::white)}));
}

TEST(Frame, ColumnsAndRowsByChannelWaveAndLayout) {
    struct Case {
        CH_Num ch;
        bool harmonic, narrow;
        int start, end, arrow, ground, centre, bottom, maxMarker;
    };
    // The columns hang together: the arrow stands 9 left of the start and the ground symbol 1
    // right of the end, and channel 2 is channel 1 moved by 332. A harmonic wave is 160 columns
    // wide instead of 256. The centre is halfway between top and bottom, (300 + 422) / 2 = 361, or
    // 345 in the narrow layout.
    const Case cases[] = {
        {CH1, false, false, 48, 304, 39, 305, 361, 422, 71},
        {CH2, false, false, 380, 636, 371, 637, 361, 422, 71},
        {CH1, true, false, 28, 188, 19, 189, 361, 422, 71},
        {CH2, true, true, 360, 520, 351, 521, 345, 390, 55},
    };
    for (const Case& c : cases) {
        const PreviewFrame f = PreviewFrame::Of(c.ch, c.harmonic, c.narrow);
        EXPECT_EQ(f.startX, c.start);
        EXPECT_EQ(f.endX, c.end);
        EXPECT_EQ(f.arrowX, c.arrow);
        EXPECT_EQ(f.groundX, c.ground);
        EXPECT_EQ(f.centreY, c.centre);
        EXPECT_EQ(f.topY, 300);
        EXPECT_EQ(f.bottomY, c.bottom);
        EXPECT_EQ(f.maxMarker, c.maxMarker);
    }
}

class ItemIndicators : public AmpItemTest {
protected:
    // The row of the ground symbol's lead in a drawing, -1 without one.
    static int GroundRow(const LineRecorder& rec, int groundX) {
        // The lead is recognised by its shape: horizontal, starting at groundX and 11 columns
        // long. The symbol's bars start further right, so they cannot match.
        for (const DrawnLine& d : rec.lines)
            if (d.line.x1() == groundX && d.line.y1() == d.line.y2() && d.line.x2() == groundX + 11) return d.line.y1();
        return -1;
    }
};

TEST_F(ItemIndicators, AmplitudeArrowOverTheWholeWaveAndTheCentreLine) {
    Build();
    LineRecorder rec;
    ampPair->DrawIndicator(&rec);
    LineList expected = CIndicator().ArrowsVertical(300, 422, 39);
    // The one extra line is the centre line, which must come after the arrows. Asserting the count
    // also keeps last() off an empty list.
    ASSERT_EQ(rec.lines.size(), expected.size() + 1);
    EXPECT_EQ(rec.Geometry().mid(0, expected.size()), expected);
    EXPECT_EQ(rec.lines.last(), (DrawnLine{QLine(48, 361, 304, 361), Qt::DashDotDotLine, QColor(Qt::white)}));
}

TEST_F(ItemIndicators, OffsetMarkerRowsAndTheirClamp) {
    struct Case {
        double offset;
        bool narrow;
        int row;
    };
    // Positive offsets move the 0 V row down. An offset of 0.25 is a quarter of the wave's 122
    // rows, 30.5, and lands on 391. An offset of 1.0 would be 122 rows but is held at the frame's
    // maxMarker: 361 + 71 = 432, or 345 + 55 = 400 when narrow.
    const Case cases[] = {
        {0.0, false, 361}, {1.0, false, 432}, {-1.0, false, 290}, {0.25, false, 391},
        {1.0, true, 400},  {0.0, true, 345},
    };
    for (const Case& c : cases) {
        rec().Offset = c.offset;
        // Two channel bits together select the narrow layout. The zero in the other cases keeps
        // one case's layout out of the next.
        HWinfo.ChOnBits = c.narrow ? (1 << CH_COUNTER | 1 << CH_DIGITAL) : 0;
        Build();
        LineRecorder r;
        offPair->DrawIndicator(&r);
        EXPECT_EQ(GroundRow(r, 305), c.row) << c.offset << (c.narrow ? " narrow" : "");
        // The arrow starts at the centre line, the 0 V row is dashed.
        const int centre = c.narrow ? 345 : 361;
        // The number of lines depends on the distance: offset 0 puts both ends on one row and
        // gives the eight lines of the outside form, the others give nine. Comparing over
        // arrow.size() covers both.
        const LineList arrow = CIndicator().ArrowsVertical(centre, c.row, 39);
        EXPECT_EQ(r.Geometry().mid(0, arrow.size()), arrow);
        bool dashed = false;
        // The dashed row is searched for among all the lines, so its place in the drawing order is
        // left open.
        for (const DrawnLine& d : r.lines) dashed |= d.style == Qt::DashLine && d.line == QLine(48, c.row, 304, c.row);
        EXPECT_TRUE(dashed) << c.offset;
    }
}

TEST_F(ItemIndicators, LevelMarkersFromTheTopAndTheBottom) {
    // With LevelSel 1 the amplitude pair shows the high level and the offset pair the low level.
    rec().LevelSel = 1;
    rec().HighLevel = 1.0;  // 1 Vpp: 0 V is the bottom of the wave
    rec().LowLevel = -1.0;  // 0 V is the top
    Build();
    LineRecorder high, low;
    ampPair->DrawIndicator(&high);
    offPair->DrawIndicator(&low);
    EXPECT_EQ(GroundRow(high, 305), 422);
    // The span of 122 rows takes the inside form, hence nine lines. The high arrow is measured
    // from the top and the low one from the bottom.
    EXPECT_EQ(high.Geometry().mid(0, 9), CIndicator().ArrowsVertical(300, 422, 39));
    EXPECT_EQ(GroundRow(low, 305), 300);
    EXPECT_EQ(low.Geometry().mid(0, 9), CIndicator().ArrowsVertical(422, 300, 39));
}

TEST_F(ItemIndicators, AnAmplitudeOfZeroOrNoLinkDrawsNothing) {
    rec().AmpVpp = 0.0;
    Build();
    for (int sel : {0, 1}) {
        rec().LevelSel = sel;
        LineRecorder r;
        offPair->DrawIndicator(&r);
        // The amplitude pair is drawn just for LevelSel 1, so this test says nothing about its
        // drawing with LevelSel 0.
        if (sel == 1) ampPair->DrawIndicator(&r);
        EXPECT_TRUE(r.lines.isEmpty()) << sel;
    }
    // The amplitude is restored so that the missing link is the one reason left for an empty
    // drawing.
    rec().AmpVpp = 1.0;
    CParamOffset unlinked(CH1, rec().LevelSel, nullptr);
    unlinked.Add(offset.get(), 2);
    unlinked.Add(low.get(), 2);
    LineRecorder r;
    unlinked.DrawIndicator(&r);
    EXPECT_TRUE(r.lines.isEmpty());
}

TEST_F(ItemIndicators, TimeArrowAt291OnChannel2) {
    Build(CH2);
    LineRecorder r;
    time->DrawIndicator(&r);
    // The arrow row 291 is nine rows above the top of the wave, the same distance that the
    // vertical arrow keeps from the first column.
    LineList expected = CIndicator().ArrowsHorizontal(380, 636, 291);
    expected.push_back(QLine(380, 361, 636, 361));
    EXPECT_EQ(r.Geometry(), expected);
    EXPECT_EQ(r.lines.last().style, Qt::DashDotDotLine);
}

}  // namespace

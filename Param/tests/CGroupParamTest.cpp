/*
 * Checks how a parameter group limits its carrier wave and how it turns wave points into the
 * strokes of the preview picture. The carrier tests work on the global HWinfo record and the
 * SysParam slots, so GroupBase saves and zeroes the record, fills slots with plain groups and
 * undoes both afterwards. The preview tests go from points to PreviewStroke values, then from
 * strokes to pixels, which are compared with what QPainter draws by itself.
 */
#include "Param/menu/CGroupParam.h"

#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr short kGap = 0x7FFF;

// A mode that takes sine, square, ramp and arbitrary carriers.
class FourCarrierMode : public CGroupParam {
public:
    explicit FourCarrierMode(CH_Num ch) : CGroupParam(ch, nullptr, nullptr) {}
    void AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) override {
        // Static, because the caller reads the list through the pointer after this method has
        // returned.
        static const BASE_WAVE_TYPE carriers[] = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP, WAVE_ARB};
        list = carriers;
        count = 4;
        text = TXT_CARRIER_AM;
    }
    int CreatWave() override { return ++waves; }
    int waves = 0;
};

class GroupBase : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = HWinfo;
        std::memset(&HWinfo, 0, sizeof HWinfo);
        for (int s = SLOT_SINE; s <= SLOT_DC; ++s) {
            bases_.push_back(std::make_unique<CGroupParam>(CH1, nullptr, nullptr));
            SysParam[0][s] = bases_.back().get();
        }
    }
    void TearDown() override {
        // Clears from slot 0, not just the range SetUp fills, since a pointer left behind would
        // outlive the groups in bases_.
        for (int s = 0; s <= SLOT_DC; ++s) SysParam[0][s] = nullptr;
        HWinfo = saved_;
    }
    HWinfoRecord saved_;
    std::vector<std::unique_ptr<CGroupParam>> bases_;
};

TEST_F(GroupBase, TheDefaultGroupNeverLimitsTheCarrier) {
    CGroupParam g(CH1, nullptr, nullptr);
    BASE_WAVE_TYPE wave = WAVE_NOISE;
    RUN_INFO info = RUN_FILE_ERR;
    EXPECT_EQ(g.WaveformLimit(wave, info), WAVE_NOISE);
    EXPECT_EQ(info, RUN_OK);
}

TEST_F(GroupBase, ARefusedCarrierBecomesTheFirstAcceptedOneAndItsGroup) {
    FourCarrierMode am(CH1);
    HWinfo.Ch[0].BaseWave = WAVE_PULSE;
    RUN_INFO info = RUN_OK;
    // BaseWave gives the address of the record's own field, which WaveformLimit changes through
    // its reference. Pulse is not among the four carriers, so the first of them, sine, replaces it
    // and CreatWave runs once.
    EXPECT_EQ(am.WaveformLimit(*CSysParam::BaseWave(CH1), info), WAVE_SINE);
    EXPECT_EQ(HWinfo.Ch[0].BaseWave, WAVE_SINE) << "written straight into the record";
    EXPECT_EQ(SysParam[0][SLOT_BASE], SysParam[0][SLOT_SINE]);
    EXPECT_EQ(info, RUN_WAVE_LIMITED);
    EXPECT_EQ(am.waves, 1);

    HWinfo.Ch[0].BaseWave = WAVE_ARB;
    EXPECT_EQ(am.WaveformLimit(*CSysParam::BaseWave(CH1), info), WAVE_ARB);
    EXPECT_EQ(info, RUN_OK);
    EXPECT_EQ(am.waves, 1) << "an accepted carrier changes nothing";
}

TEST_F(GroupBase, APreviewGapDrawsNothingAndTheNextPointAlone) {
    short points[256] = {};
    for (int i = 0; i < 256; ++i) points[i] = short(i % 7);
    points[10] = kGap;
    // Point i becomes a vertical stroke at x = 48 + i, from the previous value to its own. Point 9
    // stands at x 57 and runs from y 422 - 1 = 421 to 422 - 2 = 420. Point 10 is the gap and gives
    // no stroke, so 256 points make 255 strokes and s[10] already belongs to point 11.
    const QVector<PreviewStroke> s = CGroupParam::PreviewStrokes(points, 48, 256, 422);
    ASSERT_EQ(s.size(), 255);
    EXPECT_EQ(s[9], (PreviewStroke{{57, 422 - 8 % 7}, {57, 422 - 9 % 7}}));
    EXPECT_EQ(s[10], (PreviewStroke{{59, 422 - 11 % 7}, {59, 422 - 11 % 7}})) << "a single point after the gap";
    EXPECT_EQ(s[11], (PreviewStroke{{60, 422 - 11 % 7}, {60, 422 - 12 % 7}}));
}

TEST_F(GroupBase, PreviewGeometryFollowsTheChannelTheWaveAndThePanels) {
    HWinfo.Ch[1].BaseWave = WAVE_HARMONIC;
    EXPECT_EQ(CGroupParam::PreviewX0(CH2), 360);
    EXPECT_EQ(CGroupParam::PreviewWidth(CH2), 160);
    EXPECT_EQ(CGroupParam::PreviewX0(CH1), 48);
    EXPECT_EQ(CGroupParam::PreviewWidth(CH1), 256);
    short flat[256] = {};
    const QVector<PreviewStroke> s = CGroupParam::PreviewStrokes(flat, 360, 160, 422);
    EXPECT_EQ(s.front().from.x(), 360);
    // 256 points share 160 columns, so neighbours can fall on the same x. In integers 255 * 160 /
    // 256 is 159, the last column.
    EXPECT_EQ(s.back().from.x(), 360 + 255 * 160 / 256);  // 519

    EXPECT_EQ(CGroupParam::PreviewBaseLine(), 422);
    CSysParam::SetCh(CH_COUNTER, true);
    CSysParam::SetCh(CH_DIGITAL, true);
    EXPECT_EQ(CGroupParam::PreviewBaseLine(), 390);
}

// The preview's strokes come out as the pen would draw them as lines and
// points: rising, falling, one pixel, long, and cut by the picture's edges.
TEST(PreviewStrokes, DrawTheSamePixelsAsThePensLines) {
    // The picture's columns and rows run from 0 to 63, so the strokes reaching y -5 and 70 are cut
    // and the one at x 64 lies wholly outside. Only the last stroke slants.
    const QVector<PreviewStroke> strokes = {
        {{10, 40}, {10, 20}}, {{11, 20}, {11, 40}}, {{12, 33}, {12, 33}}, {{13, 33}, {13, 34}},
        {{14, 0}, {14, 63}},  {{15, -5}, {15, 8}},  {{16, 70}, {16, 50}}, {{0, 5}, {0, 9}},
        {{63, 9}, {63, 5}},   {{64, 1}, {64, 9}},   {{20, 10}, {30, 12}},
    };
    const QColor colour(255, 255, 0);
    QImage drawn(64, 64, QImage::Format_RGB32), lines(64, 64, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    lines.fill(Qt::black);
    {
        QPainter p(&drawn);
        CGroupParam::DrawStrokes(p, strokes, colour);
    }
    {
        QPainter p(&lines);
        p.setPen(colour);
        for (const PreviewStroke& s : strokes) {
            if (s.from == s.to)
                p.drawPoint(s.from);
            else
                p.drawLine(s.from, s.to);
        }
    }
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(drawn.pixel(x, y), lines.pixel(x, y)) << x << "," << y;
}

}  // namespace

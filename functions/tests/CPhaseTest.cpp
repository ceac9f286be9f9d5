// The phase item's mark over the preview, as geometry and as painted.
#include "functions/CPhase.h"

#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstring>

namespace {

// Checks where the phase arrow lies by calling CPhase::Arrow directly, then paints an item into an
// image and probes single pixels. Arrow reads the global HWinfo to choose the preview's shape, so
// each test starts from a zeroed record and the former one is put back afterwards.
class Phase : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = HWinfo;
        std::memset(&HWinfo, 0, sizeof HWinfo);
    }
    void TearDown() override { HWinfo = saved_; }
    HWinfoRecord saved_;
};

// The wide preview runs from x 48 to 304, so 360 degrees are 256 pixels and 90 degrees 64. A phase
// of -90 goes from 48 to 112, and +90 from 304 back to 240.
TEST_F(Phase, TheArrowRunsFromTheLeftEndUpToZeroAndFromTheRightEndAbove) {
    struct Case {
        CH_Num ch;
        double phase;
        QLine arrow;
    };
    const Case cases[] = {
        {CH1, -450, QLine(48, 291, 112, 291)},  // -90: a quarter of the preview
        {CH1, -90, QLine(48, 291, 112, 291)},
        {CH1, 90, QLine(304, 291, 240, 291)},
        {CH1, 0, QLine(48, 291, 48, 291)},
        {CH1, -360, QLine(48, 291, 304, 291)},
        {CH1, 720, QLine(304, 291, 48, 291)},     // whole turns stay one turn
        {CH2, -180, QLine(380, 291, 508, 291)},
    };
    for (const Case& c : cases) EXPECT_EQ(CPhase::Arrow(c.ch, c.phase), c.arrow) << c.ch << " " << c.phase;

    for (double far : {1e300, -1e300}) {  // a stored value far out still lands in the box
        const QLine a = CPhase::Arrow(CH1, far);
        EXPECT_GE(std::min(a.x1(), a.x2()), 48) << far;
        EXPECT_LE(std::max(a.x1(), a.x2()), 304) << far;
    }
    HWinfo.Ch[0].BaseWave = WAVE_HARMONIC;  // the narrow harmonic preview
    // Here 90 degrees are 40 pixels, so a turn is 160 wide and starts at x 28.
    EXPECT_EQ(CPhase::Arrow(CH1, -90), QLine(28, 291, 68, 291));
}

TEST_F(Phase, MinusFourHundredFiftyDegreesIsPaintedAsMinusNinety) {
    double p = -450;
    // The value lies outside the item's own range of -360 to 360. Clamped to -360, the arrow would
    // run on to x 304 and cover the black pixel probed at 130.
    CPhase item(CH1, CLan::MStr(MSTR_INDEX(81)), p, UINT_ANGLE, 5, -360, 360, 0.001);
    QImage img(800, 480, QImage::Format_RGB32);
    img.fill(Qt::black);
    item.DrawIndicator(&img);
    const QRgb white = QColor(Qt::white).rgb();
    EXPECT_EQ(img.pixel(80, 291), white);
    EXPECT_NE(img.pixel(130, 291), white) << "the arrow ends at x 112";
    EXPECT_NE(img.pixel(40, 291), white);
    int baseline = 0;
    // The pattern has gaps, so the white pixels among the 257 columns are only required to pass a
    // low count.
    for (int x = 48; x <= 304; ++x) baseline += img.pixel(x, 361) == white;
    EXPECT_GT(baseline, 100) << "the dash-dot-dot baseline";
}

}  // namespace

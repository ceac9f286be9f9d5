// The point-count caption keeps the last two rows of its box free (the
// channel panel's frame and the row above it), also for glyphs taller than
// the rows left, and stands centred on those rows when it fits.
#include "functions/PreviewCaption.h"

#include "Param/screen/UiFont.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(PreviewCaption, GlyphsKeepTheLastTwoRowsFreeAtEverySize) {
    const QRect box = PreviewCaption::Box(CH1);
    ASSERT_EQ(box.height(), 20);
    for (const char* family : {"DejaVu Sans", "arial"})
        for (int px = 10; px <= 28; ++px)
            for (const char* utf8 : {"16.384 k Points", "0.000,000,0 点", "0.000,000,0 點", "0.000,000,0 포인트"}) {
                const QString text = QString::fromUtf8(utf8);
                const QFont font = UiFont::Make(family, px);
                const QPoint at = PreviewCaption::Origin(box, font, text);
                const QRect ink = QFontMetrics(font).tightBoundingRect(text).translated(at);
                EXPECT_LE(ink.bottom(), box.bottom() - 2) << family << " " << px << " px \"" << utf8 << "\"";
                if (ink.height() <= box.height() - 2) {
                    EXPECT_GE(ink.top(), box.top()) << family << " " << px << " px \"" << utf8 << "\"";
                    EXPECT_LE(std::abs((ink.top() - box.top()) - (box.bottom() - 2 - ink.bottom())), 1)
                        << "centred: " << family << " " << px << " px \"" << utf8 << "\"";
                }
            }
}

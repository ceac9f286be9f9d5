/*
 * Asks Qt which font it really resolves for the families the program draws with, and whether that
 * font covers the scripts the interface needs. QFontInfo reports the font matched, not the one
 * requested, so a missing family shows as a different name instead of passing by silent
 * substitution. The tests that resolve a family call Register first, under a temporary root.
 */
#include "Param/screen/UiFont.h"
#include "shell/window/AppFonts.h"
#include "testsupport/TempRoot.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QString>
#include <gtest/gtest.h>

TEST(AppFonts, DejaVuSansIsTheFamilyTextsAreDrawnWith) {
    TempRoot root;
    ASSERT_TRUE(AppFonts::Register());
    EXPECT_EQ(QFontInfo(QFont(AppFonts::kFamily, 14)).family(), AppFonts::kFamily);
}

TEST(AppFonts, BothChineseScriptsAndKoreanHaveAFont) {
    const QFontDatabase db;
    for (auto system : {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese, QFontDatabase::Korean})
        EXPECT_FALSE(db.families(system).isEmpty()) << QFontDatabase::writingSystemName(system).toStdString();
}

// Light texts mix Latin and CJK in one line ("범위:2.000 mHz", "7位"): one
// face of one weight draws them all, at the size asked; other weights keep
// the interface family.
TEST(AppFonts, LightTextsTakeOneLightFaceForLatinAndCjk) {
    TempRoot root;
    ASSERT_TRUE(AppFonts::Register());
    const QFont base(AppFonts::kFamily);
    const QFont light = UiFont::Sized(base, 18, QFont::Light);
    const QFontInfo info(light);
    EXPECT_EQ(info.family(), UiFont::kLightFamily) << "install fonts-noto-cjk-extra (tools/deps.sh)";
    EXPECT_EQ(info.weight(), QFont::Light);
    EXPECT_EQ(info.pixelSize(), 18);
    // A raw font is one physical face without Qt's fallback to other fonts, so a character that
    // another font would have supplied fails here.
    const QRawFont face = QRawFont::fromFont(light);
    for (const QChar c : QString::fromUtf8("범위:2.000 mHz~7位频率頻率"))
        EXPECT_TRUE(face.supportsCharacter(c)) << QString(c).toStdString();

    for (int weight : {int(QFont::Normal), int(QFont::Bold)})
        EXPECT_EQ(QFontInfo(UiFont::Sized(base, 14, weight)).family(), AppFonts::kFamily) << weight;
}

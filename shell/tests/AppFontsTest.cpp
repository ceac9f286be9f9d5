#include "shell/window/AppFonts.h"
#include "testsupport/TempRoot.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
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

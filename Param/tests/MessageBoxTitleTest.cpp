// The message box's title sits in the middle of its band in every script: a
// CJK title's taller fallback face does not push it down.
#include "Param/dialogs/CMessageBox.h"
#include "Param/tests/DialogFixture.h"

#include <QImage>
#include <QLabel>

namespace {

class MessageBoxTitle : public DialogTest {
protected:
    // The middle row of the title's ink in the box.
    double InkMiddle(const char* title) {
        double middle = -1;
        Script({Look([&] {
                    CMessageBox* box = Shown<CMessageBox>();
                    ASSERT_NE(box, nullptr);
                    const QImage shot = box->grab(QRect(0, 0, box->width(), 34)).toImage();
                    int top = -1, bottom = -1;
                    for (int y = 0; y < shot.height(); ++y)
                        for (int x = 0; x < shot.width() / 2; ++x)
                            if (qGray(shot.pixel(x, y)) > 160) {
                                if (top < 0) top = y;
                                bottom = y;
                                break;
                            }
                    middle = (top + bottom) / 2.0;
                }),
                Key(1)});
        CMessageBox box(title, "text", true, 5000, "", "");
        return middle;
    }
};

TEST_F(MessageBoxTitle, LatinAndCjkTitlesShareTheirMiddle) {
    const double latin = InkMiddle("Note");
    ASSERT_GT(latin, 0);
    for (const char* cjk : {"\xe6\xb6\x88\xe6\x81\xaf", "\xec\x95\x8c\xeb\xa6\xbc"}) {  // Chinese, Korean
        EXPECT_NEAR(InkMiddle(cjk), latin, 1.0) << cjk;
    }
}

}  // namespace

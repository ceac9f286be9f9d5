#include "shell/tests/WindowFixture.h"

#include <QTimer>

namespace {

class PresetTest : public WindowTest {};

}  // namespace

// The preset key asks first: F1 restores the factory settings, F2 keeps them.
TEST_F(PresetTest, TheConfirmBoxDecidesTheFactoryReset) {
    Start();
    struct Case {
        KBD_KEY answer;
        int copyMode;  // after the box closed
    };
    for (const Case c : {Case{KEY_F2, 2}, Case{KEY_F1, 0}}) {
        HWinfo.CopyMode = 2;
        bool asked = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (CMessageBox::Instance != 1) return;
            answer.stop();
            asked = true;
            ui->OnKey(c.answer);
        });
        answer.start(0);
        ui->OnKey(KEY_PRESET);
        EXPECT_TRUE(asked) << c.answer;
        EXPECT_EQ(HWinfo.CopyMode, c.copyMode) << c.answer;
    }
}

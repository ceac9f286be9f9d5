// What the screen shows behind a message box belongs to one menu: a mode
// key whose carrier is refused shows the mode's title, soft keys, value
// fields and channel tab while the refusal is on the screen.
#include "Param/screen/UiRes.h"
#include "shell/tests/PanelFixture.h"
#include "shell/window/ScreenLayout.h"
#include "testsupport/PictureCompare.h"

#include <QImage>
#include <QPainter>

namespace {

// The value column of CH1's fields; the names left of it stay.
const QRect kValues(118, 100, 212, 180);

class OneMenuTest : public PanelTest {
protected:
    // The picture while the key's box is open and the picture after it, with
    // the box, the channel's wave name and its values painted over: the
    // refused carrier is replaced once the box closes, and the new carrier's
    // range check may move a value.
    std::pair<QImage, QImage> AroundTheBox(KBD_KEY key) {
        QImage inBox;
        QRect box, wave;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (CMessageBox::Instance != 1) return;
            poll.stop();
            Settle();
            inBox = ui->ScreenImage();
            for (QDialog* d : ui->findChildren<QDialog*>())
                if (d->isVisible()) box = QRect(ui->mapFromGlobal(d->mapToGlobal(QPoint(0, 0))), d->size());
            const CImgLocation& tab = UiRes[CH1].img[UI_TAB];
            wave = ChannelPanelTexts(CH1)[4].box.translated(tab.x0, tab.y0);
            time.clock().Advance(10'000'000);
        });
        poll.start(0);
        ui->OnKey(key);
        Settle();
        QImage after = ui->ScreenImage();
        for (QImage* i : {&inBox, &after}) {
            QPainter p(i);
            p.fillRect(box, Qt::black);
            p.fillRect(wave, Qt::black);
            p.fillRect(kValues, Qt::black);
        }
        return {inBox, after};
    }
};

TEST_F(OneMenuTest, BehindTheCarrierPromptTheModesMenuIsShownWhole) {
    const struct {
        KBD_KEY carrier, mode;
    } cases[] = {{KEY_PULSE, KEY_SWEEP}, {KEY_DC, KEY_BURST}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ui->OnKey(c.carrier);
        Settle();
        const auto [inBox, after] = AroundTheBox(c.mode);
        ASSERT_FALSE(inBox.isNull()) << "no carrier prompt";
        EXPECT_EQ(PictureCompare::Differences(inBox, after), 0);
        ui->OnKey(c.mode);  // the mode off again
        Settle();
    }
}

}  // namespace

// A settings record loaded from the PC (SYSTem:CONFigure, a PC-link
// "config.set") shows as the same settings reached by keys: the screen, its
// soft keys and the key LEDs.
#include "core/state/CSysParam.h"
#include "shell/tests/PcLinksWindowFixture.h"
#include "testsupport/PictureCompare.h"

#include <QImage>

namespace {

// Settings made by keys are captured as a record, a picture and an LED word; the keys then move
// the window elsewhere, and the record is sent back over each of the two PC routes. Each load must
// bring the picture and LEDs back exactly, so both comparisons share the one keyed reference.
class LoadedSettingsTest : public PcLinksWindowTest {
protected:
    void SetUp() override {
        PcLinksWindowTest::SetUp();
        StartWith([](HWinfoRecord&) {});
    }
    void Press(KBD_KEY key) {
        ui->OnKey(key);
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QByteArray Image() {
        QByteArray image(kHWinfoSize, '\0');
        TakeSettingsImage(reinterpret_cast<unsigned char*>(image.data()));
        return image;
    }
};

TEST_F(LoadedSettingsTest, ARecordFromThePcShowsAsItsKeysShowIt) {
    Press(KEY_SQUARE);
    Press(KEY_MOD);
    // Record, picture and LED word are taken in the same settled state, before further keys change
    // it.
    const QByteArray record = Image();
    const QImage byKeys = ui->ScreenImage();
    const unsigned leds = SysParam.LedSatus();

    const struct {
        const char* road;
        std::function<void()> load;
    } roads[] = {
        {"SYSTem:CONFigure",
         [&] {
             Tell("SYST:CONF\n");
             Tell(record);
             EXPECT_EQ(Ask("SYST:ERR?\n"), "0,\"No error\"\r\n");
         }},
        {"config.set", [&] { EXPECT_EQ(SendFileOverLan("config.set", record), COMM_OK); }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        Press(KEY_MOD);  // back to a continuous ramp
        Press(KEY_RAMP);
        ASSERT_NE(PictureCompare::Differences(ui->ScreenImage(), byKeys), 0) << "the fixture tells the two apart";
        // Were the LEDs already equal here, the check after the load would pass without the load
        // doing anything.
        ASSERT_NE(SysParam.LedSatus(), leds);
        r.load();
        Settle();
        EXPECT_EQ(PictureCompare::Differences(ui->ScreenImage(), byKeys), 0);
        EXPECT_EQ(SysParam.LedSatus(), leds);
    }
}

}  // namespace

// The screens look the same on every display: texts are as many pixels high
// as their fonts have points, whatever the platform's dots per inch, and a
// screenshot on an X server (Xvfb, at another DPI than offscreen's) matches
// the offscreen one up to anti-aliasing shades.
#include "Param/screen/RGB.h"
#include "Param/screen/UiFont.h"
#include "shell/window/PanelColours.h"
#include "shell/tests/PanelFixture.h"
#include "testsupport/PictureCompare.h"
#include "testsupport/Sanitized.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

constexpr const char* kShotVariable = "WAVEGEN_TEST_SCREEN_OUT";
constexpr const char* kShownSuffix = ".shown.png";
constexpr int kXvfbDpi = 144;  // offscreen and an unset X server take 96
constexpr int kWaitMs = 20000;

// Rows of the box holding a pixel brighter than the dark pictures under the texts.
int InkHeight(const QImage& shot, const QRect& box) {
    int top = -1, bottom = -1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(shot.pixel(x, y)) > 160) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

// A pixel of the CH1 label's background, and the panel's colour there.
const QPoint kLabel(20, 50);
const QColor kLabelColour(0xF4, 0xD0, 0x3F);

// Cap height of DejaVu Sans, the test window's family, per pixel of size.
constexpr double kCapHeight = 0.729;

}  // namespace

class DisplayPlatformTest : public PanelTest {
protected:
    void SetUp() override {
        PanelColours::Install();  // as the program does, before its window shows
        PanelTest::SetUp();
    }
    // The CH1 sine screen, after the window has settled.
    QImage Shot() {
        ui->OnKey(KEY_SINE);
        Run(300);
        return ui->ScreenImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(DisplayPlatformTest, FontsOfNPointsAreNPixelsOnThisPlatform) {
    for (int points : {12, 14, 18, 19}) {
        const QFont f = UiFont::Sized(ui->font(), points, QFont::Bold);
        EXPECT_EQ(QFontInfo(f).pixelSize(), points) << QGuiApplication::platformName().toStdString();
    }
}

// The menu title "Sine" is drawn at 19 points: its capitals are 0.73 x 19
// pixels high (a 96-DPI conversion would make them 18).
TEST_F(DisplayPlatformTest, TheTitleIsDrawnAtItsPointSizeInPixels) {
    const QImage shot = Shot();
    EXPECT_NEAR(InkHeight(shot, QRect(679, 0, 120, 29)), kCapHeight * 19, 1.5);
}

// Run in a child on the X server: keeps its screenshot where the parent says,
// and beside it what the X server shows of the window (an X grab), once the
// window's drawing has reached the server.
TEST_F(DisplayPlatformTest, KeepsItsScreenshotWhenAsked) {
    const QString out = qEnvironmentVariable(kShotVariable);
    if (out.isEmpty()) GTEST_SKIP() << "run by SameScreenOnOffscreenAndAnXServer";
    const QImage shot = Shot();
    ASSERT_TRUE(shot.save(out));
    const QImage panel = shot.rgbSwapped();
    QImage shown;
    for (int i = 0; i < 200; ++i) {
        Settle();
        shown = ui->screen()->grabWindow(ui->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.size() == shot.size() && PictureCompare::Differences(shown, panel) == 0) break;
        QThread::msleep(10);  // the X server's own time to take the drawing
    }
    ASSERT_TRUE(shown.save(out + kShownSuffix));
}

TEST_F(DisplayPlatformTest, SameScreenOnOffscreenAndAnXServer) {
#ifdef WAVEGEN_SANITIZED
    // The child under the X server loads X and GLib libraries built without
    // the sanitizer, and runs too slowly under it for the child's wait.
    GTEST_SKIP() << "needs an unsanitized build";
#endif
    if (!qEnvironmentVariableIsEmpty(kShotVariable)) GTEST_SKIP() << "the child's run";
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    ASSERT_FALSE(xvfb.isEmpty()) << "install xvfb (tools/deps.sh)";
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-dpi", QString::number(kXvfbDpi),
                        "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(kWaitMs));
    QString display;
    while (!display.endsWith('\n') && server.waitForReadyRead(kWaitMs)) display += server.readAllStandardOutput();
    ASSERT_FALSE(display.trimmed().isEmpty()) << server.readAllStandardError().toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("xcb.png");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", ":" + display.trimmed());
    env.insert(kShotVariable, path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=DisplayPlatformTest.KeepsItsScreenshotWhenAsked:"
                 "DisplayPlatformTest.FontsOfNPointsAreNPixelsOnThisPlatform:"
                 "DisplayPlatformTest.TheTitleIsDrawnAtItsPointSizeInPixels"});
    const bool finished = child.waitForFinished(kWaitMs);
    const QByteArray log = child.readAll();
    server.terminate();
    server.waitForFinished(kWaitMs);
    ASSERT_TRUE(finished) << log.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << log.toStdString();

    const QImage onX(path);
    ASSERT_FALSE(onX.isNull()) << log.toStdString();
    const QImage offscreen = Shot();
    ASSERT_EQ(onX.size(), offscreen.size());
    EXPECT_EQ(PictureCompare::Differences(offscreen, onX), 0);
    EXPECT_EQ(InkHeight(onX, QRect(679, 0, 120, 29)), InkHeight(offscreen, QRect(679, 0, 120, 29)));

    // The window on the X server shows the panel's colours: the screenshot
    // file's, and the CH1 label's own yellow.
    const QImage shown(path + kShownSuffix);
    ASSERT_EQ(shown.size(), onX.size()) << log.toStdString();
    EXPECT_EQ(PictureCompare::Differences(shown, onX.rgbSwapped()), 0);
    EXPECT_EQ(QColor(shown.pixel(kLabel)), kLabelColour);
    EXPECT_EQ(QColor(onX.pixel(kLabel)), QColor(RGB::rgb(kLabelColour.rgb()))) << "drawn for the panel";
}

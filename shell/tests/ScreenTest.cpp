/*
 * Checks four things: the window's screenshots, the texts of a channel's panel, the layout of the
 * status bar and the boot picture. The PanelTest cases work on a ready window and read back what
 * it wrote below the board's root folder. The channel panel and status bar cases need no window:
 * they call the layout functions directly, one on the global HWinfo record and the other on a
 * state struct, and compare coordinates. The BootFrame cases build the window themselves, because
 * the boot picture is written while it is constructed and the source bitmap has to be in place
 * before that.
 */
#include "Param/screen/UiFont.h"
#include "Param/screen/BoardPicture.h"
#include "Param/texts/CLan.h"
#include "Param/screen/RGB.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "shell/window/ScreenLayout.h"
#include "shell/tests/PanelFixture.h"

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <string>
#include <vector>

namespace {

// Screenshots land here while CSG::USBdev is empty; the path is taken below the board's root, not
// the PC's own.
constexpr const char* kStore = "/media/mmcblk0p3/UserStorted/";

// Looks the expected text up in the table by index, so the tests do not depend on its wording.
QString Text(int index) { return QString::fromUtf8(*CLan::TStr(LAN_INDEX(index))); }

// Encodes a white picture in memory. Only its size matters to the callers, since the status bar
// places its icons by their widths.
QByteArray Png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// A widget filled with one colour, as the panel code draws it.
class Swatch : public QWidget {
public:
    explicit Swatch(QWidget* parent) : QWidget(parent) {}
protected:
    // RGB::rgb changes the colour to the order the panel expects, which is blue for a red input; a
    // screenshot has to turn it back into red.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(RGB::rgb(Qt::red))); }
};

}  // namespace

// The number is the first free one, counted from 1. Once 001 to 999 are all taken, the next
// picture overwrites 999 and leaves the others alone.
TEST_F(PanelTest, ScreenshotsAreNumberedFromOneAndTheLastOneIsReplaced) {
    ui->PrScreen();
    ui->PrScreen();
    EXPECT_TRUE(board.root.exists(QString(kStore) + "CutScreen001.png"));
    EXPECT_TRUE(board.root.exists(QString(kStore) + "CutScreen002.png"));
    EXPECT_EQ(ui->TopMsg, Text(154));
    EXPECT_EQ(ui->TopMsgTimeOut, Now() + 2000);
    // The fillers hold "x", which is no picture, so 999 can be loaded as an image afterwards only
    // if the last call replaced it.
    for (int n = 3; n <= 999; ++n) board.root.write(QString(kStore) + QString::asprintf("CutScreen%03d.png", n), "x");
    ui->PrScreen();
    EXPECT_FALSE(QImage(board.root.file(QString(kStore) + "CutScreen999.png")).isNull()) << "999 replaced";
    EXPECT_EQ(board.root.read(QString(kStore) + "CutScreen998.png"), "x");
}

TEST_F(PanelTest, AScreenshotOnADiskGoesToItsFolder) {
    // USBdev is static and outlives this test's window, so it is cleared again before the checks.
    // With it set, the picture goes to the disk's own folder and the message is text 155 instead
    // of 154.
    CSG::USBdev = "/media/sda1";
    ui->PrScreen();
    CSG::USBdev.clear();
    EXPECT_TRUE(board.root.exists("/media/sda1/DDS_CutScreen/CutScreen001.png"));
    EXPECT_EQ(ui->TopMsg, Text(155));
}

TEST_F(PanelTest, AScreenshotThatCannotBeSavedIsNotAnnounced) {
    // A file where the store's folder should be (the first tick's drive list
    // made the folder).
    QDir(board.root.file("/media/mmcblk0p3/UserStorted")).removeRecursively();
    board.root.write("/media/mmcblk0p3/UserStorted", "not a folder");
    // Message and deadline are noted before the attempt: a failed save has to leave both as they
    // were and show only in the log.
    const QString message = ui->TopMsg;
    const int64_t deadline = ui->TopMsgTimeOut;
    ui->PrScreen();
    EXPECT_TRUE(Logged("screenshot not saved")) << Lines().join("\n").toStdString();
    EXPECT_EQ(ui->TopMsg, message);
    EXPECT_EQ(ui->TopMsgTimeOut, deadline);
    EXPECT_EQ(board.root.read("/media/mmcblk0p3/UserStorted"), "not a folder");
}

// The dialog is a top-level window of its own, so a picture of the main window alone would not
// contain it.
TEST_F(PanelTest, AScreenshotHasThePanelsColoursAndItsOpenDialogs) {
    Swatch field(ui.get());
    field.setGeometry(100, 100, 40, 40);
    field.show();
    // Without a frame the dialog's contents start exactly at the point it is moved to, so the
    // pixel positions below can be worked out.
    QDialog dialog(ui.get(), Qt::FramelessWindowHint);
    Swatch inside(&dialog);
    inside.setGeometry(0, 0, 60, 60);
    dialog.resize(60, 60);
    dialog.move(ui->mapToGlobal(QPoint(300, 200)));
    dialog.show();
    Settle();
    ui->PrScreen();
    const QImage shot(board.root.file(QString(kStore) + "CutScreen001.png"));
    ASSERT_EQ(shot.size(), QSize(800, 480));
    // The field covers 100 to 139 both ways, so (120, 120) is its middle.
    EXPECT_EQ(shot.pixelColor(120, 120), QColor(Qt::red)) << "drawn blue on the panel, red in the file";
    EXPECT_EQ(shot.pixelColor(330, 230), QColor(Qt::red)) << "the dialog is in the file";
    // The dialog spans x 300 to 359, so 370 lies just right of it: the red must end where the
    // dialog does.
    EXPECT_NE(shot.pixelColor(370, 230), QColor(Qt::red));
}

TEST_F(PanelTest, APaintAsksForNoFurtherPaint) {
    ui->update();
    Settle();
    const int64_t painted = ui->LastPaint;
    // The clock has to move between the two rounds of events. If painting asked for another paint,
    // the second round would stamp LastPaint with a later time; on a standing clock the two stamps
    // would be equal and hide it.
    time.clock().Advance(50 * 1000);
    Settle();
    EXPECT_EQ(ui->LastPaint, painted) << "the window paints on and on";
}

// Runs through the six texts in their fixed order: ON, OFF, limit, load, wave, mode. ON and OFF
// are both drawn at all times, and the white one tells the state.
TEST(ChannelPanel, StateTextsAndTheirColours) {
    const QColor white(Qt::white), grey(50, 50, 50);
    struct Case {
        CH_Num ch;
        bool on;
        int load;
        int limit;
        BASE_WAVE_TYPE wave;
        QString loadText;
    };
    // The loads sit on both sides of the limit: 999 is printed with the ohm sign (U+03A9), while
    // 1000 and 10000 read HighZ. WAVE_UNUSED stands for a wave without a name of its own and is
    // shown as Sine.
    const Case cases[] = {
        {CH1, false, 1000, 0, WAVE_SINE, "HighZ"},
        {CH2, true, 50, 1, WAVE_DC, QString("50") + QChar(0x03A9)},
        {CH1, true, 999, 0, WAVE_HARMONIC, QString("999") + QChar(0x03A9)},
        {CH2, false, 10000, 1, WAVE_UNUSED, "HighZ"},
    };
    // The texts are made from the global record, so it is copied here and put back after the last
    // case for the tests that follow.
    const HWinfoRecord saved = HWinfo;
    for (const Case& c : cases) {
        // Channel and load make one number that names the case in a failure: CH2 with 50 gives
        // 150.
        SCOPED_TRACE(c.ch * 100 + c.load);
        // One bit per channel, so CH2 on is 1 << 1 = 2, and the other channel is off in each case.
        HWinfo.ChOnBits = c.on ? 1 << c.ch : 0;
        HWinfoParam& r = HWinfo.Ch[c.ch];
        r.Load = c.load;
        r.AmpLimitOn = c.limit;
        r.BaseWave = c.wave;
        r.WorkMode = WORK_CONTINUOUS;
        const std::vector<PanelText> t = ChannelPanelTexts(c.ch);
        ASSERT_EQ(t.size(), 6u);
        EXPECT_EQ(t[0].text, "ON");
        EXPECT_EQ(t[0].baseline, QPoint(80, 21));
        EXPECT_EQ(t[0].color, c.on ? white : grey);
        EXPECT_EQ(t[1].text, "OFF");
        EXPECT_EQ(t[1].baseline, QPoint(80, 44));
        EXPECT_EQ(t[1].color, c.on ? grey : white);
        EXPECT_EQ(t[2].color, c.limit ? white : grey);
        EXPECT_EQ(t[3].text, c.loadText);
        EXPECT_EQ(t[3].box, QRect(122, 26, 48, 20));
        const char* wave = c.wave == WAVE_DC ? "DC" : c.wave == WAVE_HARMONIC ? "Harmonic" : "Sine";
        EXPECT_EQ(t[4].text, wave);
        EXPECT_EQ(t[5].text, "");
    }
    HWinfo = saved;
}

// Modulation is shown as MOD, not by its kind, and both continuous and idle leave the field empty.
TEST(ChannelPanel, TheModeNamesTheWorkMode) {
    const HWinfoRecord saved = HWinfo;
    const std::pair<WORK_MODE, const char*> modes[] = {
        {WORK_CONTINUOUS, ""}, {WORK_SWEEP, "SWEEP"}, {WORK_BURST, "BURST"}, {WORK_AM, "MOD"}, {WORK_IDLE, ""}};
    for (const auto& [mode, text] : modes) {
        HWinfo.Ch[0].WorkMode = mode;
        EXPECT_EQ(ChannelPanelTexts(CH1)[5].text, text);
    }
    HWinfo = saved;
}

// Only a folder of pictures is needed here. Their widths differ on purpose (20, 24 and 40) so that
// a wrong step shows in the positions, and EXTCLKERROR.png is left out to stand for a missing
// picture.
class StatusBar : public testing::Test {
protected:
    void SetUp() override {
        for (const char* icon : {"PCom.png", "PCOFF.png", "NetOK.png", "USB.png", "Lock.png"})
            root.write(QString("/home/images/") + icon, Png(24, 24));
        root.write("/home/images/UDisk.png", Png(20, 20));
        root.write("/home/images/EXTCLK.png", Png(40, 24));
    }
    // Cuts each path down to its file name, in the order the icons were placed.
    static std::vector<std::string> Names(const StatusBarLayout& l) {
        std::vector<std::string> out;
        for (const StatusIcon& i : l.icons) out.push_back(QString(i.picture).section('/', -1).toStdString());
        return out;
    }
    TempRoot root;
};

// Placing starts at 670 and goes left by an icon's width plus 5. The 20-pixel disk ends up at 670
// - 25 = 645, and two 24-pixel icons after it at 645 - 29 - 29 = 587. A missing picture has width
// 0 but still takes the gap, giving 665.
TEST_F(StatusBar, IconsFromTheRightAndTheMessageLeftOfThem) {
    struct Case {
        const char* what;
        StatusBarState s;
        std::vector<std::string> icons;
        int lastX;  // left edge of the last icon
    };
    // A lock type of -1 draws no link and no lock, 0 the lock alone, 1 the USB link and 2 the LAN
    // link, whose picture changes with blink. The message is set in each case so that its box is
    // laid out too.
    auto state = [](bool disk, int lock, bool blink, bool carrier, bool keyLock, bool ext, bool valid) {
        StatusBarState s;
        s.usbDisk = disk;
        s.lockType = lock;
        s.blink = blink;
        s.lanCarrier = carrier;
        s.keyTimeLock = keyLock;
        s.extClockInput = ext;
        s.extClockValid = valid;
        s.message = true;
        return s;
    };
    const Case cases[] = {
        {"nothing", state(false, -1, false, false, false, false, false), {}, 670},
        {"a 20-pixel disk icon at 645", state(true, -1, false, false, false, false, false), {"UDisk.png"}, 645},
        {"disk and a blinking LAN link", state(true, 2, true, true, false, false, false),
         {"UDisk.png", "PCom.png", "Lock.png"}, 645 - 29 - 29},
        {"LAN link between blinks", state(false, 2, false, true, false, false, false), {"PCOFF.png", "Lock.png"}, 612},
        {"carrier and a USB link", state(false, 1, false, true, false, false, false),
         {"NetOK.png", "USB.png", "Lock.png"}, 583},
        {"calibration mode: the lock only", state(false, 0, false, false, false, false, false), {"Lock.png"}, 641},
        {"remote key lock", state(false, -1, false, false, true, false, false), {"Lock.png"}, 641},
        {"external clock", state(false, -1, false, false, false, true, true), {"EXTCLK.png"}, 625},
        {"external clock missing: no picture, no width", state(false, -1, false, false, false, true, false),
         {"EXTCLKERROR.png"}, 665},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StatusBarLayout l = LayoutStatusBar(c.s);
        EXPECT_EQ(Names(l), c.icons);
        const int x = l.icons.empty() ? 670 : l.icons.back().at.x();
        EXPECT_EQ(x, c.lastX);
        // The message runs from x = 10 up to the left edge of the last icon, so it gets narrower
        // with each icon.
        EXPECT_EQ(l.message, QRect(10, 0, c.lastX - 10, 28));
    }
    // The icon is centred in the 28-pixel bar: (28 - 20) / 2 = 4.
    EXPECT_EQ(LayoutStatusBar(state(true, -1, false, false, false, false, false)).icons[0].at, QPoint(645, 4));
}

class BootFrame : public testing::Test {
protected:
    // A 54-byte header, then rows of 800 * 3 = 2400 bytes, each filled with its own number. The
    // remainder by 251 keeps that number within a byte.
    QByteArray Bitmap(int rows) {
        QByteArray bmp(54, 'H');
        for (int r = 0; r < rows; ++r) bmp.append(QByteArray(2400, char(r % 251)));
        return bmp;
    }
    SimBoard board;
};

// Bitmaps store the bottom row first, so row 0 of the frame must be source row 479, whose bytes
// are 479 % 251 = 228. The header is dropped: 480 * 2400 = 1,152,000 bytes remain.
TEST_F(BootFrame, TheModelBitmapsRowsAreWrittenTopRowFirst) {
    board.root.write("/home/images/ZKR7300B_24.bmp", Bitmap(480));
    Clock::ScopedVirtual time;
    CSG ui(QSize(800, 480), UiFont::Make("DejaVu Sans", 14));
    const QByteArray frame = board.root.read("/home/images/Loading.bmp");
    ASSERT_EQ(frame.size(), 1'152'000);
    for (int row : {0, 1, 240, 479}) EXPECT_EQ(frame.at(row * 2400), char((479 - row) % 251)) << row;
    // The last byte of the first row shows that the full width was copied, not only its start.
    EXPECT_EQ(frame.at(2399), char(479 % 251));
}

// One window per test: the groups a window makes live as long as the program.
TEST_F(BootFrame, AShortBitmapWritesNothing) {
    // One row short of 480: the frame is not written at all, rather than in part.
    board.root.write("/home/images/ZKR7300B_24.bmp", Bitmap(479));
    Clock::ScopedVirtual time;
    CSG ui(QSize(800, 480), UiFont::Make("DejaVu Sans", 14));
    EXPECT_FALSE(board.root.exists("/home/images/Loading.bmp"));
}

TEST_F(BootFrame, AnExistingFrameIsKept) {
    board.root.write("/home/images/ZKR7300B_24.bmp", Bitmap(480));
    // Four bytes are no valid frame, yet they stay: that the file exists is enough to skip the
    // writing.
    board.root.write("/home/images/Loading.bmp", "kept");
    Clock::ScopedVirtual time;
    CSG ui(QSize(800, 480), UiFont::Make("DejaVu Sans", 14));
    EXPECT_EQ(board.root.read("/home/images/Loading.bmp"), "kept");
}

class NoPictures : public PanelTest {
protected:
    void SetUp() override {
        // The flag has to be set before the base SetUp, which prepares the fixture.
        withPictures_ = false;
        PanelTest::SetUp();
    }
};

TEST_F(NoPictures, MissingPicturesDrawEmptyAndNothingStops) {
    ui->MakeBackground(CH1, true);
    ui->SetTopMsg("message", 1000);
    Settle();
    ui->PrScreen();
    EXPECT_TRUE(board.root.exists(QString(kStore) + "CutScreen001.png"));
    // The disk icon has no picture here and so no width: the message ends at 670 - 5 = 665 and is
    // 655 wide, where a 20-pixel icon would leave 635.
    EXPECT_EQ(LayoutStatusBar([] {
                  StatusBarState s;
                  s.usbDisk = true;
                  s.message = true;
                  return s;
              }()).message,
              QRect(10, 0, 655, 28));
}

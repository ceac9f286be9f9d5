// What the screens look like, read from their pixels: the panel strips'
// values, the drive list's radios, the channel panel's frame around the
// preview's caption and diagram, and the system screens over the wave area.
#include "Param/screen/CImgLocation.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/screen/SoftKeyColumn.h"
#include "Param/screen/UiRes.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/WaveMemLayout.h"
#include "functions/counter/CCounter.h"
#include "functions/digital/CDigital.h"
#include "functions/mod/CModWave.h"
#include "functions/mod/ModOverlays.h"
#include "functions/PreviewCaption.h"
#include "shell/tests/StorageFixture.h"

#include <QImage>
#include <QPalette>
#include <functional>
#include <vector>

namespace {

const QString kImages = WAVEGEN_SOURCE_DIR "/data/home/images/";

QImage Shipped(const char* name) { return QImage(kImages + name).convertToFormat(QImage::Format_RGB32); }

// The brightest pixel of a box, as grey.
int Brightest(const QImage& image, const QRect& box) {
    int most = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) most = std::max(most, qGray(image.pixel(x, y)));
    return most;
}

// Text drawn with the white pen has light pixels, also in the thin weight;
// the faint border pen (alpha 20) leaves them dark grey.
constexpr int kTextGrey = 140;

QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

class ScreenPicturesTest : public StorageTest {
protected:
    void Restart(int digitalType) {
        Stop();
        StoreSettings([&](HWinfoRecord& r) { r.DigitalType = digitalType; });
        Start();
        delete ui->pKeyThread;
        ui->pKeyThread = nullptr;
        Settle();
    }
    // The row of the lowest pixel of column x where the window's background
    // is not the bare screen picture: the channel panel's bottom edge.
    int PanelBottom(int x) const {
        const QImage drawn = ui->palette().brush(QPalette::Window).texture().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage bare = Shipped("MainUI.png");
        for (int y = drawn.height() - 1; y >= 0; --y)
            if (drawn.pixel(x, y) != bare.pixel(x, y)) return y;
        return -1;
    }
};

TEST_F(ScreenPicturesTest, EveryDigitalStripValueIsDrawnWithTheTextPen) {
    for (int type : {0, 1, 2, 3}) {
        Restart(type);
        ui->OnKey(KEY_DIGITAL);
        Run(200);
        CDigital* panel = static_cast<CDigital*>(SysParam.pDigital);
        ASSERT_TRUE(CSysParam::IsTopMenu(panel));
        const QImage strip = Grab(panel);
        const QVector<CDigital::StripCell> cells = panel->StripCells();
        ASSERT_GE(cells.size(), 3);
        for (const CDigital::StripCell& c : cells)
            EXPECT_GT(Brightest(strip, c.cell.adjusted(2, 2, -2, -2)), kTextGrey)
                << "type " << type << " position " << c.pos << (panel->Sel() == c.pos ? " (selected)" : "");
    }
}

TEST_F(ScreenPicturesTest, EveryCounterStripValueIsDrawnWithTheTextPen) {
    ui->OnKey(KEY_COUNTER);
    Run(200);
    CCounter* panel = static_cast<CCounter*>(SysParam.pCounter);
    ASSERT_TRUE(CSysParam::IsTopMenu(panel));
    for (int selected = 0; selected < 2; ++selected) {
        if (selected) ui->OnKey(KEY_F2);  // another cell selected
        Run(200);
        const QImage strip = Grab(panel);
        const QVector<QRect> cells = panel->StripCells();
        ASSERT_EQ(cells.size(), 4);
        for (int i = 0; i < cells.size(); ++i)
            EXPECT_GT(Brightest(strip, cells[i].adjusted(2, 2, -2, -2)), kTextGrey)
                << "cell " << i << " with " << panel->Sel() << " selected";
    }
}

// The unselected radio is drawn over the selected one: only one dot shows.
TEST_F(ScreenPicturesTest, OnlyTheSelectedDriveShowsTheFilledRadio) {
    Disk("sda");
    Disk("sdb");
    Open();
    ASSERT_TRUE(Storage()->IsTopView());
    const QImage dotPicture = Shipped("RadioSel.png");
    const QRgb dot = dotPicture.pixel(dotPicture.width() / 2, dotPicture.height() / 2);
    // Radios in the radios' column (the rows start 10 pixels in; the drive
    // icons follow) with pixels of the dot's colour: one per filled radio.
    const int left = 10, right = left + dotPicture.width();
    auto filledRadios = [&](const QImage& image) {
        int radios = 0, lastHit = -1000;
        for (int y = 0; y < image.height(); ++y) {
            bool hit = false;
            for (int x = left; x < right && !hit; ++x) hit = image.pixel(x, y) == dot;
            if (!hit) continue;
            radios += y - lastHit > dotPicture.height();
            lastHit = y;
        }
        return radios;
    };
    for (int selected = 0; selected < 3; ++selected) {
        EXPECT_EQ(filledRadios(Grab(Storage())), 1) << "drive " << Storage()->DriveIndex() << " of 3 selected";
        Key(KEY_KNOB_DOWN);
    }
}

// The Arb caption and the QAM diagram lie inside the channel panel, in the
// stretched layout and in the narrow one (counter and digital panels open).
TEST_F(ScreenPicturesTest, TheChannelPanelFramesThePreviewCaptionAndTheQamDiagram) {
    const int middle = UiRes[0].img[UI_TAB].x0 + 165;
    for (bool narrow : {false, true}) {
        if (narrow) {
            ui->OnKey(KEY_COUNTER);
            ui->OnKey(KEY_DIGITAL);
            Run(200);
        }
        ASSERT_EQ(CSysParam::IsOpenCntDgt(), narrow);
        const int bottom = PanelBottom(middle);
        EXPECT_GT(bottom, CModWave::CaptionBox(CH1).bottom()) << (narrow ? "narrow" : "stretched");
        EXPECT_GT(bottom, ModOverlays::Qam(0, CH1, narrow).box.bottom()) << (narrow ? "narrow" : "stretched");
    }
}

// The storage and utility screens stand one pixel right of the wave area's
// corner: the column left of them shows no part of the CH1 panel.
TEST_F(ScreenPicturesTest, SystemScreensLeaveNoStripOfTheChannelPanel) {
    const QImage bare = Shipped("MainUI.png");
    const CImgLocation& tab = UiRes[0].img[UI_TAB];
    const int height = Shipped("Ch1Activate.png").height() + 32;
    for (KBD_KEY key : {KEY_STORAGE, KEY_UTILITY}) {
        ui->OnKey(key);
        Run(200);
        const QImage shot = ui->ScreenImage().convertToFormat(QImage::Format_RGB32);
        int strip = 0;
        for (int y = tab.y0; y < tab.y0 + height; ++y) strip += shot.pixel(tab.x0, y) != bare.pixel(tab.x0, y);
        EXPECT_EQ(strip, 0) << "key " << key;
        ui->OnKey(KEY_SINE);
        Run(200);
    }
}

// Opening both side panels narrows the layout: the channel not on top shows
// previews built for the narrow height too, not the previous layout's.
TEST_F(ScreenPicturesTest, TheChannelNotOnTopTakesTheNarrowPreviewHeight) {
    ui->OnKey(KEY_SINE);  // CH1 on top
    Run(200);
    auto highest = [](CH_Num ch) {
        const short* mem = CWaveGreate::GetWaveMem(ch);
        short most = 0;
        for (int i = 0; i < 256; ++i) most = std::max(most, mem[WM_BASE_PREVIEW + i]);
        return most;
    };
    EXPECT_GT(highest(CH2), 90) << "the normal layout's height";
    ui->OnKey(KEY_COUNTER);
    ui->OnKey(KEY_DIGITAL);
    ui->OnKey(KEY_CH1);
    Run(200);
    ASSERT_TRUE(CSysParam::IsOpenCntDgt());
    for (CH_Num ch : {CH1, CH2}) EXPECT_LE(highest(ch), 90) << "CH" << ch + 1;
}

// The point-count caption under the preview keeps its glyphs off the channel
// panel's frame, whose top row is the caption box's last: the row above it
// shows the bare background in every language, in the stretched layout and
// in the narrow one, for the Arb group and for an arbitrary modulating wave.
TEST_F(ScreenPicturesTest, ThePointCaptionLeavesTheRowAboveTheFrameClear) {
    const char* const languages[] = {"English", "ChineseSimplified", "ChineseTraditional", "Korean"};
    const struct {
        const char* name;
        std::function<void(HWinfoRecord&)> wave;
    } groups[] = {
        {"Arb", [](HWinfoRecord& r) { r.Ch[0].BaseWave = WAVE_ARB; }},
        {"AM with an arbitrary wave",
         [](HWinfoRecord& r) {
             r.Ch[0].WorkMode = WORK_AM;
             r.Ch[0].ModType = MOD_AM;
             r.Ch[0].ModWave = 5;  // the entry Arb
         }},
    };
    // A message box on the way (a wave file that is not there) runs its own
    // loop: its time passes.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (CMessageBox::Instance == 1) time.clock().Advance(5000 * 1000);
    });
    boxes.start(0);
    for (int lang = 0; lang < 4; ++lang)
        for (const auto& g : groups)
            for (bool narrow : {false, true}) {
                Stop();
                StoreSettings([&](HWinfoRecord& r) {
                    r.Language = lang;
                    r.ChOnBits |= narrow ? 0xD : 0x1;
                    g.wave(r);
                });
                Start();
                delete ui->pKeyThread;
                ui->pKeyThread = nullptr;
                Run(300);
                ASSERT_TRUE(CSysParam::GetTopMenu() && CSysParam::GetTopMenu()->CH() == CH1) << lang;
                ASSERT_EQ(CSysParam::IsOpenCntDgt(), narrow);
                const QImage shot = ui->ScreenImage().convertToFormat(QImage::Format_RGB32);
                const QImage bare =
                    ui->palette().brush(QPalette::Window).texture().toImage().convertToFormat(QImage::Format_RGB32);
                const QRect box = PreviewCaption::Box(CH1);
                const int clear = box.bottom() - 1;
                int caption = 0, onClearRow = 0;
                for (int x = box.left(); x <= box.right(); ++x) {
                    for (int y = box.top(); y < clear; ++y) caption += shot.pixel(x, y) != bare.pixel(x, y);
                    onClearRow += shot.pixel(x, clear) != bare.pixel(x, clear);
                }
                const std::string what = std::string(languages[lang]) + ", " + g.name + (narrow ? ", narrow" : "");
                EXPECT_GT(caption, 20) << what << ": the caption is drawn";
                EXPECT_EQ(onClearRow, 0) << what << ": row " << clear;
            }
}

// A small counter or digital panel is hidden under the storage and utility
// screens: no pixel of its frame colour shows beside them (the soft-key
// column, which takes the system pages' colour, aside).
TEST_F(ScreenPicturesTest, SystemScreensHideTheSmallPanels) {
    auto frameColour = [](const char* picture) {
        const QImage small = Shipped(picture);
        return small.pixel(2, small.height() / 2);
    };
    const QRgb counterFrame = frameColour("CounterNor.png"), digitalFrame = frameColour("DigitNor.png");
    // A utility page of CH1 takes CH1 as the top channel; the panels stay hidden.
    const struct {
        const char* name;
        std::vector<KBD_KEY> keys;
        bool storage;
        CH_Num top;
    } cases[] = {
        {"Digital, Storage", {KEY_DIGITAL, KEY_STORAGE}, true, CH_SYSTEM},
        {"Digital, Counter, Utility", {KEY_DIGITAL, KEY_COUNTER, KEY_UTILITY}, false, CH_SYSTEM},
        {"Counter, Storage", {KEY_COUNTER, KEY_STORAGE}, true, CH_SYSTEM},
        {"Digital, Counter, Utility, CH1 Config", {KEY_DIGITAL, KEY_COUNTER, KEY_UTILITY, KEY_F1}, false, CH1},
    };
    for (const auto& c : cases) {
        Restart(0);
        for (KBD_KEY key : c.keys) {
            ui->OnKey(key);
            Run(200);
        }
        QWidget* screen = c.storage ? static_cast<QWidget*>(Storage()) : dynamic_cast<QWidget*>(SysParam.pUtility);
        ASSERT_TRUE(screen && screen->isVisible()) << c.name;
        EXPECT_EQ(MenuRegistry::TopCh(), c.top) << c.name;
        EXPECT_LE(HWinfo.TopCh, CH_DIGITAL) << c.name << ": the record holds 0-3";
        EXPECT_FALSE(static_cast<QWidget*>(static_cast<CCounter*>(SysParam.pCounter))->isVisible()) << c.name;
        EXPECT_FALSE(static_cast<QWidget*>(static_cast<CDigital*>(SysParam.pDigital))->isVisible()) << c.name;
        const QImage shot = ui->ScreenImage().convertToFormat(QImage::Format_RGB32);
        int frame = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < SoftKeyColumn::X; ++x)
                if (!screen->geometry().contains(x, y))
                    frame += shot.pixel(x, y) == counterFrame || shot.pixel(x, y) == digitalFrame;
        EXPECT_EQ(frame, 0) << c.name;
        // Back on a channel, the panels that are on show again.
        ui->OnKey(KEY_SINE);
        Run(200);
        EXPECT_EQ(static_cast<QWidget*>(static_cast<CCounter*>(SysParam.pCounter))->isVisible(),
                  CSysParam::ChState(CH_COUNTER)) << c.name;
        EXPECT_EQ(static_cast<QWidget*>(static_cast<CDigital*>(SysParam.pDigital))->isVisible(),
                  CSysParam::ChState(CH_DIGITAL)) << c.name;
    }
}

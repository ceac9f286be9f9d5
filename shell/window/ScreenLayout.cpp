/*
 * Computes what the main window draws from the channel records and a StatusBarState, without
 * painting. The channel texts go into the panel pictures, and the status bar layout is rebuilt on
 * each paint. Colours pass through RGB::rgb to get the program's own colour order.
 */
#include "shell/window/ScreenLayout.h"

#include "Param/screen/BoardPicture.h"
#include "Param/screen/RGB.h"
#include "core/state/CSysParam.h"
#include "core/record/ChannelState.h"
#include "core/record/HWinfo.h"

namespace {

// The panel's base-wave names by BASE_WAVE_TYPE; anything else is a sine.
const char* WaveName(int wave) {
    switch (wave) {
    case WAVE_SQUARE: return "Square";
    case WAVE_RAMP: return "Ramp";
    case WAVE_PULSE: return "Pulse";
    case WAVE_NOISE: return "Noise";
    case WAVE_ARB: return "Arb";
    case WAVE_HARMONIC: return "Harmonic";
    case WAVE_DC: return "DC";
    default: return "Sine";
    }
}

// The order decides: a channel that reports both modulation and sweep shows MOD.
const char* ModeName(CH_Num ch) {
    if (CSysParam::IsMod(ch)) return "MOD";
    if (CSysParam::IsSweep(ch)) return "SWEEP";
    if (CSysParam::IsBurst(ch)) return "BURST";
    return "";
}

}  // namespace

// ON and OFF are both listed at all times; the output state only decides which is white and which
// grey. A ch other than CH2 reads the first channel's record.
std::vector<PanelText> ChannelPanelTexts(CH_Num ch) {
    const QColor white = RGB::rgb(QColor(Qt::white));
    const QColor grey = RGB::rgb(QColor(50, 50, 50, 255));
    const HWinfoParam& r = HWinfo.Ch[ch == CH2 ? 1 : 0];
    const bool on = CSysParam::ChState(ch);
    const QString load = r.Load >= LOAD_HIGH_Z ? QString("HighZ") : QString::number(r.Load) + QChar(0x03A9);
    return {
        {"ON", QPoint(80, 21), QRect(), on ? white : grey},
        {"OFF", QPoint(80, 44), QRect(), on ? grey : white},
        {"Limit", QPoint(), QRect(122, 6, 48, 20), r.AmpLimitOn ? white : grey},
        {load, QPoint(), QRect(122, 26, 48, 20), white},
        {WaveName(*CSysParam::BaseWave(ch)), QPoint(), QRect(170, 10, 80, 32), white},
        {ModeName(ch), QPoint(), QRect(250, 10, 50, 32), white},
    };
}

StatusBarLayout LayoutStatusBar(const StatusBarState& s) {
    std::vector<const char*> shown;
    if (s.usbDisk) shown.push_back("/home/images/UDisk.png");
    // Lock type 2 takes the place of the network and USB icons and alternates between two pictures
    // with blink.
    if (s.lockType == 2) {
        shown.push_back(s.blink ? "/home/images/PCom.png" : "/home/images/PCOFF.png");
    } else {
        if (s.lanCarrier) shown.push_back("/home/images/NetOK.png");
        if (s.lockType == 1) shown.push_back("/home/images/USB.png");
    }
    if (s.lockType != -1 || s.keyTimeLock) shown.push_back("/home/images/Lock.png");
    if (s.extClockInput) shown.push_back(s.extClockValid ? "/home/images/EXTCLK.png" : "/home/images/EXTCLKERROR.png");

    StatusBarLayout layout;
    int x = kStatusIconsRight;
    // The first picture pushed ends up rightmost. One of 24 x 24 goes to x = 670 - 24 - 5 = 641, y
    // = 2, and a second to x = 612, which leaves the message 602 pixels from x = 10.
    for (const char* picture : shown) {
        const QSize size = BoardPicture(picture).size();
        x -= size.width() + kStatusIconGap;
        layout.icons.push_back({picture, QPoint(x, (kStatusBarHeight - size.height()) / 2)});
    }
    if (s.message) layout.message = QRect(10, 0, x - 10, kStatusBarHeight);
    return layout;
}

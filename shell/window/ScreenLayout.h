#pragma once
#include "core/record/CH_Num.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

// What the main window draws, computed as data so that it can be checked
// without a window; the window paints from it.

// One text on a channel panel: at a baseline point, or centred in a box.
struct PanelText {
    QString text;
    QPoint baseline;  // used when box is empty
    QRect box;
    QColor color;
};

// The state texts of one analog channel's panel (output, limit, load, wave
// and mode), in the panel's own coordinates.
std::vector<PanelText> ChannelPanelTexts(CH_Num ch);

// What the status bar shows.
struct StatusBarState {
    bool usbDisk = false;
    int lockType = -1;  // the panel-lock type
    bool blink = false;
    bool lanCarrier = false;
    bool keyTimeLock = false;
    bool extClockInput = false;
    bool extClockValid = false;
    bool message = false;
};

struct StatusIcon {
    const char* picture;
    QPoint at;
};

struct StatusBarLayout {
    std::vector<StatusIcon> icons;  // right to left
    QRect message;                  // empty when there is none
};

constexpr int kStatusBarHeight = 28;
constexpr int kStatusIconsRight = 670;
constexpr int kStatusIconGap = 5;

// Icons placed from x 670 leftwards, each as wide as its picture (none when
// it is missing), and the message in what is left of the bar.
StatusBarLayout LayoutStatusBar(const StatusBarState& state);

#pragma once
#include <QObject>

// The program draws red and blue swapped, for the board's panel, which swaps
// them back. On a PC display (the xcb and vnc platforms) no panel does: every
// top-level window the user watches gets an effect that swaps them there.
// The drawing itself, and so every grab of it, stays as on the panel.
class PanelColours : public QObject {
public:
    // Installs the watch on the application's windows (once) when the
    // platform is a PC display; does nothing on linuxfb and offscreen.
    static void Install();
    static bool OnPcDisplay();

    // While one is alive, the windows grab as the program draws them.
    class AsDrawn {
    public:
        AsDrawn();
        ~AsDrawn();
        AsDrawn(const AsDrawn&) = delete;
        AsDrawn& operator=(const AsDrawn&) = delete;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

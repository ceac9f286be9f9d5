#pragma once
#include "Param/menu/KBD_KEY.h"
#include "Param/menu/RunInfo.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>

// What the menu framework and the core need of the main window: the key and
// menu filters through which a modal dialog takes over the keys and the
// soft-key column, the status-line message, the USB-disk mount path, and the
// menu framework's share of the key road and of the paint. The main window
// derives from it, so nothing below the shell includes the shell.
class CHostWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // While set, every key from 0 to 93 but the screenshot codes goes here
    // first as (top channel, key); any result but -1 ends the key's road.
    std::function<RUN_INFO(int, KBD_KEY)> KeyFilter;
    // While set, it paints the soft-key cells as (window, -1, white).
    std::function<void(QWidget*, int, QColor)> MenuFilter;

    // Shows the text in the status line for ms milliseconds and repaints.
    virtual void SetTopMsg(QString text, int ms) = 0;
    // Brings the whole picture in step with the menus now on top: a box
    // that runs its own loop over the window shows them until it closes.
    virtual void ShowCurrentMenus() {}

    // The key filter's share of the key road: RUN_NOT_HANDLED when the key
    // goes on (no filter, a screenshot code, 94 and above).
    RUN_INFO FilterKey(int ch, KBD_KEY key);
    // The soft-key column: the active menu's cells, or its title and page box
    // and the menu filter while one is set. Takes the menu lock.
    void PaintSoftKeys(QWidget* widget);

    // Mount path of the current USB disk, empty while none is present.
    static QString USBdev;

    // The front-panel key lock: while set the key interrupt drops every key.
    // One flag, not a count. Lock-free, so the interrupt may read it.
    static void SetKeyBoardLock(bool locked) { lockKeyBoard.store(locked); }
    static bool KeyBoardLock() { return lockKeyBoard.load(); }

public slots:
    void ClearKeyFilter();
    void ClearMenuFilter();

private:
    static std::atomic<bool> lockKeyBoard;
    static_assert(std::atomic<bool>::is_always_lock_free);
};

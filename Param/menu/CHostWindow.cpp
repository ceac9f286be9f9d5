/*
 * Hands keys and the painting of the soft-key column to the installed filters, and falls back on
 * the ordinary menus when none is set.
 */
#include "Param/menu/CHostWindow.h"

#include "Param/menu/CMenuLock.h"
#include "Param/menu/MenuRegistry.h"

QString CHostWindow::USBdev;
std::atomic<bool> CHostWindow::lockKeyBoard{false};

RUN_INFO CHostWindow::FilterKey(int ch, KBD_KEY key) {
    if (!KeyFilter || key < 0 || key > KEY_REMOTE_CHANGED || key == KEY_STORAGE_HELD || key == KEY_SCREENSHOT) return RUN_NOT_HANDLED;
    return KeyFilter(ch, key);
}

void CHostWindow::PaintSoftKeys(QWidget* widget) {
    CMenuLock lock("CHostWindow::PaintSoftKeys");
    // A refused lock means this thread already holds it; the column stays unpainted for this call.
    if (!lock.Locked()) return;
    if (MenuFilter) {
        MenuRegistry::ShowTitlePage(widget);
        MenuFilter(widget, -1, Qt::white);
    } else {
        MenuRegistry::ShowMenu(widget);
    }
}

void CHostWindow::ClearKeyFilter() { KeyFilter = nullptr; }
void CHostWindow::ClearMenuFilter() { MenuFilter = nullptr; }

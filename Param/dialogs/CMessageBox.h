#pragma once
#include "Param/texts/CLan.h"
#include "Param/menu/KBD_KEY.h"
#include "Param/menu/RunInfo.h"
#include "platform/seams/ClockTimer.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <functional>

class CHostWindow;
class QLabel;

// The panel's one message and confirmation box. The constructor shows the
// box and runs it modally; when it returns the box has closed and IsOk()
// holds the answer. At most one box is shown at a time: one asked for while
// another is shown is dropped without a trace.
class CMessageBox : public QDialog {
    Q_OBJECT
public:
    // After title and message: wait for a key, close after ms, the labels of
    // soft keys F1 and F2 ("" for none; used only when waiting and F1 is set).
    CMessageBox(char const* title, char const* message, bool wait, int ms, char const* f1, char const* f2);
    CMessageBox(QString title, QString message, bool wait, int ms, char const* f1, char const* f2);
    CMessageBox(LAN_INDEX title, LAN_INDEX message, bool wait, int ms, char const* f1, char const* f2);
    ~CMessageBox() override;

    // True only when the box was closed with F1.
    bool IsOk();

    static void SetParent(CHostWindow* parent);
    static void SetTopMsg(QString text, int ms);

    // Key filter while the box waits: F1 and F2 close it, every key is taken.
    RUN_INFO Operation(int channel, KBD_KEY key);
    // Menu filter while the box has buttons: their labels in cells 0 and 1.
    void ShowMenu(QWidget* widget, int n, QColor color);
    void ShowName(QWidget* widget, int n, QColor color, int cell, QString text);
    void SetButtons(char const* f1, char const* f2);
    void InitPanel(QString& title, QString& message, bool wait, int ms, char const* f1, char const* f2);

    static CHostWindow* Parent;
    static int Instance;  // 1 while a box is shown

private:
    void Open(QString title, QString message, bool wait, int ms, char const* f1, char const* f2);

    QString m_button[2];
    bool m_filtersInstalled = false;
    std::function<RUN_INFO(int, KBD_KEY)> m_keyBefore;
    std::function<void(QWidget*, int, QColor)> m_menuBefore;
    bool m_ok = false;
    QLabel* m_title;
    QLabel* m_message;
    ClockTimer m_timer;
    bool m_shown = false;  // this box passed the one-box check
};

#include "Param/dialogs/CProgressBar.h"

#include "Param/dialogs/DialogPlace.h"
#include "Param/menu/CHostWindow.h"
#include "Param/menu/CHostWindow.h"
#include "platform/seams/Clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>

CHostWindow* CProgressBar::Parent = nullptr;
int CProgressBar::alive = 0;

namespace {
constexpr int BarWidth = 300;
constexpr int BarHeight = 80;
}  // namespace

CProgressBar::CProgressBar(QString text)
    : QProgressDialog(Parent, Qt::WindowFlags()), m_label(new QLabel) {
    // The key lock is one flag; a pop-up inside another's job must not
    // unlock the keys before the outer job ends, so only the first one sets
    // it and only the last one clears it.
    if (alive++ == 0) CHostWindow::SetKeyBoardLock(true);
    setStyleSheet(
        "QProgressDialog{background:rgb(10,10,10);border:2px solid rgb(100,0,100);border-radius:5px;"
        "selection-color:pink};");
    // A frameless child of the main window like the other dialogs, placed in
    // its coordinates (the main window covers the whole screen).
    setWindowFlags(Qt::FramelessWindowHint);
    setFocusPolicy(Qt::NoFocus);
    setLabel(m_label);
    if (parentWidget()) m_label->setFont(parentWidget()->font());
    m_label->setStyleSheet("font-size:18px;color:rgb(255,255,255);background:rgb(0,0,0,0);");
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_label->setText(text);
    setRange(0, 100);
    setModal(false);
    setCancelButtonText(QString());
    // A progress dialog shows itself after its minimum duration once a value
    // is set; this one is shown only by its job.
    setMinimumDuration(INT_MAX);
    resize(BarWidth, BarHeight);
    move(DialogPlace::TopLeft(QSize(BarWidth, BarHeight)));
    m_startMs = Clock::NowMs();
    hide();
}

CProgressBar::~CProgressBar() {
    qDebug().noquote() << "Progress :" << Clock::NowMs() - m_startMs << "milliseconds";
    if (--alive == 0) CHostWindow::SetKeyBoardLock(false);
}

void CProgressBar::SetParent(CHostWindow* parent) { Parent = parent; }

void CProgressBar::setValue(int value) {
    if (isHidden() || !Parent) return;
    QProgressDialog::setValue(value);
    QCoreApplication::processEvents();
}

#pragma once
#include "Param/CHostWindow.h"

#include <QFont>
#include <QSize>
#include <QString>

// The main window.
class CSG : public CHostWindow {
    Q_OBJECT
public:
    CSG(QSize size, const QFont& font, QWidget* parent = nullptr);
    ~CSG() override;

    // Shows the text in the status line until the program clock passes now
    // plus ms, and repaints.
    void SetTopMsg(QString text, int ms) override;
    QString TopMsg() const { return m_topMsg; }
    qint64 TopMsgDeadline() const { return m_topMsgDeadline; }

    static CSG* ThisSG;

private:
    QString m_topMsg;
    qint64 m_topMsgDeadline = 0;  // program clock, ms
};

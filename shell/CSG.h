#pragma once
#include "Param/KBD_KEY.h"
#include "Param/RunInfo.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

// The main window. So far only what the menu framework needs of it: the key
// filter and the menu filter through which a modal dialog takes over the keys
// and the soft-key column.
class CSG : public QWidget {
    Q_OBJECT
public:
    CSG(QSize size, const QFont& font, QWidget* parent = nullptr);
    ~CSG() override;

    // While set, every key from 0 to 93 but the screenshot codes goes here
    // first as (top channel, key); any result but -1 ends the key's road.
    std::function<RUN_INFO(int, KBD_KEY)> KeyFilter;
    // While set, it paints the soft-key cells as (window, -1, white).
    std::function<void(QWidget*, int, QColor)> MenuFilter;

    // Shows the text in the status line until the program clock passes now
    // plus ms, and repaints.
    void SetTopMsg(QString text, int ms);
    QString TopMsg() const { return m_topMsg; }
    qint64 TopMsgDeadline() const { return m_topMsgDeadline; }

    static CSG* ThisSG;

public slots:
    void ClearKeyFilter();
    void ClearMenuFilter();

private:
    QString m_topMsg;
    qint64 m_topMsgDeadline = 0;  // program clock, ms
};

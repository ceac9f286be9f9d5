#pragma once
#include "Param/menu/CGroupParam.h"

#include <QFont>
#include <QRect>
#include <QStringList>

class QPainter;
#include <QVector>
#include <QWidget>

class CChCongfig;
class CIOSeting;
class CLanConfig;
class CParamStr;
class CSys;
class CUserSetDir;

// The root of the set-up menus: both channels' output pages, System, IO
// Setting, the user-key bindings, the LAN set-up and the channel-copy
// direction. Its screen lists the current values in three columns (the LAN
// page replaces two of them while that menu is open), the instrument's IP
// address and the information block with the model, serial number and
// versions.
class CUtility : public CGroupParam, public QWidget {
public:
    // Reads the system information first.
    CUtility(QWidget* parent, CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CUtility() override;

    // Shows the screen and nothing more: the entries call it from their own
    // init, so it must not init them in turn.
    void init() override;
    void release() override;
    RUN_INFO Execute() override;
    // Every key also shows the PC link's date answer, once there is one.
    RUN_INFO Onkey(KBD_KEY key, int count) override;

    // Appends the menu's children but blank and Return items.
    void AppendRow(QVector<CParam*>& column, CParam& menu);
    void DisplayRow(QVector<CParam*>& column, int n);
    // The build date as month number and day: "Sep 12 2023" gives "0912".
    static QString GetDateNum();
    static QString DateNum(const QString& compilerDate);
    // The five lines of the information block.
    QStringList InfoLines();
    // Where the LAN page stands in the screen, and the rectangle of each
    // line of the information block below it.
    static QRect LanPage();
    static QRect InfoLine(int line);
    // Draws a line of the block centred in its rectangle, in the screen's
    // font condensed as far as the line needs to keep its gap to the frame.
    static void DrawInfoLine(QPainter& p, const QFont& screen, int line, const QString& text);

    // What an entry's init does to keep this screen under it: the utility
    // menu's init and a repaint of its screen.
    static void KeepScreen(CParam* utility);

    const QVector<CParam*>& Column(int n) const { return m_columns[n]; }
    CParam* IpRow() const;
    CLanConfig* LanMenu() const { return m_lan; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DisplayLanPage();
    void DisplayInfo();

    CChCongfig* m_ch1;
    CChCongfig* m_ch2;
    CSys* m_sys;
    CIOSeting* m_io;
    CUserSetDir* m_userSet;
    CLanConfig* m_lan;
    CParamStr* m_copy;
    CParamStr* m_ipRow;
    QVector<CParam*> m_columns[3];
    char m_ip[32];
};

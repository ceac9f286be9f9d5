#pragma once
#include "Param/items/CParamLabel.h"

#include <QByteArray>
#include <QWidget>

class QLabel;

// The help pop-up over the wave area: the name and help text of the focused
// item, or of a menu or key action. It keeps the first text shown after its
// lock was released and ignores later ones until the next release, so the
// text follows the operator's key and not every update that key causes.
class CHelp : public CParamLabel, public QWidget {
public:
    CHelp(QWidget* parent, CH_Num ch, const _MenuTEXT* text);

    // Shows the pop-up with the focused item.
    void init() override;
    void release() override;

    void UpdateDisp(QByteArray name, QByteArray help);
    // The focused item's name and help; nothing without a focused item.
    void UpdateDisp();
    bool isHide() const { return isHidden(); }
    void Hide() { hide(); }
    void Show() { show(); }
    static void UnLock() { lock = false; }

    // The text of the body (tests).
    QString Text() const;

    static bool lock;

private:
    QLabel* m_label;
};

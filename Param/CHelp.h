#pragma once
#include <QByteArray>

// The help panel as the state model drives it: the name and help text of a
// key action or of the active item. It keeps the first text shown after its
// lock was released and ignores later ones until the next release.
class CHelp {
public:
    virtual ~CHelp() = default;
    virtual bool isHide() { return m_hidden; }
    virtual void Show() { m_hidden = false; }
    virtual void Hide() { m_hidden = true; }
    // Shows the panel with the active item's name and help.
    virtual void init() { Show(); }
    virtual void release() { Hide(); }
    virtual void UpdateDisp(QByteArray name, QByteArray help);
    static void UnLock() { locked = false; }

    QByteArray Text() const { return m_text; }

protected:
    static bool locked;
    bool m_hidden = true;
    QByteArray m_text;
};

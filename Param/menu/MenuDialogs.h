#pragma once
#include "Param/texts/CLan.h"

#include <QByteArray>
#include <QString>
#include <memory>

class CHelp;
class CMyLineEdit;
class MenuProgress;
class MyLineEdit;

// What the core shows through the menu framework's dialogs and value fields:
// the help pop-up, message and confirmation boxes, the progress of a long
// load and the shared value fields. The dialogs implement it (PanelDialogs)
// and MenuRegistry::Dialogs() hands it out, so the core includes no dialog
// and no field.
class MenuDialogs {
public:
    virtual ~MenuDialogs() = default;

    // The help pop-up (CSysParam::pHelp): its isHide, Show, Hide, init,
    // release and UpdateDisp, and CHelp::UnLock.
    virtual bool HelpHidden(CHelp& help) = 0;
    virtual void ShowHelp(CHelp& help) = 0;
    virtual void HideHelp(CHelp& help) = 0;
    virtual void InitHelp(CHelp& help) = 0;
    virtual void ReleaseHelp(CHelp& help) = 0;
    virtual void UpdateHelp(CHelp& help, QByteArray name, QByteArray text) = 0;
    virtual void UnLockHelp() = 0;

    // A modal message or confirmation box with CMessageBox's arguments;
    // true only when it closed with F1.
    virtual bool MessageBox(LAN_INDEX title, LAN_INDEX message, bool wait, int ms, const char* f1,
                            const char* f2) = 0;

    // The progress pop-up of a long job (CProgressBar), hidden until shown;
    // the keys stay locked while it lives.
    virtual std::unique_ptr<MenuProgress> Progress(QString text) = 0;

    // The shared value fields (pLEParam).
    virtual CMyLineEdit* LineEdit() = 0;
    // Fills a value field with the label and the file name, shortened in the
    // middle to the field's width.
    virtual void ShowFileName(MyLineEdit& field, QString label, QString fileName) = 0;
};

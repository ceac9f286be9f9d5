#pragma once
#include "Param/menu/MenuDialogs.h"

// The dialogs and value fields of the panel behind MenuDialogs: CHelp,
// CMessageBox, CProgressBar and pLEParam, called as they stand.
class PanelDialogs : public MenuDialogs {
public:
    static PanelDialogs& Instance();

    bool HelpHidden(CHelp& help) override;
    void ShowHelp(CHelp& help) override;
    void HideHelp(CHelp& help) override;
    void InitHelp(CHelp& help) override;
    void ReleaseHelp(CHelp& help) override;
    void UpdateHelp(CHelp& help, QByteArray name, QByteArray text) override;
    void UnLockHelp() override;

    bool MessageBox(LAN_INDEX title, LAN_INDEX message, bool wait, int ms, const char* f1,
                    const char* f2) override;

    std::unique_ptr<MenuProgress> Progress(QString text) override;

    CMyLineEdit* LineEdit() override;
    void ShowFileName(MyLineEdit& field, QString label, QString fileName) override;
};

/*
 * Carries out the dialog requests that reach it through the MenuDialogs interface by passing them
 * to the concrete help, message box, progress bar and value fields. One shared object, made on
 * first use, serves every caller and holds no state of its own.
 */
#include "Param/dialogs/PanelDialogs.h"

#include "Param/dialogs/CHelp.h"
#include "Param/dialogs/CMessageBox.h"
#include "Param/dialogs/CProgressBar.h"
#include "Param/fields/CMyLineEdit.h"
#include "Param/fields/MyLineEdit.h"
#include "Param/items/CParam.h"
#include "Param/menu/MenuProgress.h"

namespace {

constexpr int kFileNameMargin = 10;  // pixels kept free at the field's right end

// Holds the progress bar by value, so the front-panel keys stay locked until the owner of the
// returned object destroys it.
class PanelProgress : public MenuProgress {
public:
    explicit PanelProgress(QString text) : m_bar(std::move(text)) {}
    void Show() override { m_bar.show(); }
    bool IsVisible() const override { return m_bar.isVisible(); }
    // Has no effect before Show, because the bar ignores values while it is hidden.
    void SetValue(int value) override { m_bar.setValue(value); }

private:
    CProgressBar m_bar;
};

}  // namespace

PanelDialogs& PanelDialogs::Instance() {
    static PanelDialogs dialogs;
    return dialogs;
}

bool PanelDialogs::HelpHidden(CHelp& help) { return help.isHide(); }
void PanelDialogs::ShowHelp(CHelp& help) { help.Show(); }
void PanelDialogs::HideHelp(CHelp& help) { help.Hide(); }
void PanelDialogs::InitHelp(CHelp& help) { help.init(); }
void PanelDialogs::ReleaseHelp(CHelp& help) { help.release(); }
void PanelDialogs::UpdateHelp(CHelp& help, QByteArray name, QByteArray text) { help.UpdateDisp(name, text); }
void PanelDialogs::UnLockHelp() { CHelp::UnLock(); }

bool PanelDialogs::MessageBox(LAN_INDEX title, LAN_INDEX message, bool wait, int ms, const char* f1,
                              const char* f2) {
    // The constructor returns only after the box has closed or was dropped; a dropped box answers
    // false.
    CMessageBox box(title, message, wait, ms, f1, f2);
    return box.IsOk();
}

std::unique_ptr<MenuProgress> PanelDialogs::Progress(QString text) {
    return std::make_unique<PanelProgress>(std::move(text));
}

CMyLineEdit* PanelDialogs::LineEdit() { return pLEParam; }

void PanelDialogs::ShowFileName(MyLineEdit& field, QString label, QString fileName) {
    field.setname(label);
    // A field 200 pixels wide leaves 190 for the name.
    const int width = field.width() - kFileNameMargin;
    field.setText(CParam::DelStrMid(fileName, field.font(), width), 0, 0);
}

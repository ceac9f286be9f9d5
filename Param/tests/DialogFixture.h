#pragma once
// A panel for dialog tests: a fresh instrument root with the shipped
// pictures, English texts, an 800x480 main window that paints the soft-key
// column as the real one does (menu filter or active menu), and key scripts
// that press keys through the main window's dispatch while a modal run goes.
#include "Param/screen/UiFont.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/texts/CLan.h"
#include "Param/dialogs/CMessageBox.h"
#include "Param/items/CParam.h"
#include "Param/dialogs/CProgressBar.h"
#include "Param/screen/RGB.h"
#include "Param/tests/ItemFixture.h"
#include "core/state/CSysParam.h"
#include "Param/menu/CHostWindow.h"
#include "testsupport/TempRoot.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// A main window for the menu framework: the background, and the soft-key
// column painted by the framework's own paint.
class PanelWindow : public CHostWindow {
public:
    PanelWindow() {
        setFont(UiFont::Make("DejaVu Sans", 14));
        setFixedSize(800, 480);
        MenuRegistry::SetMainUI(this);
    }
    ~PanelWindow() override {
        if (MenuRegistry::MainUI() == this) MenuRegistry::SetMainUI(nullptr);
    }
    void SetTopMsg(QString text, int ms) override {
        topMsg = text;
        topMsgMs = ms;
    }
    QString topMsg;
    int topMsgMs = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        {
            QPainter p(this);
            p.fillRect(rect(), RGB::rgb(QColor(20, 20, 28)));
            p.fillRect(QRect(SoftKeyColumn::X, 0, width() - SoftKeyColumn::X, height()),
                       RGB::rgb(QColor(36, 36, 44)));
        }
        PaintSoftKeys(this);
    }
};

class DialogTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        root_ = std::make_unique<TempRoot>();
        QDir().mkpath(root_->file("/home"));
        QFile::link(WAVEGEN_SOURCE_DIR "/data/home/images", root_->file("/home/images"));
        CLan().MakeLPKEnglish();
        ui_ = std::make_unique<PanelWindow>();
        ui_->show();
        CMessageBox::SetParent(ui_.get());
        CProgressBar::SetParent(ui_.get());
    }
    void TearDown() override {
        CMessageBox::SetParent(nullptr);
        CProgressBar::SetParent(nullptr);
        ui_.reset();
        root_.reset();
        ItemTest::TearDown();
    }

    // One step of a script: a key pressed through the main window, or a look.
    struct Step {
        int key;  // -1: run the look only
        std::function<void()> look;
    };
    static Step Key(int key) { return {key, nullptr}; }
    static Step Look(std::function<void()> f) { return {-1, std::move(f)}; }

    // The menu framework's share of a key's road: the key filter, then the
    // active menu.
    void Press(int key) {
        if (ui_->FilterKey(MenuRegistry::TopCh(), KBD_KEY(key)) != RUN_NOT_HANDLED) return;
        if (CParam* menu = MenuRegistry::ActiveMenu()) menu->Onkey(KBD_KEY(key), 1);
    }

    // Runs the steps one per event-loop turn once a modal run has started;
    // a dialog still open two seconds after the last step is closed and the
    // test fails, so a wrong script never hangs.
    void Script(std::vector<Step> steps) {
        auto shared = std::make_shared<std::vector<Step>>(std::move(steps));
        auto next = std::make_shared<std::function<void(size_t)>>();
        const int generation = ++scripts_;
        // The step holds itself only weakly; the pending timer keeps it alive.
        std::weak_ptr<std::function<void(size_t)>> self = next;
        *next = [this, shared, self, generation](size_t i) {
            if (i >= shared->size()) {
                QTimer::singleShot(2000, ui_.get(), [this, generation] {
                    if (generation != scripts_) return;
                    for (QDialog* d : ui_->findChildren<QDialog*>())
                        if (d->isVisible()) {
                            ADD_FAILURE() << "dialog left open by the script";
                            d->close();
                        }
                });
                return;
            }
            // The next step is queued first: this key may open a nested
            // modal run that the following steps drive.
            if (auto step = self.lock()) QTimer::singleShot(0, ui_.get(), [step, i] { (*step)(i + 1); });
            const Step& s = (*shared)[i];
            if (s.look) s.look();
            if (s.key >= 0) Press(s.key);
        };
        QTimer::singleShot(0, ui_.get(), [next] { (*next)(0); });
    }

    // The window as the operator sees it (red and blue swapped back), kept in
    // <build>/artefacts. Runs no events: a script's next key is queued.
    QImage Shot(const QString& name) {
        const QImage screen = ui_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(QDir::current().filePath("artefacts"));
        screen.rgbSwapped().save(QDir::current().filePath("artefacts/" + name));
        return screen;
    }

    // The visible dialog of a class on the main window, if any.
    template <typename T>
    T* Shown() {
        for (T* d : ui_->findChildren<T*>())
            if (d->isVisible()) return d;
        return nullptr;
    }

    int scripts_ = 0;
    std::unique_ptr<TempRoot> root_;
    std::unique_ptr<PanelWindow> ui_;
};

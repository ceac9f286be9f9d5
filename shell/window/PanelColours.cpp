/*
 * Undoes the red-blue swap for viewers at a PC display. An event filter on the application gives
 * top-level windows a swapping effect when they are shown, unless they already have an effect.
 * AsDrawn objects share the count gAsDrawn: the first switches the effects off, the last switches
 * them on again.
 */
#include "shell/window/PanelColours.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

namespace {

const char* const kDisplayPlatforms[] = {"xcb", "vnc"};

class SwapRedBlue : public QGraphicsEffect {
protected:
    void draw(QPainter* painter) override {
        QPoint at;
        const QPixmap drawn = sourcePixmap(Qt::DeviceCoordinates, &at, NoPad);
        painter->save();
        // The pixmap and its position are in device coordinates, so the painter's transform must
        // be cleared or it would apply twice.
        painter->setWorldTransform(QTransform());
        painter->drawImage(at, drawn.toImage().rgbSwapped());
        painter->restore();
    }
};

int gAsDrawn = 0;

void SetEffects(bool on) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<SwapRedBlue*>(w->graphicsEffect())) e->setEnabled(on);
}

}  // namespace

bool PanelColours::OnPcDisplay() {
    const QString platform = QGuiApplication::platformName();
    for (const char* p : kDisplayPlatforms)
        if (platform == QLatin1String(p)) return true;
    return false;
}

void PanelColours::Install() {
    static PanelColours* watch = nullptr;
    if (watch || !OnPcDisplay() || !qApp) return;
    watch = new PanelColours;
    qApp->installEventFilter(watch);
}

bool PanelColours::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && !w->graphicsEffect()) {
            auto* effect = new SwapRedBlue;
            // A window first shown while an AsDrawn lives starts unswapped; the last destructor
            // enables it with the others.
            effect->setEnabled(gAsDrawn == 0);
            w->setGraphicsEffect(effect);
        }
    }
    return false;
}

PanelColours::AsDrawn::AsDrawn() {
    if (gAsDrawn++ == 0) SetEffects(false);
}

PanelColours::AsDrawn::~AsDrawn() {
    if (--gAsDrawn == 0) SetEffects(true);
}

/*
 * Runs one Cmediaflash in a Qt event loop after reloading Root.
 */
#include "mediaflash/Cmediaflash.h"

#include "platform/seams/Root.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Root::Reload();
    Cmediaflash watcher;
    return app.exec();
}

#include "mediaflash/Cmediaflash.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Cmediaflash watcher;
    return app.exec();
}

#include "shell/AppFonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppFonts::Register();
    return 0;
}

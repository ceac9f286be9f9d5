#pragma once
#include <QApplication>
#include <cstdlib>

// One offscreen application for every figure of the run. It is never
// destroyed: figures leave threads and windows that exit takes down.
inline QApplication& BenchApp() {
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "wavegen_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

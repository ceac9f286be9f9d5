// The fake HAL daemon of the simulated board: owns "org.freedesktop.Hal" on
// the private system bus of $WAVEGEN_ROOT until it is stopped.
#include "platform/seams/Root.h"
#include "platform/seams/SystemBus.h"
#include "tools/fakehal/FakeHal.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Root::Reload();
    // Never on the PC's own system bus.
    if (!Root::Simulated()) {
        std::fprintf(stderr, "fakehal: WAVEGEN_ROOT is not set\n");
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "--print-address") == 0) {
        std::printf("%s\n", SystemBus::Address().c_str());
        return 0;
    }
    FakeHal hal(SystemBus::Connection());
    QString error;
    if (!hal.Start(&error)) {
        std::fprintf(stderr, "fakehal: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("fakehal: ready on %s\n", SystemBus::Address().c_str());
    std::fflush(stdout);
    return app.exec();
}

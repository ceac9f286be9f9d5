// The debug console's command reader on any line.
#include "core/hw/CSetParam.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaPort.h"
#include "platform/seams/Root.h"
#include "shell/menus/CTerminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fixture {
    Fixture() {
        // A private instrument root with the FPGA node's stand-in, so every
        // access lands in the simulated pair.
        setenv("WAVEGEN_ROOT", root.path().toLocal8Bit().constData(), 1);
        Root::Reload();
        QDir().mkpath(root.path() + "/dev");
        QFile node(root.path() + FpgaPort::kNode);
        node.open(QIODevice::WriteOnly);
        CSetParam::fd = FpgaPort::Current().Open();
        out = std::fopen((root.path() + "/console.out").toLocal8Bit().constData(), "w");
        terminal = new CTerminal(stdin, out);
        Clock::Install(&clock);
    }
    QTemporaryDir root;
    Clock::VirtualSource clock;  // the console's 1 ms waits cost nothing
    FILE* out = nullptr;
    CTerminal* terminal = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    char line[TERMINAL_LINE];
    const size_t n = size < sizeof line - 1 ? size : sizeof line - 1;
    std::memcpy(line, data, n);
    line[n] = '\0';
    char* cursor = line;
    f.terminal->analysis(&cursor, 0);
    std::rewind(f.out);
    return 0;
}

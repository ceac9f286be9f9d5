// The program's own command table on any bytes: every handler reads its
// parameters, refuses what it must and answers from the record, on a fresh
// simulated root with a few wave files (the name search), on the thread of
// the application object, so hand-offs to the GUI thread run at once. No
// worker exists, so nothing reaches a main window. No message may leave a
// record that the next start would refuse.
#include "core/record/HWinfoCheck.h"
#include "core/record/HWinfoStore.h"
#include "platform/seams/Clock.h"
#include "remote/scpi/commands/ScpiContext.h"
#include "remote/scpi/worker/ScpiMessages.h"
#include "testsupport/TempRoot.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>

namespace {

struct Fixture {
    Fixture() {
        root.write("/home/ArbWaveLib/a/wave.bsv", "[HEAD]:\r\n");
        root.write("/media/sda1/b/c/wave.bsv", "[HEAD]:\r\n");
        PreSetHWI();
        scpiInit(nullptr);
    }
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
    TempRoot root;
    Clock::ScopedVirtual clock;  // the handlers' pauses cost nothing
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    // One message per line, as the transports would post them.
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (int messages = 0; start < size && messages < 64; ++messages) {
        const void* nl = std::memchr(text + start, '\n', size - start);
        const size_t end = nl ? size_t(static_cast<const char*>(nl) - text) + 1 : size;
        SCPI_Input(&scpi_context, text + start, int(end - start));
        scpi_msg_reponse_buf_clear();
        if (!HWinfoCheck::Passes(HWinfo)) __builtin_trap();
        start = end;
    }
    return 0;
}

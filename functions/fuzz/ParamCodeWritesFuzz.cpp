// Parameter-code writes on any codes and values, as the PC link and SCPI
// hand them to the main window: records of a channel byte, a 16-bit code
// and an 8-byte double. Without groups the entry codes are refused; the
// codes that store into the record must never leave one that the next
// start would refuse.
#include "core/state/CSysParam.h"
#include "core/record/HWinfoCheck.h"
#include "core/record/HWinfoStore.h"
#include "platform/seams/Clock.h"
#include "functions/RemoteParamCodes.h"
#include "testsupport/SimBoard.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Fixture {
    Fixture() {
        // A refused mode opens its message box, a widget, as on the panel.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "ParamCodeWritesFuzz";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        board = std::make_unique<SimBoard>();
        SysParam.Init();
    }
    std::unique_ptr<QApplication> app;
    std::unique_ptr<SimBoard> board;
    Clock::ScopedVirtual clock;  // relay waits of the output switch
};

constexpr size_t kRecord = 1 + 2 + 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    PreSetHWI();
    for (size_t at = 0; at + kRecord <= size && at < 64 * kRecord; at += kRecord) {
        const int ch = data[at] % 3;  // 2: a refused channel
        uint16_t code = 0;
        std::memcpy(&code, data + at + 1, sizeof code);
        if (code == RemoteParamCodes::kFactoryReset) continue;
        int ok = -1;
        RemoteParamCodes::Write(SysParam, &ok, ch, code, data + at + 3, {});
        if (!HWinfoCheck::Passes(HWinfo)) __builtin_trap();
    }
    return 0;
}

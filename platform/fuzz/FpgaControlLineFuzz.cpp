// Control-socket lines: whatever the line, the reply is zero or more data
// lines and then exactly one status line ("ok..." or "err ..."), each line
// printable text ended by '\n'. Key holds are cancelled at once, so a line
// costs no time; the simulated pair starts from power-on for every line.
#include "platform/sim/FpgaControlSocket.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool IsStatus(const std::string& line) { return line == "ok" || line.rfind("ok ", 0) == 0 || line.rfind("err ", 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool root = [] {
        char dir[] = "/tmp/wavegen-fuzz-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        setenv("WAVEGEN_ROOT", dir, 1);
        Root::Reload();
        return true;
    }();
    (void)root;
    static const std::atomic<bool> cancelled{true};
    if (size > FpgaControlSocket::kMaxLine) return 0;  // the server refuses those unparsed
    std::string line(reinterpret_cast<const char*>(data), size);
    if (line.find('\n') != std::string::npos) return 0;  // the server splits lines first

    SimFpga::Instance().Reset();
    const std::string reply = FpgaControlSocket::Handle(line, &cancelled);
    Check(!reply.empty() && reply.back() == '\n');
    size_t start = 0;
    std::string last;
    while (start < reply.size()) {
        const size_t end = reply.find('\n', start);
        last = reply.substr(start, end - start);
        for (char c : last) Check(c >= 0x20 && c < 0x7f);
        start = end + 1;
        Check(start == reply.size() || !IsStatus(last));  // only the last line is a status
    }
    Check(IsStatus(last));
    return 0;
}

// device_write sequences on any bytes: a byte gives the next write's length
// (times 16) and bit 0 of the next its END flag; the joined message must be
// exactly the bytes written since the last END, unless it passed the limit.
#include "remote/scpi/vxi11/Vxi11WriteJoiner.h"
#include "remote/scpi/worker/ScpiMessages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vxi11WriteJoiner joiner;
    std::vector<char> expected;
    size_t i = 0;
    while (i + 2 <= size) {
        const size_t len = std::min<size_t>(size_t(data[i]) * 16, size - i - 2);
        const bool end = data[i + 1] & 1;
        const char* bytes = reinterpret_cast<const char*>(data + i + 2);
        i += 2 + len;
        expected.insert(expected.end(), bytes, bytes + len);
        const Vxi11WriteJoiner::Result r = joiner.Add(bytes, len, end);
        if (!end) {
            if (r != Vxi11WriteJoiner::Result::Held) std::abort();
            continue;
        }
        const bool over = expected.size() > size_t(kScpiMaxMessage);
        if (r != (over ? Vxi11WriteJoiner::Result::Oversize : Vxi11WriteJoiner::Result::Message)) std::abort();
        if (!over && (joiner.size() != expected.size() ||
                      (joiner.size() > 0 && std::memcmp(joiner.data(), expected.data(), joiner.size()) != 0)))
            std::abort();
        joiner.Clear();
        expected.clear();
    }
    return 0;
}

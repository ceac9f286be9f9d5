// A VXI-11 connection's stream on any bytes, read in chunks whose sizes the
// input's first byte picks: the records taken must be exactly those a plain
// walk over the marks finds, and a record past the limit ends the stream.
#include "remote/scpi/vxi11/Vxi11RecordReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMax = 4096;
const std::string kTooLong = "\xff too long";

// The records of the whole stream, walked mark by mark.
std::vector<std::string> Walk(const uint8_t* p, size_t n) {
    std::vector<std::string> out;
    std::string record;
    for (size_t at = 0; n - at >= 4;) {
        const uint32_t mark = uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
        const size_t len = mark & 0x7FFFFFFFu;
        if (len > kMax - record.size()) {
            out.push_back(kTooLong);
            break;
        }
        if (n - at - 4 < len) break;
        record.append(reinterpret_cast<const char*>(p + at + 4), len);
        at += 4 + len;
        if (mark & 0x80000000u) {
            out.push_back(record);
            record.clear();
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t chunk = size_t(data[0]) + 1;
    const uint8_t* stream = data + 1;
    const size_t n = size - 1;
    Vxi11RecordReader reader(kMax);
    std::vector<std::string> got;
    bool ended = false;
    for (size_t at = 0; at < n && !ended;) {
        size_t room = 0;
        char* to = reader.Room(&room);
        if (room == 0) std::abort();
        const size_t k = std::min({room, chunk, n - at});
        std::memcpy(to, stream + at, k);
        reader.Added(k);
        at += k;
        for (;;) {
            const bool ready = reader.Ready();
            const char* record = nullptr;
            size_t len = 0;
            const Vxi11RecordReader::Result r = reader.Next(&record, &len);
            if (ready != (r != Vxi11RecordReader::Result::NeedMore)) std::abort();
            if (r == Vxi11RecordReader::Result::NeedMore) break;
            if (r == Vxi11RecordReader::Result::TooLong) {
                got.push_back(kTooLong);
                ended = true;
                break;
            }
            if (len > kMax) std::abort();
            got.emplace_back(record, len);
        }
    }
    if (got != Walk(stream, n)) std::abort();
    return 0;
}

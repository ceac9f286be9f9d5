/*
 * Checks that a record reader gives back the same records however a byte stream is cut up.
 * Fragment and Record build the stream, each body behind a four-byte mark. Read plays the socket:
 * it asks for room, copies a chunk in, reports it with Added and then drains Next until more bytes
 * are needed. The tests compare what came out with the expected list.
 */
#include "remote/scpi/vxi11/Vxi11RecordReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The mark goes out high byte first whatever the host's byte order: "ab" as a fragment that is not
// the last gives 00 00 00 02, then the two letters.
std::string Fragment(const std::string& body, bool last) {
    const uint32_t mark = uint32_t(body.size()) | (last ? Vxi11RecordReader::kLastFragment : 0);
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((mark >> shift) & 0xFF));
    return out + body;
}

std::string Record(const std::string& body) { return Fragment(body, true); }

// Feeds the stream in chunks of at most chunk bytes and takes out what it can
// after each; "!" stands for TooLong, after which nothing more is taken.
std::vector<std::string> Read(const std::string& stream, size_t chunk, size_t max = 64) {
    Vxi11RecordReader reader(max);
    std::vector<std::string> out;
    for (size_t at = 0; at < stream.size();) {
        size_t room = 0;
        char* to = reader.Room(&room);
        const size_t n = std::min({room, chunk, stream.size() - at});
        std::memcpy(to, stream.data() + at, n);
        reader.Added(n);
        at += n;
        // One chunk can finish several records, so Next is asked until it reports NeedMore.
        for (;;) {
            // Ready is asked before Next, since Next may take the record out. It must be true for
            // TooLong as well.
            const bool ready = reader.Ready();
            const char* data = nullptr;
            size_t size = 0;
            const Vxi11RecordReader::Result r = reader.Next(&data, &size);
            EXPECT_EQ(ready, r != Vxi11RecordReader::Result::NeedMore) << "Ready foretells Next";
            if (r == Vxi11RecordReader::Result::NeedMore) break;
            if (r == Vxi11RecordReader::Result::TooLong) {
                out.push_back("!");
                return out;
            }
            out.emplace_back(data, size);
        }
    }
    return out;
}

struct Case {
    const char* what;
    std::string stream;
    std::vector<std::string> records;
};

TEST(Vxi11RecordReader, TakesEachRecordWholeHoweverTheBytesCome) {
    // Each of the two 60-byte fragments fits the limit of 64, but their sum of 120 does not: the
    // limit holds for the joined record.
    const std::string big(60, 'b');
    const Case cases[] = {
        {"one record", Record("call"), {"call"}},
        {"two records in one read", Record("one") + Record("two"), {"one", "two"}},
        {"a record in three fragments", Fragment("ab", false) + Fragment("", false) + Fragment("cd", true), {"abcd"}},
        {"fragments, then a plain record", Fragment("x", false) + Fragment("y", true) + Record("z"), {"xy", "z"}},
        {"an empty record", Record(""), {""}},
        {"a record at the limit", Record(std::string(64, 'm')), {std::string(64, 'm')}},
        {"a record past the limit ends the stream", Record(std::string(65, 'm')) + Record("after"), {"!"}},
        {"fragments that pass the limit together", Fragment(big, false) + Fragment(big, true) + Record("after"), {"!"}},
        {"a record that has not all come", Record("whole") + Record("cut").substr(0, 5), {"whole"}},
        {"half a mark", Record("whole") + Record("cut").substr(0, 2), {"whole"}},
    };
    // Chunks of 1 and 3 bytes split the four-byte marks; 4096 is longer than every stream here, so
    // it offers each whole.
    for (const Case& c : cases)
        for (size_t chunk : {size_t(1), size_t(3), size_t(4096)})
            EXPECT_EQ(Read(c.stream, chunk), c.records) << c.what << ", chunks of " << chunk;
}

// A large record grows the room as it comes; once taken, the next reads
// start at the front again.
TEST(Vxi11RecordReader, ALargeRecordGetsTheRoomItNeeds) {
    // The body is exactly at the limit of 3145728 bytes, so it must still pass, and it needs at
    // least three additions of up to 1 MiB.
    const size_t max = 3u << 20;
    const std::string body(max, 'L');
    const std::vector<std::string> got = Read(Record(body) + Record("next"), 1 << 20, max);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], body);
    EXPECT_EQ(got[1], "next");
}

}  // namespace

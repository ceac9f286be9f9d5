#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// ONC RPC record marking on a stream: a record is one or more fragments,
// each behind a 4-byte mark (bit 31 set on the record's last fragment, bits
// 0-30 the fragment's length). The bytes a connection reads are added as
// they come, and complete records are taken out one at a time. A record
// whose fragments pass the limit ends the stream: nothing after it is read.
class Vxi11RecordReader {
public:
    enum class Result { Record, NeedMore, TooLong };
    static constexpr size_t kMarkBytes = 4;
    static constexpr uint32_t kLastFragment = 0x80000000u;

    explicit Vxi11RecordReader(size_t maxRecord);
    Vxi11RecordReader(const Vxi11RecordReader&) = delete;
    Vxi11RecordReader& operator=(const Vxi11RecordReader&) = delete;

    // Where the next read goes and how much fits: at least a read's worth,
    // or the rest of a fragment that has begun. Moves what is waiting.
    char* Room(size_t* room);
    void Added(size_t n);
    // The next complete record, valid until the next Room; or why none is.
    Result Next(const char** data, size_t* size);
    // Whether Next would give a record or TooLong without more bytes.
    bool Ready() const;

private:
    size_t max_;
    std::vector<char> buf_;
    size_t start_ = 0;  // the first byte not taken
    size_t end_ = 0;    // the end of the bytes added
    size_t need_ = 0;   // the size of the fragment at start_, mark included, once it is known
    std::vector<char> joined_;  // the bodies of the record's fragments taken so far
    std::vector<char> record_;  // a record of more than one fragment
    bool tooLong_ = false;
};

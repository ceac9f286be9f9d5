/*
 * Cuts a byte stream into records in a cycle of Room, a read by the caller, Added, and Next until
 * it returns NeedMore. Bytes not yet taken lie in buf_ between start_ and end_; fragments of an
 * unfinished record gather in joined_. A result points into buf_ or record_, which is why the next
 * Room ends its validity.
 */
#include "remote/scpi/vxi11/Vxi11RecordReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A read's worth: a VXI-11 call and its data of 1024 bytes fit many times.
constexpr size_t kReadChunk = 16 * 1024;
// Room kept by a connection that has read a large record and is idle again.
constexpr size_t kIdleKeep = 4 * kReadChunk;

// The mark is big-endian and may lie at any alignment, so it is built byte by byte: 80 00 00 2C is
// a last fragment of 44 bytes.
uint32_t MarkAt(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

}  // namespace

Vxi11RecordReader::Vxi11RecordReader(size_t maxRecord) : max_(maxRecord) {}

char* Vxi11RecordReader::Room(size_t* room) {
    if (start_ == end_) {
        start_ = end_ = 0;
        for (std::vector<char>* v : {&buf_, &record_})
            if (v->capacity() > kIdleKeep) std::vector<char>().swap(*v);
    }
    const size_t waiting = end_ - start_;
    // With 100 bytes waiting of a fragment whose need_ is 40004, this is max(16484, 40004) =
    // 40004, so the whole fragment will fit.
    const size_t want = std::max(waiting + kReadChunk, need_);
    if (buf_.size() - start_ < want) {
        if (waiting > 0) std::memmove(buf_.data(), buf_.data() + start_, waiting);
        start_ = 0;
        end_ = waiting;
        if (buf_.size() < want) buf_.resize(want);
    }
    *room = buf_.size() - end_;
    return buf_.data() + end_;
}

void Vxi11RecordReader::Added(size_t n) { end_ = std::min(end_ + n, buf_.size()); }

Vxi11RecordReader::Result Vxi11RecordReader::Next(const char** data, size_t* size) {
    while (!tooLong_) {
        const size_t waiting = end_ - start_;
        if (waiting < kMarkBytes) return Result::NeedMore;
        const uint32_t mark = MarkAt(buf_.data() + start_);
        const size_t len = mark & ~kLastFragment;
        // Each body added to joined_ passed this test, so the subtraction cannot wrap. With a
        // limit of 1000 and 600 joined, a 500-byte fragment is refused on its mark alone, before
        // its body arrives.
        if (len > max_ - joined_.size()) {
            tooLong_ = true;
            break;
        }
        need_ = kMarkBytes + len;
        if (waiting < need_) return Result::NeedMore;
        const char* body = buf_.data() + start_ + kMarkBytes;
        start_ += need_;
        need_ = 0;
        if (!(mark & kLastFragment)) {
            joined_.insert(joined_.end(), body, body + len);
            continue;
        }
        if (joined_.empty()) {
            // The usual record, one fragment: taken where it lies.
            *data = body;
            *size = len;
            return Result::Record;
        }
        joined_.insert(joined_.end(), body, body + len);
        // record_ keeps the finished bytes for the caller while joined_ is emptied for the next
        // record.
        record_.swap(joined_);
        joined_.clear();
        *data = record_.data();
        *size = record_.size();
        return Result::Record;
    }
    return Result::TooLong;
}

bool Vxi11RecordReader::Ready() const {
    if (tooLong_) return true;
    // Walks the marks as Next would, but on local copies, so nothing is taken.
    size_t at = start_, taken = joined_.size();
    while (end_ - at >= kMarkBytes) {
        const uint32_t mark = MarkAt(buf_.data() + at);
        const size_t len = mark & ~kLastFragment;
        if (len > max_ - taken) return true;
        if (end_ - at - kMarkBytes < len) return false;
        if (mark & kLastFragment) return true;
        at += kMarkBytes + len;
        taken += len;
    }
    return false;
}

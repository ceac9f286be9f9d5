/*
 * Keeps a simulated memory as a row of fixed-size pieces. Write turns a start past the end into a
 * zero run plus the words, both passed to Put, which cuts them at piece borders; Words joins a
 * range back into one vector.
 */
#include "platform/sim/SimMemory.h"

#include <algorithm>
#include <cstring>

void SimMemory::Write(size_t at, const uint16_t* words, size_t n) {
    if (at > size_) Put(size_, nullptr, at - size_);
    Put(at, words, n);
}

void SimMemory::Put(size_t at, const uint16_t* words, size_t n) {
    while (n > 0) {
        const size_t index = at / kPieceWords, offset = at % kPieceWords;
        const size_t here = std::min(n, kPieceWords - offset);
        if (index == pieces_.size()) {
            pieces_.emplace_back();
            // Reserved in full, a later piece never reallocates while it fills.
            if (index > 0) pieces_.back().reserve(kPieceWords);
        }
        std::vector<uint16_t>& piece = pieces_[index];
        // Words already there are overwritten, the rest appended: with 10 held, 4 written at 8
        // give 2 in place and 2 new.
        const size_t inPlace = std::min(here, piece.size() - offset);
        if (words) {
            if (inPlace > 0) std::memcpy(piece.data() + offset, words, inPlace * sizeof *words);
            piece.insert(piece.end(), words + inPlace, words + here);
            words += here;
        } else {
            std::fill_n(piece.begin() + long(offset), inPlace, uint16_t(0));
            piece.resize(piece.size() + here - inPlace);
        }
        at += here;
        n -= here;
        size_ = std::max(size_, at);
    }
}

std::vector<uint16_t> SimMemory::Words(size_t from, size_t n) const {
    from = std::min(from, size_);
    // Clamped after from, so the subtraction cannot wrap, nor can from + n below.
    n = std::min(n, size_ - from);
    std::vector<uint16_t> out;
    out.reserve(n);
    for (size_t end = from + n; from < end;) {
        const std::vector<uint16_t>& piece = pieces_[from / kPieceWords];
        const size_t offset = from % kPieceWords, here = std::min(end - from, piece.size() - offset);
        out.insert(out.end(), piece.begin() + long(offset), piece.begin() + long(offset + here));
        from += here;
    }
    return out;
}

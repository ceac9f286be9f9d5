#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One block memory of the simulated FPGA. A long wave written block by block
// is never moved to a larger place as it grows: past its first piece the
// words go to pieces of a fixed size, each made whole at once (the board's
// memory is there from the start, and a simulation that copied megabytes on
// the first load would charge that to the instrument). A short table stays
// as short as what was written.
class SimMemory {
public:
    // Words between the old end and `at` read as zero.
    void Write(size_t at, const uint16_t* words, size_t n);
    size_t Size() const { return size_; }
    // The words from `from` on, at most n of them.
    std::vector<uint16_t> Words(size_t from = 0, size_t n = SIZE_MAX) const;

private:
    static constexpr size_t kPieceWords = size_t(1) << 20;

    // At most the old end; null words: zeros.
    void Put(size_t at, const uint16_t* words, size_t n);

    // Every piece but the last is full.
    std::vector<std::vector<uint16_t>> pieces_;
    size_t size_ = 0;
};

/*
 * Makes the same writes into a SimMemory and a plain vector and compares size and content after
 * each one. The writes build on one another, so their order decides which gaps and old words a
 * case meets. Partial reads of the final content follow.
 */
#include "platform/sim/SimMemory.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr size_t kPiece = size_t(1) << 20;  // the memory's piece, where the writes straddle

// What the memory must read: a plain vector written the same way.
void WriteModel(std::vector<uint16_t>& model, size_t at, const std::vector<uint16_t>& words) {
    // Growing fills the gap with zeros: the second write takes the size from 1000 to kPiece + 20,
    // and words 1000 to kPiece - 11 read 0.
    if (model.size() < at + words.size()) model.resize(at + words.size());
    std::copy(words.begin(), words.end(), model.begin() + long(at));
}

}  // namespace

TEST(SimMemory, ReadsWhatWasWrittenAcrossItsPiecesWithGapsAsZero) {
    struct Case {
        size_t at, n;
        const char* what;
    } const writes[] = {
        {0, 1000, "at the start"},
        {kPiece - 10, 30, "across the first boundary, past a gap"},
        {5, 10, "in place, the rest stays"},
        {3 * kPiece + 7, 5, "two pieces beyond the end"},
        {kPiece - 1, 2 * kPiece + 3, "in place over three pieces"},
        {0, 0, "nothing"},
    };
    SimMemory memory;
    std::vector<uint16_t> model;
    uint16_t next = 1;
    for (const Case& c : writes) {
        std::vector<uint16_t> words(c.n);
        std::iota(words.begin(), words.end(), next);
        // Each write starts from another value (1, 7920, 15839), so an old word left in place
        // shows up as a difference.
        next = uint16_t(next + 7919);
        memory.Write(c.at, words.data(), words.size());
        WriteModel(model, c.at, words);
        ASSERT_EQ(memory.Size(), model.size()) << c.what;
        EXPECT_TRUE(memory.Words() == model) << c.what;
    }
    // A part of it, and parts that reach past the end.
    EXPECT_EQ(memory.Words(kPiece - 2, 4), std::vector<uint16_t>(model.begin() + long(kPiece - 2), model.begin() + long(kPiece + 2)));
    EXPECT_EQ(memory.Words(model.size() - 1, 10), std::vector<uint16_t>{model.back()});
    EXPECT_TRUE(memory.Words(model.size() + 5).empty());
}

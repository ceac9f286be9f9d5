/*
 * Tests the table from scan codes to keys and the remote key lock built on it. The lock has two
 * parts: a flag on each key's entry and one common timer that says whether the flags count, being
 * off, permanent or a deadline in program milliseconds. A key is locked only while its flag is set
 * and the timer is in force. The state is global, so the fixture resets it before and after each
 * test.
 */
#include "Param/menu/KBD_KEY.h"
#include "platform/seams/Clock.h"
#include "shell/keys/KeyMap.h"
#include "shell/window/CSG.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// A fresh key map and no remote lock on a virtual program clock.
class RemoteKeyLock : public testing::Test {
protected:
    void SetUp() override {
        InitKeyMap();
        SetKeyLocalTimer(KEY_LOCK_NONE);
        // The virtual clock is a member and thus already in place, so the program clock starts on
        // it and moves only when a test advances it.
        CSG::eTimerSys.start();
    }
    void TearDown() override {
        SetKeyLocalTimer(KEY_LOCK_NONE);
        InitKeyMap();
    }
    void AdvanceMs(int64_t ms) { time.clock().Advance(ms * 1000); }
    // Cut to 32 bits like the stored deadline, so that both wrap at the same point.
    uint32_t Now() const { return uint32_t(clock_tick()); }

    Clock::ScopedVirtual time;
};

}  // namespace

TEST(KeyMap, MapsTheFortySevenPanelScanCodes) {
    InitKeyMap();
    struct Row {
        int scan;
        int key;
        const char* name;
    };
    const Row rows[] = {
        {5, KEY_F1, "F1"},          {6, KEY_F6, "F6"},         {35, KEY_0, "Key0"},     {48, KEY_9, "Key9"},
        {19, KEY_DOT, "Dot"},       {51, KEY_SIGN, "Symbol"},  {170, KEY_KNOB_UP, "Up"}, {173, KEY_KNOB_DOWN, "Down"},
        {119, KEY_OK, "Ok"},        {52, KEY_STORAGE, "Storge"}, {70, KEY_HELP, "Help"}, {71, KEY_IDLE, "Update"},
        {21, KEY_BURST, "Bst"},     {4, KEY_PAGE, "OtherPage"}, {36, KEY_PRESET, "Preset"}, {102, KEY_CH_SWAP, "SwapCh"},
        {7, KEY_NONE, "NULL"},      {255, KEY_NONE, "Null"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.scan);
        EXPECT_EQ(KeyMap[r.scan].key.load(), r.key);
        EXPECT_STREQ(KeyMap[r.scan].name, r.name);
    }
    std::vector<int> mapped, longPress;
    std::array<int, 256> seen{};
    for (int scan = 0; scan < KEY_MAP_SIZE; ++scan) {
        if (KeyMap[scan].key != KEY_NONE) {
            mapped.push_back(scan);
            // Indexed by key code, to find a key that two scan codes share. Free entries are
            // skipped, as they all carry KEY_NONE.
            ++seen[size_t(KeyMap[scan].key)];
        }
        if (KeyMap[scan].longPress) longPress.push_back(scan);
        EXPECT_EQ(KeyMap[scan].remoteLock.load(), 0) << scan;
    }
    EXPECT_EQ(mapped.size(), 47u);
    EXPECT_EQ(longPress, (std::vector<int>{52, 70}));
    for (int key = 0; key < 255; ++key) EXPECT_LE(seen[size_t(key)], 1) << "key " << key << " mapped twice";
}

TEST_F(RemoteKeyLock, ATimedLockHoldsItsKeyForItsTimeOnly) {
    // Returns true because an entry carries the key; the flag has no effect until the timer is
    // set.
    ASSERT_TRUE(SetRealKeyLock(KEY_OK, true));
    EXPECT_FALSE(GetRealKeyClock(KEY_OK)) << "flags count only while the lock is in force";
    SetKeyLocalTimer(Now() + 5000);
    struct Step {
        int64_t advanceMs;
        bool ok, all, idle, timeLock;
    };
    // The advances add up: the checks are made at 0, 4999, 5000 and 5001 ms. Only the last is past
    // the deadline.
    const Step steps[] = {
        {0, true, false, false, true},
        {4999, true, false, false, true},
        {1, true, false, false, true},  // the deadline itself still counts
        {1, false, false, false, false},
    };
    for (const Step& s : steps) {
        AdvanceMs(s.advanceMs);
        SCOPED_TRACE(clock_tick());
        EXPECT_EQ(GetRealKeyClock(KEY_OK), s.ok);
        // KEY_NONE asks whether all keys are locked; with only OK flagged the answer is no, even
        // while the lock holds.
        EXPECT_EQ(GetRealKeyClock(KEY_NONE), s.all);
        EXPECT_EQ(GetRealKeyClock(KEY_IDLE), s.idle);
        EXPECT_EQ(IsKeyTimeLock(), s.timeLock);
    }
}

TEST_F(RemoteKeyLock, AllKeysCountAsLockedOnlyWhenEveryMappedKeyIsFlagged) {
    SetKeyLocalTimer(KEY_LOCK_FOREVER);
    for (int scan = 0; scan < KEY_MAP_SIZE; ++scan)
        if (KeyMap[scan].key != KEY_NONE && KeyMap[scan].key != KEY_HELP) SetRealKeyLock(KeyMap[scan].key, true);
    // Help alone is missing, and that is enough for the answer to be no.
    EXPECT_FALSE(GetRealKeyClock(KEY_NONE));
    EXPECT_TRUE(SetRealKeyLock(KEY_HELP, true));
    EXPECT_TRUE(GetRealKeyClock(KEY_NONE));
    EXPECT_FALSE(SetRealKeyLock(KEY_CLOSE, true)) << "no entry carries 90";
    EXPECT_FALSE(GetRealKeyClock(KEY_CLOSE));
}

TEST_F(RemoteKeyLock, TheLockStatesAndWhatExtendingDoesToThem) {
    struct Case {
        uint32_t before;
        uint32_t added;
        uint32_t after;
        bool locked;
    };
    // Program clock at 1000 ms.
    const Case cases[] = {
        {KEY_LOCK_NONE, 9000, KEY_LOCK_NONE, false},
        {KEY_LOCK_FOREVER, 9000, KEY_LOCK_FOREVER, true},
        {3000, 9000, 9000, true},
        {500, 9000, 9000, true},  // an expired timed lock is still a timed lock
    };
    AdvanceMs(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        SetKeyLocalTimer(c.before);
        AddKeyLocalTimer(c.added);
        EXPECT_EQ(KeyLocalTimer.load(), c.after);
        EXPECT_EQ(IsKeyTimeLock(), c.locked);
    }
}

TEST_F(RemoteKeyLock, BitSetOfTheFlaggedKeys) {
    struct Case {
        const char* what;
        std::vector<int> keys;  // flagged; 255 flags every entry
        uint32_t timer;
        int len;
        bool result;
        std::vector<int> bits;
    };
    const Case cases[] = {
        {"lock not in force", {KEY_HELP}, KEY_LOCK_NONE, 32, false, {}},
        {"Help alone", {KEY_HELP}, KEY_LOCK_FOREVER, 32, true, {46}},
        {"soft key, digit, knob, idle", {KEY_F1, KEY_0, KEY_KNOB_DOWN, KEY_IDLE}, KEY_LOCK_FOREVER, 32, true,
         {0, 6, 22, 52}},
        {"every entry, free ones too", {KEY_NONE}, KEY_LOCK_FOREVER, 32, true, {}},
        {"a short buffer takes what fits", {KEY_F2, KEY_HELP}, KEY_LOCK_FOREVER, 1, true, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitKeyMap();
        for (int k : c.keys) SetRealKeyLock(k, true);
        SetKeyLocalTimer(c.timer);
        // Larger than any length passed in, and filled with a pattern, so that a write past the
        // given length is noticed.
        unsigned char buf[40];
        std::memset(buf, 0xAA, sizeof buf);
        EXPECT_EQ(GetRealKeyLockAll(buf, c.len), c.result);
        for (int i = c.len; i < int(sizeof buf); ++i) ASSERT_EQ(buf[i], 0xAA) << "byte " << i << " past the length";
        std::vector<int> bits;
        // Bit n is bit n % 8 of byte n / 8. Help's 46 is therefore bit 6 of byte 5, and a length
        // of 1 has room for bits 0 to 7 only, which drops Help in the last case.
        for (int n = 0; n < c.len * 8; ++n)
            if (buf[n / 8] & (1 << (n % 8))) bits.push_back(n);
        if (c.keys == std::vector<int>{KEY_NONE}) {
            // All 47 keys, their bits, and bit 213 for the free entries.
            EXPECT_EQ(bits.size(), 48u);
            // Bit 213: 26 x 8 + 5.
            EXPECT_TRUE(buf[26] & (1 << 5));
            EXPECT_TRUE(buf[5] & (1 << 6));
        } else {
            EXPECT_EQ(bits, c.bits);
        }
    }
}

TEST_F(RemoteKeyLock, ATimedLockSetJustBeforeTheClockWrapsLastsItsTime) {
    // 2^32 - 1000 ms of program clock: the deadline wraps past zero.
    AdvanceMs((int64_t(1) << 32) - 1000);
    SetRealKeyLock(KEY_OK, true);
    SetKeyLocalTimer(Now() + 5000);
    // The sum passes 2^32 and starts again near zero, so the deadline is a smaller number than the
    // present time. A plain comparison of the two would take the lock for expired.
    ASSERT_LT(KeyLocalTimer.load(), 5000u);
    const int64_t start = int64_t(clock_tick());
    for (int64_t at : {0, 999, 1000, 4999, 5000}) {
        SCOPED_TRACE(at);
        // The offsets count from start, so each step advances only by what is still lacking.
        AdvanceMs(start + at - int64_t(clock_tick()));
        EXPECT_TRUE(IsKeyTimeLock());
        EXPECT_TRUE(GetRealKeyClock(KEY_OK));
    }
    AdvanceMs(1);
    EXPECT_FALSE(IsKeyTimeLock());
    EXPECT_FALSE(GetRealKeyClock(KEY_OK));
}

TEST_F(RemoteKeyLock, FlagsWrittenByALinkThreadAreSeenByTheReader) {
    SetKeyLocalTimer(KEY_LOCK_FOREVER);
    std::thread link([] {
        for (int i = 0; i < 2000; ++i) SetRealKeyLock(KEY_HELP, i % 2 == 0);
        // The loop ends on an odd number and so leaves the flag cleared; this last write makes the
        // final state certain.
        SetRealKeyLock(KEY_HELP, true);
    });
    unsigned char buf[32];
    for (int i = 0; i < 2000; ++i) {
        // The result is of no use while the other thread writes, since either value is right; only
        // after the join is it checked.
        GetRealKeyClock(KEY_HELP);
        GetRealKeyLockAll(buf, sizeof buf);
    }
    link.join();
    EXPECT_TRUE(GetRealKeyClock(KEY_HELP));
}

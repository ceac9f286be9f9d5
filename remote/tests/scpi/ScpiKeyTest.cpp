// Key commands: presses, remote locks and LEDs.
#include "remote/scpi/commands/ScpiContext.h"
#include "remote/tests/scpi/ScpiWorkerFixture.h"

#include <cstring>
#include <set>

namespace {

// Checks the key commands twice: first the table itself, then its effect through the worker. The
// table's layout is pinned by position: row 0 asks for the LEDs, 32 presses follow from row 1, 32
// lock sets from 33, the query for all locks is row 65, 32 single lock queries start at 66 and 13
// LED queries at 98, which makes 111. The second test sends messages and compares replies and
// recorded calls.
TEST(ScpiKeyRowsTest, OneHundredElevenRowsInTableOrder) {
    const std::vector<scpi_command_t>& rows = ScpiKeyRows();
    ASSERT_EQ(rows.size(), 111u);
    EXPECT_STREQ(rows[0].pattern, "KEY:LED?");
    EXPECT_STREQ(rows[1].pattern, "KEY:NUM0");
    EXPECT_EQ(rows[1].tag, 48);
    EXPECT_STREQ(rows[32].pattern, "KEY:DOWN");
    EXPECT_STREQ(rows[33].pattern, "KEY:NUM0:LOCK");
    EXPECT_STREQ(rows[65].pattern, "KEY:LOCK?");
    EXPECT_STREQ(rows[66].pattern, "KEY:NUM0:LOCK?");
    EXPECT_STREQ(rows[98].pattern, "KEY:CH1:LED?");
    EXPECT_STREQ(rows[100].pattern, "KEY:MOD:LED?");
    EXPECT_STREQ(rows[110].pattern, "KEY:DC:LED?");
    std::set<std::string> unique;
    for (const auto& r : rows) unique.insert(r.pattern);
    EXPECT_EQ(unique.size(), rows.size());
}

class ScpiKeyTest : public ScpiWorkerFixture {};

// The rows build on each other: the lock set in one is read in the next and released in the last.
// OK has code 62, which the fake host keeps at bit 62 - 48 + 6 = 20, and that is the place of the
// 1 in the answer to KEY:LOCK?, counted from 0. BACK and LEFT send the same code, 61.
TEST_F(ScpiKeyTest, KeysLocksAndLeds) {
    const struct {
        const char* message;
        const char* reply;
        std::vector<std::string> calls;
    } cases[] = {
        {"KEY:SINe\n", "", {"key 71"}},
        {"KEY:BACK;:KEY:LEFT\n", "", {"key 61", "key 61"}},
        {"KEY:NUM0;NUM9\n", "", {"key 48", "key 57"}},
        {"KEY:MOD:LED?;:KEY:SWE:LED?;:KEY:BURS:LED?\n", "0;0;0\r\n", {}},
        {"KEY:OK:LOCK ON;:KEY:OK:LOCK?\n", "1\r\n", {"SetKeyLocalTimer 4294967295", "SetRealKeyLock 62 on"}},
        {"KEY:LOCK?\n", "000000000000000000001000000000000000000000000000000000\r\n", {}},
        {"KEY:OK:LOCK OFF;:KEY:LOCK?\n", "000000000000000000000000000000000000000000000000000000\r\n",
         {"SetKeyLocalTimer 4294967295", "SetRealKeyLock 62 off"}},
    };
    for (const auto& c : cases) {
        // Drops the recorded calls but must leave the locks, or the row asking for all locks would
        // find none.
        host.Clear();
        EXPECT_EQ(Send(c.message), c.reply) << c.message;
        EXPECT_EQ(host.Calls(), c.calls) << c.message;
    }
    EXPECT_TRUE(ScpiErrors().empty());
    const std::string leds = Send("KEY:LED?\n");
    EXPECT_EQ(leds.size(), 18u);
    // The first character that is no flag is at 16, so the 18 bytes are 16 flags and the line end.
    EXPECT_EQ(leds.find_first_not_of("01"), 16u);
}

}  // namespace

// Rows added to the tables reach the lists: a query-only parameter in the
// middle of the channel family, a new code, and a row without its text.
#include "functions/RemoteParamCodes.h"
#include "remote/scpi/commands/ScpiContext.h"
#include "tools/doclists/DocLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds the null-pattern row at which ScpiList stops counting. The rows are taken by value, so the
// family's own list stays without it.
std::vector<scpi_command_t> Terminated(std::vector<scpi_command_t> rows) {
    rows.push_back({nullptr, nullptr, 0});
    return rows;
}

TEST(DocListsTest, AQueryOnlyParameterMidTableIsListedWithTheRowsAfterIt) {
    std::vector<RemoteParamCodes::ScpiParam> params = RemoteParamCodes::ScpiParams();
    // Copying a real entry fills the fields that the test does not set itself.
    RemoteParamCodes::ScpiParam extra = params[params.size() / 2];
    extra.header = "CHANnel#:TEST:VALue";
    extra.value = RemoteParamCodes::ScpiValue::Double;
    // With no way to set it, the parameter should yield a query pattern and no set pattern, which
    // the two searches below check.
    extra.set = RemoteParamCodes::ScpiSet::None;
    extra.what = "CH#'s test value";
    // The new entry takes the middle index and pushes the copied one up: of 10 entries, it becomes
    // number 5 and the old number 5 becomes 6.
    params.insert(params.begin() + long(params.size() / 2), extra);
    const std::vector<DocLists::Family> families = {{"Channels", ScpiChannelRowsOf(params)}};
    const std::vector<scpi_command_t> table = Terminated(families[0].rows);

    std::string text;
    EXPECT_TRUE(DocLists::ScpiList(families, table.data(), &text));
    // The two spaces between bars are the empty "takes" cell of a parameter that cannot be set.
    EXPECT_NE(text.find("| `CHANnel#:TEST:VALue?` | `number` |  | CH#'s test value |\n"), std::string::npos);
    EXPECT_EQ(text.find("| `CHANnel#:TEST:VALue` |"), std::string::npos);
    // The terminator is the last element, so the last real row is the one before it. Finding it
    // shows that the rows after the insertion were not lost.
    const std::string last = table[table.size() - 2].pattern;
    EXPECT_NE(text.find("| `" + last + "` |"), std::string::npos) << last;
}

TEST(DocListsTest, ANewCodeIsListedWithWhatItTakesAndAnswers) {
    std::vector<RemoteParamCodes::CodeInfo> codes = RemoteParamCodes::Codes();
    // The answer comes before the range in this initializer, but the printed row has the range
    // first, as the expected text below shows.
    codes.push_back({0x8400, 0x8400, true, false, "a new setting, Hz", "refused", "1 Hz to 2 Hz"});
    std::string text;
    EXPECT_TRUE(DocLists::CodeList(codes, &text));
    EXPECT_NE(text.find("| 8400 | yes | no | a new setting, Hz | 1 Hz to 2 Hz | refused |\n"), std::string::npos);
}

TEST(DocListsTest, ARowWithoutItsTextFailsTheList) {
    std::vector<RemoteParamCodes::CodeInfo> codes = {{0x8400, 0x8400, true, true, "", "the value set", ""}};
    std::string text;
    EXPECT_FALSE(DocLists::CodeList(codes, &text));
    // Family and table hold the same single row with a valid pattern, so the counts agree and only
    // the missing meaning can fail the list.
    const std::vector<DocLists::Family> families = {{"Test", {{"TEST:VALue?", nullptr, 0, "number", ""}}}};
    const std::vector<scpi_command_t> table = Terminated(families[0].rows);
    EXPECT_FALSE(DocLists::ScpiList(families, table.data(), &text));
}

}  // namespace

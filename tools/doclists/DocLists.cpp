/*
 * Turns the command and parameter tables into two markdown pages, held as strings, so the text can
 * be written to disk or compared with what is there. Each builder streams a fixed preamble, then
 * one table line per row with its free text escaped for a cell, and hands the page over through
 * its out parameter. Gaps in the tables do not stop a builder: it reports them on standard error,
 * finishes the page and returns false. Ranges come from the rows as they are when asked for, so
 * the model's limits have to be in force before the families are built.
 */
#include "tools/doclists/DocLists.h"

#include "remote/pclink/PcLinkAddresses.h"
#include "remote/scpi/commands/ScpiContext.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace DocLists {
namespace {

// A table cell: '|' would end it.
std::string Cell(const char* text) {
    // Null counts as empty text, so optional table fields can be passed as they are. A bar gets a
    // backslash in front: the form 1|0 comes out as 1\|0 and stays in one column.
    std::string s;
    for (const char* p = text ? text : ""; *p; ++p) s += *p == '|' ? std::string("\\|") : std::string(1, *p);
    return s;
}

// Null or empty text gives an empty cell rather than a pair of backquotes with nothing between
// them.
std::string Code(const char* text) { return text && *text ? "`" + Cell(text) + "`" : ""; }

// Lower-case digits with no prefix, the way the page tells readers to type a code: 0x8400 gives
// 8400. Sixteen bytes leave ample room for a 32-bit value's eight digits and the terminator.
std::string Hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

// Ends with a blank line, so the sentence with the pattern count that ScpiList adds next starts a
// paragraph of its own.
const char* const kScpiHead =
    "# SCPI commands\n\n"
    "Printed from the command tables of `remote/scpi/commands/` and the parameter table of\n"
    "`functions/RemoteParamCodes.cpp` by `tools/doclists`: the test `doc_lists` fails while this file differs\n"
    "from them, `cmake --build build --target doc-lists` writes it anew. Back to the [README](../README.md).\n\n";

// Begins in lower case because it continues the sentence "The N patterns: " that ScpiList prints
// before it. It ends on the header of the units table, so the unit rows have to be the very next
// output.
const char* const kScpiRules =
    "upper case is the short form, the whole word the long one, matched without regard\n"
    "to case; `#` is a number suffix (the channel, 1 or 2, of `CHANnel#` and `WARB#`), 1 when left out; a final\n"
    "`?` makes a query. A set takes the parameter shown, a query answers in the form shown. \"Takes\" is what a\n"
    "set accepts on the 200 MHz model (DDS200M), or the rule it follows; a value past an entry's bounds is\n"
    "set to the nearest bound, and the query then answers what was set. `(code N)` is the PC-link parameter\n"
    "code a set goes through ([pclink-codes.md](pclink-codes.md)).\n\n"
    "## Replies\n\n"
    "Every reply ends with CR LF (`\\r\\n`); the replies of the queries of one message are joined by `;` before\n"
    "it. A `number` is written as `%-13.6e`: `1.000000e+03` and one pad space to 13 characters, so the bytes\n"
    "are `1.000000e+03 \\r\\n` (`-1.000000e+03\\r\\n` needs no pad). An `integer` is decimal, `1|0` one digit,\n"
    "a keyword its long form as the list shows it (`SYNChronization`), a text as it stands, a block `#`, the\n"
    "digit count of the length, the length and the bytes (`#42140` and 2140 bytes). A query that fails\n"
    "replies nothing, so the next read finds nothing, and queues its error.\n\n"
    "## Errors\n\n"
    "`SYSTem:ERRor?` takes the newest entry first. One command queues:\n\n"
    "| what went wrong | entries, newest last |\n|---|---|\n"
    "| a header no pattern matches (the rest of that message is not run) | -113 |\n"
    "| a channel suffix other than 1 or 2 | -108 |\n"
    "| a parameter missing | -109, -109 (the reader's, then the command's) |\n"
    "| a parameter of the wrong kind, a number past a double, a keyword the list lacks | the reader's (-104, -224), then -109 |\n"
    "| a unit of another kind | -224 (`CHANnel#:PULSe:FALL`: -224 twice; the DIGital commands: -109) |\n"
    "| a tag past the command's limit, a number a handler refuses | -224 |\n"
    "| a value the settings record's check of its field refuses, a code the instrument refuses | -222 |\n\n"
    "A refused command changes nothing.\n\n"
    "## Units\n\n"
    "A number may carry a unit of the kind shown, matched without regard to case:\n\n"
    "| kind | units |\n|---|---|\n";

}  // namespace

// Titles and order here become the sections of the page. Together the families have to hold as
// many rows as the command table, or ScpiList returns false; a new group of commands therefore
// needs an entry here too.
std::vector<Family> Families() {
    // The channel rows made anew, so their ranges are those of the model now in force.
    return {
        {"System", ScpiSystemRows()},
        {"Channels", ScpiChannelRowsOf(RemoteParamCodes::ScpiParams())},
        {"Digital output, screen and wave uploads", ScpiDigitalRows()},
        {"Panel keys", ScpiKeyRows()},
    };
}

// Prints the families, not the table itself; the table supplies the total that the listed rows are
// checked against. The page is stored in out even when the result is false.
bool ScpiList(const std::vector<Family>& families, const scpi_command_t* table, std::string* out) {
    std::ostringstream s;
    size_t total = 0;
    // The table carries no length: a row with a null pattern ends it, and without that row the
    // count would run past the array.
    for (const scpi_command_t* c = table; c->pattern; ++c) ++total;
    s << kScpiHead << "The " << total << " patterns: " << kScpiRules;
    // The map gathers the unit names of each kind but sorts by kind, so the separate vector keeps
    // the kinds in the order in which the unit table first names them.
    std::map<std::string, std::string> kinds;
    std::vector<std::string> order;
    for (const scpi_unit_def_t* u = scpi_units_def; u->name; ++u) {
        const std::string kind = ScpiUnitKindName(u->unit);
        // This test has to come before the next line, where indexing the map creates the entry.
        if (!kinds.count(kind)) order.push_back(kind);
        // An empty entry gets just the opening backquote, a later name a comma before it, so units
        // A and B of one kind end up as two quoted names in one cell.
        kinds[kind] += (kinds[kind].empty() ? "`" : ", `") + std::string(u->name) + "`";
    }
    // No blank line may come before these rows, since it would cut them off from the table header
    // that ends the rules.
    for (const std::string& k : order) s << "| " << k << " | " << kinds[k] << " |\n";
    size_t listed = 0;
    bool whole = true;
    for (const Family& f : families) {
        // The leading newline leaves a blank line after the previous table, which closes it before
        // the new heading.
        s << "\n## " << f.title
          << "\n\n| pattern | parameter or reply | takes | sets, does or returns |\n|---|---|---|---|\n";
        for (const scpi_command_t& c : f.rows) {
            // A row without a pattern has nothing to show, so it is left out of both the page and
            // the listed count.
            if (!c.pattern || !*c.pattern) {
                std::fprintf(stderr, "doclists: a row of %s has no pattern\n", f.title);
                whole = false;
                continue;
            }
            // A row without a meaning is still printed and counted. It fails the list by itself,
            // without also setting off the count check below.
            if (!c.meaning || !*c.meaning) {
                std::fprintf(stderr, "doclists: %s has no meaning in its table\n", c.pattern);
                whole = false;
            }
            s << "| `" << Cell(c.pattern) << "` | " << Code(c.form) << " | " << Cell(c.range) << " | "
              << Cell(c.meaning) << " |\n";
            ++listed;
        }
    }
    // Catches a command that is in the table but in no family, or the reverse: with 100 patterns
    // in the table and 98 rows printed, both numbers are reported and the list fails.
    if (listed != total) {
        std::fprintf(stderr, "doclists: the families list %zu patterns, the table holds %zu\n", listed, total);
        whole = false;
    }
    *out = s.str();
    return whole;
}

// Works as ScpiList does, but there is no second table to count against: only a code without its
// text makes the result false. The address rows at the end are printed unchecked.
bool CodeList(const std::vector<RemoteParamCodes::CodeInfo>& codes, std::string* out) {
    std::ostringstream s;
    s << "# PC-link parameter codes\n\n"
         "Printed from the code table of `functions/RemoteParamCodes.cpp` and the address table of\n"
         "`remote/pclink/PcLinkAddresses.h` by `tools/doclists`: the test `doc_lists` fails while this file\n"
         "differs from them, `cmake --build build --target doc-lists` writes it anew. Back to the\n"
         "[README](../README.md).\n\n"
         "Codes are hexadecimal (`tools/pclink write 8009 2500`, `tools/pclink read 8009`; `--ch 1` is CH2).\n"
         "The value travels as a number (a double); an integer setting takes it cut toward zero. A write\n"
         "through an entry of a function group meets that entry's own range, as a value typed on the panel\n"
         "does: a value past a bound is set to the bound and the write still answers 0. \"Takes\" is what a\n"
         "write accepts on the 200 MHz model (DDS200M), or the rule it follows. A write the table does not\n"
         "take, or a value it refuses, answers -98 and changes nothing; a read it does not take answers -100.\n"
         "A read answers state 0 and the value as an 8-byte double at data offset 10. A read of any code but\n"
         "8001 switches the channel's output to the state it has before and after, which refreshes both\n"
         "channels' groups: it takes about as long as a write.\n\n"
         "| code | write | read | what a write sets | takes | what a read answers |\n|---|---|---|---|---|---|\n";
    bool whole = true;
    for (const RemoteParamCodes::CodeInfo& c : codes) {
        // The row is still printed with an empty cell, so one run names every code that lacks its
        // text.
        if (!c.what || !*c.what) {
            std::fprintf(stderr, "doclists: code %x has no text in its table\n", c.first);
            whole = false;
        }
        // One entry may cover a run of codes: first 0x8400 and last 0x8403 print as 8400-8403,
        // while equal ends print the single code.
        s << "| " << Hex(c.first) << (c.last != c.first ? "-" + Hex(c.last) : std::string()) << " | "
          << (c.writes ? "yes" : "no") << " | " << (c.reads ? "yes" : "no") << " | " << Cell(c.what) << " | "
          << Cell(c.range.c_str()) << " | " << Cell(c.answers) << " |\n";
    }
    s << "\n## Other addresses\n\n"
         "Commands 4 and 5 with an address that is not a parameter code (bit 15 clear). A write's answer\n"
         "state and a read's answer state and data:\n\n"
         "| address | write (command 4) | read (command 5) |\n|---|---|---|\n";
    for (const PcLinkAddresses::Address& a : PcLinkAddresses::kAddresses)
        s << "| " << Hex(a.addr) << " | " << Cell(a.write) << " | " << Cell(a.read) << " |\n";
    // The catch-all answers belong to no one address, so they are held apart from the address
    // array and close the table as its last row.
    s << "| any other | " << Cell(PcLinkAddresses::kOtherWrite) << " | " << Cell(PcLinkAddresses::kOtherRead)
      << " |\n";
    *out = s.str();
    return whole;
}

}  // namespace DocLists

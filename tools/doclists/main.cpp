// Prints doc/scpi-commands.md from the SCPI command tables and
// doc/pclink-codes.md from the parameter-code table, and checks or writes
// them: doclists --check DOC_DIR | --write DOC_DIR.
#include "functions/RemoteParamCodes.h"
#include "remote/scpi/commands/ScpiContext.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Family {
    const char* title;
    const std::vector<scpi_command_t>& (*rows)();
};
const Family kFamilies[] = {
    {"System", ScpiSystemRows},
    {"Channels", ScpiChannelRows},
    {"Digital output, screen and wave uploads", ScpiDigitalRows},
    {"Panel keys", ScpiKeyRows},
};

// A table cell: '|' would end it.
std::string Cell(const char* text) {
    std::string s;
    for (const char* p = text ? text : ""; *p; ++p) s += *p == '|' ? std::string("\\|") : std::string(1, *p);
    return s;
}

std::string Code(const char* text) { return text && *text ? "`" + Cell(text) + "`" : ""; }

bool ScpiList(std::string* out) {
    std::ostringstream s;
    size_t total = 0;
    for (const scpi_command_t* c = scpi_commands; c->pattern; ++c) ++total;
    s << "# SCPI commands\n\n"
         "Printed from the command tables of `remote/scpi/commands/` by `tools/doclists`: the test `doc_lists`\n"
         "fails while this file differs from them, `cmake --build build --target doc-lists` writes it anew.\n"
         "Back to the [README](../README.md).\n\n"
      << "The " << total << " patterns: upper case is the short form, the whole word the long one, matched\n"
         "without regard to case; `#` is a number suffix (the channel, 1 or 2, of `CHANnel#` and `WARB#`), 1\n"
         "when left out; a final `?` makes a query. A set takes the parameter shown, a query answers in the form\n"
         "shown. A refused command changes nothing and queues its error for `SYSTem:ERRor?`. `(code N)` is the\n"
         "PC-link parameter code a set goes through ([pclink-codes.md](pclink-codes.md)).\n\n"
         "## Units\n\n"
         "A number may carry a unit of the kind shown, matched without regard to case:\n\n"
         "| kind | units |\n|---|---|\n";
    std::map<std::string, std::string> kinds;
    std::vector<std::string> order;
    for (const scpi_unit_def_t* u = scpi_units_def; u->name; ++u) {
        const std::string kind = ScpiUnitKindName(u->unit);
        if (!kinds.count(kind)) order.push_back(kind);
        kinds[kind] += (kinds[kind].empty() ? "`" : ", `") + std::string(u->name) + "`";
    }
    for (const std::string& k : order) s << "| " << k << " | " << kinds[k] << " |\n";
    size_t listed = 0;
    bool whole = true;
    for (const Family& f : kFamilies) {
        s << "\n## " << f.title << "\n\n| pattern | parameter or reply | sets, does or returns |\n|---|---|---|\n";
        for (const scpi_command_t& c : f.rows()) {
            if (!c.meaning || !*c.meaning) {
                std::fprintf(stderr, "doclists: %s has no meaning in its table\n", c.pattern);
                whole = false;
            }
            s << "| `" << Cell(c.pattern) << "` | " << Code(c.form) << " | " << Cell(c.meaning) << " |\n";
            ++listed;
        }
    }
    if (listed != total) {
        std::fprintf(stderr, "doclists: the families list %zu patterns, the table holds %zu\n", listed, total);
        whole = false;
    }
    *out = s.str();
    return whole;
}

std::string Hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

bool CodeList(std::string* out) {
    std::ostringstream s;
    s << "# PC-link parameter codes\n\n"
         "Printed from the code table of `functions/RemoteParamCodes.cpp` by `tools/doclists`: the test\n"
         "`doc_lists` fails while this file differs from it, `cmake --build build --target doc-lists` writes\n"
         "it anew. Back to the [README](../README.md).\n\n"
         "Codes are hexadecimal (`tools/pclink write 8009 2500`, `tools/pclink read 8009`; `--ch 1` is CH2).\n"
         "The value travels as a number; a write through an entry of a function group meets that entry's\n"
         "own range, as a value typed on the panel does. A write or read the table does not take is refused\n"
         "(-98 or -100).\n\n"
         "| code | write | read | what it sets |\n|---|---|---|---|\n";
    bool whole = true;
    for (const RemoteParamCodes::CodeInfo& c : RemoteParamCodes::Codes()) {
        if (!c.what || !*c.what) {
            std::fprintf(stderr, "doclists: code %x has no text in its table\n", c.first);
            whole = false;
        }
        s << "| " << Hex(c.first) << (c.last != c.first ? "-" + Hex(c.last) : std::string()) << " | "
          << (c.writes ? "yes" : "no") << " | " << (c.reads ? "yes" : "no") << " | " << Cell(c.what) << " |\n";
    }
    *out = s.str();
    return whole;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first line that differs, with both texts of it.
void ShowDifference(const std::string& path, const std::string& want, const std::string& have) {
    std::istringstream a(want), b(have);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
        if (!ga && !gb) return;
        if (!ga || !gb || la != lb) {
            std::fprintf(stderr, "doclists: %s differs from its table at line %d:\n  table: %s\n  file:  %s\n",
                         path.c_str(), n, ga ? la.c_str() : "(end)", gb ? lb.c_str() : "(end)");
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--check") != 0 && std::strcmp(argv[1], "--write") != 0)) {
        std::fprintf(stderr, "usage: doclists --check DOC_DIR | --write DOC_DIR\n");
        return 2;
    }
    const bool write = std::strcmp(argv[1], "--write") == 0;
    const struct {
        const char* file;
        bool (*make)(std::string*);
    } kLists[] = {{"scpi-commands.md", ScpiList}, {"pclink-codes.md", CodeList}};
    int status = 0;
    for (const auto& l : kLists) {
        std::string text;
        if (!l.make(&text)) status = 1;
        const std::string path = std::string(argv[2]) + "/" + l.file;
        if (write) {
            std::ofstream(path, std::ios::binary) << text;
            std::printf("doclists: wrote %s\n", path.c_str());
        } else if (FileText(path) != text) {
            ShowDifference(path, text, FileText(path));
            std::fprintf(stderr, "doclists: cmake --build BUILD --target doc-lists writes it anew\n");
            status = 1;
        }
    }
    return status;
}

// Prints doc/scpi-commands.md from the SCPI command tables and
// doc/pclink-codes.md from the parameter-code table, for the 200 MHz model,
// and checks or writes them: doclists --check DOC_DIR | --write DOC_DIR.
#include "core/cal/CChCharacter.h"
#include "remote/scpi/commands/ScpiContext.h"
#include "tools/doclists/DocLists.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Decides the ranges printed in both pages. The preambles name this model in fixed text, so a
// change here needs the same change there.
constexpr const char* kModel = "DDS200M";

// The families are built inside this call, so they pick up the limits that main has set by then.
bool ScpiDoc(std::string* out) { return DocLists::ScpiList(DocLists::Families(), scpi_commands, out); }
bool CodeDoc(std::string* out) { return DocLists::CodeList(RemoteParamCodes::Codes(), out); }

// Binary mode keeps line ends as they are for an exact comparison. A file that cannot be opened
// reads as empty text, so a missing page shows up as a difference in a check.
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
        // Both texts advance on every pass, and the two flags tell a text that has ended from one
        // with an empty line there.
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
    // Wrong usage exits with 2, which keeps it apart from the 1 of a failed list or a differing
    // file.
    if (argc != 3 || (std::strcmp(argv[1], "--check") != 0 && std::strcmp(argv[1], "--write") != 0)) {
        std::fprintf(stderr, "usage: doclists --check DOC_DIR | --write DOC_DIR\n");
        return 2;
    }
    // Has to come before the loop, because the rows take their ranges from the limits in force
    // when they are built.
    if (!CChCharacter::UseModelLimits(kModel)) {
        std::fprintf(stderr, "doclists: no model %s\n", kModel);
        return 1;
    }
    const bool write = std::strcmp(argv[1], "--write") == 0;
    const struct {
        const char* file;
        bool (*make)(std::string*);
    } kLists[] = {{"scpi-commands.md", ScpiDoc}, {"pclink-codes.md", CodeDoc}};
    int status = 0;
    // A failure only sets the status and the loop goes on, so one run reports on both pages.
    for (const auto& l : kLists) {
        std::string text;
        // An incomplete list is still written or compared; the exit status alone carries the
        // failure.
        if (!l.make(&text)) status = 1;
        const std::string path = std::string(argv[2]) + "/" + l.file;
        if (write) {
            // The temporary stream is flushed and closed at the end of this statement, before the
            // message is printed.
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

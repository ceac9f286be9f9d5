#include "shell/menus/SYSInfo.h"

#include "platform/seams/Root.h"

#include <cstring>

char SYSInfo[SYSINFO_LINES][SYSINFO_SIZE];

namespace {
constexpr int kReadLimit = 120;  // with the terminator: 119 bytes per read
}  // namespace

void ReadSYSInfo(FILE* file) {
    for (char* entry : SYSInfo) {
        char text[kReadLimit] = {};
        if (!std::fgets(text, kReadLimit, file)) text[0] = '\0';
        if (char* end = std::strstr(text, "\r\n")) *end = '\0';
        // The board's 8-bit encoding is UTF-8, as the file's: taken as it is.
        std::memset(entry, 0, SYSINFO_SIZE);
        std::memcpy(entry, text, std::strlen(text));
    }
    if (SYSInfo[4][0] == '\0') std::strcpy(SYSInfo[4], "**");
}

void InitSYSInfo() {
    FILE* file = std::fopen(Root::Path(kSysInfoPath).c_str(), "re");
    if (!file) return;
    ReadSYSInfo(file);
    std::fclose(file);
}

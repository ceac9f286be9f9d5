// The system-information reader on any file.
#include "shell/menus/SYSInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!file) return 0;
    std::memset(SYSInfo, 0, sizeof SYSInfo);
    ReadSYSInfo(file);
    std::fclose(file);
    // Every entry stays a terminated text inside its 128 bytes.
    for (const char* entry : SYSInfo)
        if (!std::memchr(entry, '\0', SYSINFO_SIZE) || std::strlen(entry) > 119) std::abort();
    return 0;
}

// Settings images from outside: a refused image changes nothing; an accepted
// one passes the field checks, is taken as it is, and saves and loads back
// equal. An input of one byte 1 and an image is sealed first (magic and check
// word set), so the field checks see images the check word would not let by.
#include "core/HWinfoCheck.h"
#include "core/HWinfoStore.h"
#include "platform/RegularFile.h"
#include "platform/Root.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

const char* kSavePath = "/home/root/fuzz.set";

void SetUpOnce() {
    static bool done = [] {
        char dir[] = "/tmp/wavegen-fuzz-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        setenv("WAVEGEN_ROOT", dir, 1);
        Root::Reload();
        // The save creates only the last folder of its path.
        mkdir(Root::Path("/home").c_str(), 0755);
        return true;
    }();
    (void)done;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    std::string image(reinterpret_cast<const char*>(data), size);
    if (size == size_t(kHWinfoSize) + 1 && data[0] == 1) {
        image.erase(0, 1);
        std::memcpy(&image[4], kHWinfoMagic, sizeof kHWinfoMagic);
        const uint32_t word = HWinfoCheckWord(reinterpret_cast<const unsigned char*>(image.data()));
        std::memcpy(&image[0], &word, sizeof word);
    }
    if (image.size() > size_t(kHWinfoSize) + 1) image.resize(kHWinfoSize + 1);

    PreSetHWI();
    const HWinfoRecord before = HWinfo;
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
    if (!LoadSysParamData(bytes, int(image.size()), false)) {
        Check(std::memcmp(&HWinfo, &before, kHWinfoSize) == 0);
        return 0;
    }
    Check(HWinfoCheck::Passes(HWinfo));
    Check(std::memcmp(&HWinfo, bytes, kHWinfoSize) == 0);

    const HWinfoRecord accepted = HWinfo;
    ForceSaveSysParam(kSavePath);
    QByteArray saved;
    Check(RegularFile::Read(Root::Path(kSavePath), kHWinfoSize + 1, saved));
    PreSetHWI();
    Check(LoadSysParamData(reinterpret_cast<const unsigned char*>(saved.constData()), saved.size(), false));
    Check(std::memcmp(&HWinfo, &accepted, kHWinfoSize) == 0);
    return 0;
}

// Settings images from outside: a refused image changes nothing; an accepted
// one passes the field checks, is taken as it is, and saves and loads back
// equal. An input of one byte 1 and an image is sealed first (magic and check
// word set), so the field checks see images the check word would not let by;
// one byte 2 and an image also gets the running build's stamp. The same bytes
// then go the ".set" road, as a file on a disk: loaded only when the image
// road with the build check takes them too, and refused without a change.
#include "core/hw/CSetParam.h"
#include "core/record/HWinfoCheck.h"
#include "core/record/HWinfoStore.h"
#include "platform/seams/RegularFile.h"
#include "platform/seams/Root.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

const char* kSavePath = "/home/root/fuzz.set";
const char* kDiskPath = "/home/root/disk.set";

void SetUpOnce() {
    static bool done = [] {
        char dir[] = "/tmp/wavegen-fuzz-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        setenv("WAVEGEN_ROOT", dir, 1);
        Root::Reload();
        // The save creates only the last folder of its path; the disk file
        // is written into it before.
        mkdir(Root::Path("/home").c_str(), 0755);
        mkdir(Root::Path("/home/root").c_str(), 0755);
        return true;
    }();
    (void)done;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void WriteRaw(const char* boardPath, const std::string& bytes) {
    FILE* f = std::fopen(Root::Path(boardPath).c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The ".set" road of the storage menu and the user keys.
void SetFileRoad(const std::string& image) {
    WriteRaw(kDiskPath, image);
    PreSetHWI();
    const HWinfoRecord before = HWinfo;
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
    if (!LoadSysParam(kDiskPath)) {
        Check(std::memcmp(&HWinfo, &before, kHWinfoSize) == 0);
        PreSetHWI();
        Check(!LoadSysParamData(bytes, int(image.size()), true));
        return;
    }
    Check(image.size() == size_t(kHWinfoSize));
    Check(std::memcmp(&HWinfo, bytes, kHWinfoSize) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    std::string image(reinterpret_cast<const char*>(data), size);
    if (size == size_t(kHWinfoSize) + 1 && (data[0] == 1 || data[0] == 2)) {
        image.erase(0, 1);
        std::memcpy(&image[4], kHWinfoMagic, sizeof kHWinfoMagic);
        if (data[0] == 2) {
            auto* r = reinterpret_cast<HWinfoRecord*>(&image[0]);
            std::memset(r->BuildStamp, 0, sizeof r->BuildStamp);
            std::strncpy(r->BuildStamp, CSetParam::ReadSoftDate(), sizeof r->BuildStamp - 1);
        }
        const uint32_t word = HWinfoCheckWord(reinterpret_cast<const unsigned char*>(image.data()));
        std::memcpy(&image[0], &word, sizeof word);
    }
    if (image.size() > size_t(kHWinfoSize) + 1) image.resize(kHWinfoSize + 1);
    SetFileRoad(image);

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

// Language packs come from a folder anyone can write to. The first input byte
// chooses whether the check word is set right, so the checks behind it are
// reached too; the rest is the pack file. A pack that is taken must leave every
// slot on a text that ends inside the pool.
#include "Param/texts/CLan.h"
#include "Param/texts/LpkHead.h"
#include "core/record/CRC.h"
#include "testsupport/TempRoot.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const QString kPack = "/home/Language/Fuzz.lpk";

// The check word over the bytes after it, taken as 16-bit words of which the
// low byte counts (an odd last byte stays out).
uint32_t CheckWord(const uint8_t* bytes, size_t size) {
    std::vector<unsigned short> words(size / 2);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<unsigned short>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return CRC::Crc32(words.data(), words.size(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempRoot root;
    if (size < 1) return 0;
    std::vector<uint8_t> pack(data + 1, data + size);
    if ((data[0] & 1) && pack.size() >= sizeof(LPK_HEAD)) {
        // The header's sum chains into the pool's; the header is of even
        // length, so this is one sum over the file after the word itself.
        const uint32_t crc = CheckWord(pack.data() + 4, pack.size() - 4);
        std::memcpy(pack.data(), &crc, sizeof crc);
    }
    root.write(kPack, QByteArray(reinterpret_cast<const char*>(pack.data()), int(pack.size())));

    static std::vector<char> pool(LanMemSize);
    static const char* map[LanMapCount];
    std::memset(map, 0, sizeof map);
    if (!CLan::LoadLPK(kPack, map, LanMapCount, pool.data(), LanMemSize)) return 0;
    for (const char* slot : map) {
        if (!slot) continue;
        const bool inside = slot >= pool.data() && slot < pool.data() + pool.size();
        if (!inside || !std::memchr(slot, 0, pool.data() + pool.size() - slot)) std::abort();
    }
    return 0;
}

#pragma once
#include "Param/texts/CLan.h"

#include <cstddef>
#include <cstdint>

// Head of a language pack (".lpk"), little-endian; the pool part of
// dataSize bytes follows it. crc covers the bytes from name to the end of the
// pool part, taken as 16-bit words of which only the low byte counts.
#pragma pack(push, 1)
struct LPK_HEAD {
    uint32_t crc;
    char name[64];   // base name of the pack file, zero-padded, maybe unterminated
    char extra[64];  // zero-terminated; empty in the system's packs, never read
    int32_t count;   // slot offsets that matter
    int32_t dataSize;
    int32_t offset[LanMapCount];  // slot text offsets into the pool part
};
#pragma pack(pop)

static_assert(sizeof(LPK_HEAD) == 2896, "pack head size");
static_assert(offsetof(LPK_HEAD, name) == 4, "name offset");
static_assert(offsetof(LPK_HEAD, extra) == 68, "extra offset");
static_assert(offsetof(LPK_HEAD, count) == 132, "count offset");
static_assert(offsetof(LPK_HEAD, dataSize) == 136, "dataSize offset");
static_assert(offsetof(LPK_HEAD, offset) == 140, "offset table offset");

// The bytes the check word covers: everything after crc.
constexpr int LpkHeaderSize = sizeof(LPK_HEAD) - offsetof(LPK_HEAD, name);
static_assert(LpkHeaderSize == 2892, "checked header size");

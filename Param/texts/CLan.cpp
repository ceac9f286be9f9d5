/*
 * Keeps the texts of one language in a character pool and hands out the addresses of table slots
 * that point into it. InitMemHead must set the pool before SetLanguage or SetMSTR adds a text.
 * Each addition goes through AddOneStr, which reuses an equal text or appends a copy, and
 * MemValidSize then tells how much of the pool is filled.
 */
#include "Param/texts/CLan.h"

#include <QDebug>
#include <cstring>

namespace {

const char kEmpty[1] = "";

constexpr int kNameSlot0 = LanShortCount;  // name of menu text 0; alias and help follow
constexpr int kLastPromptCode = RUN_FILE_ERR;
constexpr int kPromptBase = TXT_ERROR_FIRST - 1;  // code 1 is the first prompt

int NameSlot(int i) { return kNameSlot0 + 3 * i; }

}  // namespace

const char* const CLan::EmptyText = kEmpty;

char LanMem[LanMemSize];
const char* LanMemMap[LanMapCount];
_MenuTEXT MenuTxt[LanMenuCount];

namespace {
// Slots are never null, not even before the first build.
const bool kMapCleared = (CLan::ClearLanMap(LanMemMap, LanMapCount), true);
}  // namespace

const char** CLan::TStr(LAN_INDEX i) { return TStrForMap(LanMemMap, i); }

const char** CLan::TStrForMap(const char** map, LAN_INDEX i) { return &map[i]; }

const _MenuTEXT* CLan::MStr(MSTR_INDEX i) { return MStrForMap(LanMemMap, &MenuTxt[i], i); }

_MenuTEXT* CLan::MStrForMap(const char** map, _MenuTEXT* record, MSTR_INDEX i) {
    const int slot = NameSlot(i);
    record->name = &map[slot];
    record->alias = &map[slot + 1];
    record->help = &map[slot + 2];
    return record;
}

const char** CLan::GetErroStr(RUN_INFO code) {
    // The store holds prompts for 1-8 only; anything else shows nothing.
    if (code < 1 || code > kLastPromptCode) return &LanMemMap[0];
    return &LanMemMap[kPromptBase + code];
}

void CLan::ClearLanMap(const char** map, int count) {
    for (int i = 0; i < count; ++i) map[i] = kEmpty;
}

void CLan::InitMemHead(char* pool) {
    memHead = pool;
    memPos = pool;
}

const char* CLan::AddOneStr(const char** map, int index, const char* text) {
    // Only slots below index are searched, so equal texts are shared fully only when slots are
    // filled in rising order.
    for (int p = 0; p < index; ++p)
        if (std::strcmp(map[p], text) == 0) return map[p];
    const size_t len = std::strlen(text);
    if (memPos + len + 1 < memHead + LanMemSize) {
        char* copy = memPos;
        std::memcpy(copy, text, len);
        // Steps over a terminator that is not written here: the pool must be zeroed before it is
        // filled, or texts run into old bytes.
        memPos += len + 1;
        return copy;
    }
    qDebug("\n\n\n\n!!!!!!!!!!LanMem memory overflow!!!!!!!!!!!\n\n\n\n");
    return kEmpty;
}

void CLan::SetLanguage(int index, const char* text) { LanMemMap[index] = AddOneStr(LanMemMap, index, text); }

void CLan::SetMSTR(int i, const char* name, const char* alias, const char* help) {
    const int slot = NameSlot(i);
    SetLanguage(slot, name);
    SetLanguage(slot + 1, alias);
    SetLanguage(slot + 2, help);
}

int CLan::MemValidSize() const {
    const long d = memPos - memHead;
    if (d < 0) return 0;
    // Rounds up to an even size: 7 bytes give 8.
    return int(d % 2 ? d + 1 : d);
}

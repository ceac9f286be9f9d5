/*
 * Holds the table that turns a scan code into a key code, together with the remote key lock. The
 * table is indexed by scan code, so the lock functions search it for a key code. The lock has two
 * independent parts: one shared deadline and a flag in each entry. Setting a flag does not start
 * the lock, and an expired deadline does not clear the flags, so the two query functions test the
 * deadline first.
 */
#include "shell/keys/KeyMap.h"

#include "Param/menu/KBD_KEY.h"
#include "shell/window/CSG.h"

#include <cstring>

KEY_MAP KeyMap[KEY_MAP_SIZE];
std::atomic<uint32_t> KeyLocalTimer{KEY_LOCK_NONE};
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<unsigned char>::is_always_lock_free);

namespace {

struct ScanRow {
    unsigned char scan;
    const char* name;
    KBD_KEY key;
};

// The front panel's scan codes. "Up" and "Down" are the knob's steps.
constexpr ScanRow kScanCodes[] = {
    {5, "F1", KEY_F1},          {0, "F2", KEY_F2},           {1, "F3", KEY_F3},
    {2, "F4", KEY_F4},          {3, "F5", KEY_F5},           {6, "F6", KEY_F6},
    {35, "Key0", KEY_0},        {18, "Key1", KEY_1},         {34, "Key2", KEY_2},
    {50, "Key3", KEY_3},        {17, "Key4", KEY_4},         {33, "Key5", KEY_5},
    {49, "Key6", KEY_6},        {16, "Key7", KEY_7},         {32, "Key8", KEY_8},
    {48, "Key9", KEY_9},        {19, "Dot", KEY_DOT},        {51, "Symbol", KEY_SIGN},
    {86, "Ch1", KEY_CH1},       {22, "Ch2", KEY_CH2},        {38, "Trigger", KEY_TRIGGER},
    {102, "SwapCh", KEY_CH_SWAP}, {4, "OtherPage", KEY_PAGE}, {52, "Storge", KEY_STORAGE},
    {53, "Right", KEY_RIGHT},   {37, "Left", KEY_LEFT},      {119, "Ok", KEY_OK},
    {170, "Up", KEY_KNOB_UP},   {173, "Down", KEY_KNOB_DOWN}, {84, "User", KEY_USER},
    {100, "Digital", KEY_DIGITAL}, {20, "Counter", KEY_COUNTER}, {85, "Mod", KEY_MOD},
    {101, "Sweep", KEY_SWEEP},  {21, "Bst", KEY_BURST},      {80, "Sine", KEY_SINE},
    {96, "Noise", KEY_NOISE},   {81, "Square", KEY_SQUARE},  {82, "Ramp", KEY_RAMP},
    {83, "Pulse", KEY_PULSE},   {97, "Arb", KEY_ARB},        {98, "Harmonic", KEY_HARMONIC},
    {99, "DC", KEY_DC},         {54, "Utility", KEY_UTILITY}, {70, "Help", KEY_HELP},
    {71, "Update", KEY_IDLE},   {36, "Preset", KEY_PRESET},
};
static_assert(sizeof kScanCodes / sizeof kScanCodes[0] == 47);

// Long press sends the code + 1 after 500 ms: Storage, Help.
constexpr unsigned char kLongPressScans[] = {52, 70};

// One test for every reader of the lock, safe across the 32-bit wrap of the
// clock.
bool LockHolds(uint32_t deadline) {
    // The two special values are tested before the subtraction, which would treat them as times.
    // With the deadline at 0x10 and the clock at 0xFFFFFFF0 the difference is 32, so the lock
    // holds; at clock 0x11 it is -1 and the lock has ended. A deadline must lie less than 2^31 ms
    // ahead, or the difference turns negative.
    if (deadline == KEY_LOCK_NONE) return false;
    if (deadline == KEY_LOCK_FOREVER) return true;
    return int32_t(deadline - uint32_t(clock_tick())) >= 0;
}

bool Flagged(const KEY_MAP& e) { return e.remoteLock.load(std::memory_order_relaxed) != 0; }

}  // namespace

void InitKeyMap() {
    // Scan codes missing from kScanCodes must read KEY_NONE, so the whole table is reset before
    // the rows go in.
    for (KEY_MAP& e : KeyMap) {
        e.name = "NULL";
        e.key = KEY_NONE;
        e.longPress = 0;
        e.remoteLock.store(0, std::memory_order_relaxed);
    }
    for (const ScanRow& r : kScanCodes) {
        KeyMap[r.scan].name = r.name;
        KeyMap[r.scan].key = r.key;
    }
    KeyMap[255].name = "Null";
    for (unsigned char scan : kLongPressScans) KeyMap[scan].longPress = 1;
}

void SetKeyLocalTimer(unsigned deadline) { KeyLocalTimer.store(deadline); }

void AddKeyLocalTimer(unsigned deadline) {
    uint32_t now = KeyLocalTimer.load();
    // A failed exchange reloads now, so a lock that another thread clears or makes endless in the
    // meantime is left as it is. The deadline is absolute and takes the old one's place.
    while (now != KEY_LOCK_NONE && now != KEY_LOCK_FOREVER && !KeyLocalTimer.compare_exchange_weak(now, deadline)) {
    }
}

bool IsKeyTimeLock() { return LockHolds(KeyLocalTimer.load()); }

bool SetRealKeyLock(int key, bool lock) {
    const unsigned char flag = lock ? 1 : 0;
    if (key == KEY_NONE) {
        for (KEY_MAP& e : KeyMap) e.remoteLock.store(flag, std::memory_order_relaxed);
        return true;
    }
    for (KEY_MAP& e : KeyMap) {
        if (e.key == key) {
            e.remoteLock.store(flag, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

bool GetRealKeyClock(unsigned char key) {
    if (!IsKeyTimeLock()) return false;
    if (key == KEY_NONE) {
        // Unmapped entries are passed over here, although SetRealKeyLock flags them too.
        for (const KEY_MAP& e : KeyMap)
            if (e.key != KEY_NONE && !Flagged(e)) return false;
        return true;
    }
    for (const KEY_MAP& e : KeyMap)
        if (e.key == key) return Flagged(e);
    return false;
}

bool GetRealKeyLockAll(unsigned char* bits, int len) {
    if (!bits || len < 0) return false;
    // Cleared before the lock test, so that a false return leaves zeros.
    std::memset(bits, 0, size_t(len));
    if (!IsKeyTimeLock()) return false;
    for (const KEY_MAP& e : KeyMap) {
        if (!Flagged(e)) continue;
        // The keys 48 and up follow the six soft keys without a gap.
        int n = (unsigned char)e.key.load();
        // Code 48 lands on bit 6, right after the soft keys. A flagged free entry, code 255, gives
        // bit 213 in byte 26, which the length test drops for a shorter buffer.
        if (n > 47) n -= 42;
        if (n / 8 < len) bits[n / 8] |= (unsigned char)(1u << (n % 8));
    }
    return true;
}

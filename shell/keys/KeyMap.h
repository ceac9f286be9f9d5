#pragma once
#include <atomic>
#include <cstdint>

// One entry of the front-panel key map, indexed by the FPGA's scan code.
// The key thread fills it when it starts; the GUI thread and the links read
// it, the links set the remote-lock flags: single words, each atomic.
struct KEY_MAP {
    const char* name;         // label only
    std::atomic<int> key;     // KBD_KEY code; 255 marks a free scan code
    std::atomic<unsigned char> longPress;
    std::atomic<unsigned char> remoteLock;
};

constexpr int KEY_MAP_SIZE = 256;
extern KEY_MAP KeyMap[KEY_MAP_SIZE];

// Fills the map: the mapped scan codes, long press on Storage and Help, every
// remote-lock flag clear.
void InitKeyMap();

// Deadline of the remote key lock in program-clock ms: 0 none, 0xFFFFFFFF
// without end.
extern std::atomic<uint32_t> KeyLocalTimer;
constexpr uint32_t KEY_LOCK_NONE = 0;
constexpr uint32_t KEY_LOCK_FOREVER = 0xFFFFFFFFu;

void SetKeyLocalTimer(unsigned deadline);
// Extends a running timed lock; no lock and a lock without end stay.
void AddKeyLocalTimer(unsigned deadline);
// The remote key lock is in force.
bool IsKeyTimeLock();
// Code 255 flags all 256 entries; else the first entry with the code.
// False when no entry has the code.
bool SetRealKeyLock(int key, bool lock);
// While the lock is in force: the key's flag (255: every mapped key flagged).
bool GetRealKeyClock(unsigned char key);
// The flags as a bit set over len bytes; false (all zero) while the lock is
// not in force.
bool GetRealKeyLockAll(unsigned char* bits, int len);

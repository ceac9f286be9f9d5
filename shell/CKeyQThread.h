#pragma once
#include <atomic>

// The key thread. For now only the front-panel key lock that the key
// interrupt reads: while it is set every front-panel key is dropped before it
// enters the key ring. It is one flag, not a count: one clear ends any number
// of sets.
class CKeyQThread {
public:
    static void SetKeyBoardLock(bool locked) { keyBoardLock.store(locked); }
    static bool KeyBoardLock() { return keyBoardLock.load(); }

private:
    static std::atomic<bool> keyBoardLock;  // written on the GUI thread, read by the key interrupt
};

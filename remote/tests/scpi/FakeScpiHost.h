#pragma once
// A main window for the SCPI worker that records what reaches it, with the
// key thread's remote key locks.
#include "Param/menu/KBD_KEY.h"
#include "core/state/CSysParam.h"
#include "remote/tests/FakeCommHost.h"

#include <string>

class FakeScpiHost : public FakeHostOf<CommHost> {
public:
    // Remote key locks as the key thread keeps them: soft keys 0-5 at bits
    // 0-5, codes 48-95 from bit 6 on.
    bool SetRealKeyLock(int key, bool on) override {
        FakeHostOf<CommHost>::SetRealKeyLock(key, on);
        const int bit = key < 6 ? key : key - 48 + 6;
        if (bit >= 0 && bit < 256) locks[bit] = on;
        return true;
    }
    int GetRealKeyClock(int key) override {
        const int bit = key < 6 ? key : key - 48 + 6;
        return bit >= 0 && bit < 256 && locks[bit] ? 1 : 0;
    }
    void GetRealKeyLockAll(unsigned char flags[32]) override {
        for (int i = 0; i < 256; ++i)
            if (locks[i]) flags[i / 8] |= (1 << (i % 8));
            else flags[i / 8] &= ~(1 << (i % 8));
    }
    bool locks[256] = {};
};

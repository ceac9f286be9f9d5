#pragma once
// A main window for the SCPI worker that records what reaches it.
#include "Param/menu/KBD_KEY.h"
#include "core/state/CSysParam.h"
#include "remote/scpi/worker/ScpiHost.h"
#include "remote/tests/FakeCommHost.h"

#include <string>

class FakeScpiHost : public FakeHostOf<ScpiHost> {
public:
    void KeyStepSlots(int key) override { Note("stepkey " + std::to_string(key)); }
    void remoteArbSlots(const QByteArray& bytes, int ch, bool IsBaseWave, bool en) override {
        Note("arb " + std::to_string(bytes.size()) + " " + std::to_string(ch) + (IsBaseWave ? " base" : " mod") +
             (en ? " en" : ""));
        arbs.push_back(bytes);
    }
    void SetBrightness(int level) override { Note("brightness " + std::to_string(level)); }
    // The real sets, as the main window makes them.
    bool WriteEntries(int ch, std::initializer_list<RemoteParamCodes::EntryWrite> writes) override {
        return RemoteParamCodes::WriteEntries(SysParam, ch, writes, [this] { KeySlots(KEY_REMOTE_CHANGED); });
    }
    // Remote key locks as the key thread keeps them: soft keys 0-5 at bits
    // 0-5, codes 48-95 from bit 6 on.
    bool SetRealKeyLock(int key, bool on) override {
        FakeHostOf<ScpiHost>::SetRealKeyLock(key, on);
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
    std::vector<QByteArray> arbs;
};

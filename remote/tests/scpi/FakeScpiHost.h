#pragma once
// A main window for the SCPI worker that records what reaches it.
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
    std::vector<QByteArray> arbs;
};

/*
 * Carries the worker's requests to the instrument's face through m_host. Key presses are queued
 * and return at once, so their lambdas copy the key; the waiting calls capture by reference, as
 * their arguments outlive the wait.
 */
#include "remote/scpi/worker/scpi_comm.h"

#include "functions/RemoteFace.h"
#include "remote/pclink/CommHost.h"

#include <cstring>

void scpi_comm::emitSendKey(int key) {
    m_host->OnGui([key](RemoteFace& f) { f.Key(key); }, CommHost::Hop::Queue);
}

void scpi_comm::emitStepKey(int key) {
    m_host->OnGui([key](RemoteFace& f) { f.StepKey(key); }, CommHost::Hop::Queue);
}

bool scpi_comm::emitRemoteArb(const QByteArray& bytes, int ch, bool IsBaseWave, bool en) {
    return m_host->Ask([&](RemoteFace& f) { return f.ScpiLoadWave(bytes, ch, IsBaseWave, en); }, false);
}

void scpi_comm::emitPrintfscreen_sig(QImage* pix) {
    m_host->OnGui([&](RemoteFace& f) { f.Screenshot(pix); });
}

void scpi_comm::emitRemoteWriteParam(int* IsOk, int ch, int addr, void* pvl) {
    double value;
    // Copied bytewise, so pvl needs no alignment for a double.
    std::memcpy(&value, pvl, sizeof value);
    *IsOk = m_host->Ask([&](RemoteFace& f) { return f.WriteParam(ch, addr, value); }, false) ? 1 : 0;
}

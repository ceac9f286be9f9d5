#include "remote/scpi/worker/scpi_comm.h"

#include "remote/scpi/worker/ScpiHost.h"

void scpi_comm::emitSendKey(int key) {
    ScpiHost* host = m_host;
    host->OnGui([host, key](RemoteFace&) { host->KeySlots(key); }, CommHost::Hop::Queue);
}

void scpi_comm::emitStepKey(int key) {
    ScpiHost* host = m_host;
    host->OnGui([host, key](RemoteFace&) { host->KeyStepSlots(key); }, CommHost::Hop::Queue);
}

void scpi_comm::emitRemoteArb(const QByteArray& bytes, int ch, bool IsBaseWave, bool en) {
    m_host->OnGui([&](RemoteFace&) { m_host->remoteArbSlots(bytes, ch, IsBaseWave, en); });
}

void scpi_comm::emitPrintfscreen_sig(QImage* pix) {
    m_host->OnGui([&](RemoteFace&) { m_host->printfscreen(pix); });
}

void scpi_comm::emitRemoteWriteParam(int* IsOk, int ch, int addr, void* pvl) {
    *IsOk = 0;
    m_host->OnGui([&](RemoteFace&) { m_host->RemoteWriteParam(IsOk, ch, addr, pvl); });
}

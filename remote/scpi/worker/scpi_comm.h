#pragma once
#include <QByteArray>

class QImage;
class CommHost;

// The worker's bridge to the instrument: each call is one act of the face on
// the GUI thread. Keys are queued and the worker goes on; arbitrary waves,
// screen grabs and parameter writes wait until the GUI thread has run them.
class scpi_comm {
public:
    explicit scpi_comm(CommHost* host) : m_host(host) {}

    // A remote key: dispatched even while the panel is locked.
    void emitSendKey(int key);
    // A front-panel key word: dropped while a link holds the panel.
    void emitStepKey(int key);
    // False when the wave was refused.
    bool emitRemoteArb(const QByteArray& bytes, int ch, bool IsBaseWave, bool en);
    void emitPrintfscreen_sig(QImage* pix);
    // *IsOk := 1 applied, 0 refused; pvl points at an 8-byte double.
    void emitRemoteWriteParam(int* IsOk, int ch, int addr, void* pvl);

    CommHost* host() const { return m_host; }

private:
    CommHost* m_host;
};

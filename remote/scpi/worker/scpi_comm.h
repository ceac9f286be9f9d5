#pragma once
#include <QByteArray>

class QImage;
class ScpiHost;

// The worker's bridge to the main window. Keys are queued to the GUI thread
// and the worker goes on; arbitrary waves, screen grabs and parameter writes
// wait until the GUI thread has run them.
class scpi_comm {
public:
    explicit scpi_comm(ScpiHost* host) : m_host(host) {}

    // KeySlots: dispatched even while the panel is locked.
    void emitSendKey(int key);
    // KeyStepSlots: dropped while a link holds the panel.
    void emitStepKey(int key);
    void emitRemoteArb(const QByteArray& bytes, int ch, bool IsBaseWave, bool en);
    void emitPrintfscreen_sig(QImage* pix);
    // *IsOk := 1 applied, 0 refused; pvl points at an 8-byte double.
    void emitRemoteWriteParam(int* IsOk, int ch, int addr, void* pvl);

    ScpiHost* host() const { return m_host; }

private:
    ScpiHost* m_host;
};

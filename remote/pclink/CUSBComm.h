#pragma once
#include "platform/seams/ThreadWake.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class CComm;
class CommHost;
class QThread;

// The PC link over the USB device port: loads the gadget driver, opens its
// node and runs a reader thread that hands each 512-byte transfer to its
// engine; the answers go back through the node. Every call the engine makes
// into the main window or the core waits on the GUI thread.
class CUSBComm : public QObject {
public:
    explicit CUSBComm(CommHost* host);
    // Closes the node if still open; Stop must have ended the reader first.
    ~CUSBComm() override;

    // The node of the running model into Bandwidth.DevPath, through the face.
    static void init_usb_dev();

    int SendData(const unsigned char* data, int len);
    int READ(unsigned char* buf, unsigned int size);

    // The owner's stop: asks the reader to end, wakes it from a blocking read
    // with a signal, and waits for the thread, running the GUI thread's queued
    // work meanwhile so a reader waiting on it can finish. Then delete.
    void Stop();
    bool Running() const { return m_run.load() > 0; }

public slots:
    void slotOfThread();

private:
    std::unique_ptr<CComm> m_comm;
    CommHost* m_host;
    std::atomic<int> m_run{0};
    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_finished{false};
    bool m_error = false;
    unsigned char m_buf[512] = {};
    QThread* m_thread = nullptr;
    ThreadWake m_wake;  // ends the reader's blocking read at a stop
};

#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include "platform/seams/ThreadWake.h"

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QThread;
class CommHost;
class scpi_comm;
class UsbtmcTransport;
struct scpi_queue_msg;

// The last wave upload (the armed uploads are ScpiUploads').
extern QByteArray WriteData;

// 1 while the USB device port serves USBTMC, 0 while it serves the PC link.
// Written by the main window, read by the USBTMC reader, which ends when it
// is no longer 1.
extern std::atomic<unsigned char> isTmc;

// The SCPI worker: loads the USBTMC gadget driver, starts the USBTMC reader,
// the LAN-carrier watcher and the VXI-11 service, and
// runs every queued message through the parser on its own thread. Stopping
// it withdraws the VXI-11 service and ends its loop, reader and watcher
// within a bound; the GUI thread's queued work keeps running meanwhile, so a
// handler waiting on it can finish.
class scpi_thread : public QObject {
    Q_OBJECT
public:
    explicit scpi_thread(CommHost* host);
    // Stops first when not yet stopped.
    ~scpi_thread() override;
    // False when a thread still runs after the bound: it still uses this
    // object, so the owner must leave it undeleted.
    bool Stop();

    // The worker's sendKey: the key dispatch with its lock test, queued.
    void emitSendKey(int key);
    scpi_comm* comm() const { return m_comm.get(); }
    // The node the start-up picked (board path).
    const std::string& node() const { return m_node; }
    // True once the loop has taken the stop mark or the node went away.
    bool LoopEnded() const { return m_loopEnded.load(); }

    // The system information lines as the worker's start found them: the
    // file is read once at start-up, so the handlers need not ask the GUI
    // thread for them on every query.
    QByteArray SysInfoLine(int i) const;
    // The *IDN? reply text of the product line and the serial-number text;
    // the worker thread rebuilds it when the serial number changes.
    const QByteArray& Identification() const { return m_identification; }
    void RefreshIdentification();

public slots:
    void slotOfThread();

private:
    void scpi_adpt_init(int msgid);
    void scpi_hot_plug_thread();
    void HandleMessage(const scpi_queue_msg& msg);
    void Deliver(int kind, int ch, const char* data, int len);
    // Waits up to ms unless the worker stops; false when it stops.
    bool Pause(int ms);
    // Ends the loop, reader and watcher within a bound; false when one of
    // them is still running then.
    bool StopThreads();

    std::unique_ptr<scpi_comm> m_comm;
    std::vector<QByteArray> m_sysInfo;
    QByteArray m_identification;
    std::unique_ptr<UsbtmcTransport> m_usbtmc;
    QThread* m_thread = nullptr;
    std::thread m_reader;
    std::thread m_watcher;
    std::string m_node;
    std::string m_nodePath;  // where the node is on this host
    int m_msgid = -1;
    // Names this worker's stop mark; a mark an earlier worker left unread
    // never stops a later one, even at the same address.
    const uintptr_t m_generation;
    std::atomic<bool> m_stop{false};
    bool m_stopped = false;
    std::atomic<bool> m_loopEnded{false};
    std::atomic<int> m_helpers{0};  // reader and watcher still running
    std::mutex m_stopLock;
    std::condition_variable m_stopChanged;
    ThreadWake m_wake;  // the loop's thread, for a stop the mark cannot bring
};

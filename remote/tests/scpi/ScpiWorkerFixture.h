#pragma once
// A running SCPI worker on a fresh simulated board, with a recording main
// window. Its VXI-11 service keeps away from the host's portmapper unless a
// test asks for it (platform/HOST-RESOURCES.md).
#include "core/state/CSysParam.h"
#include "platform/sim/GadgetDrivers.h"
#include "remote/scpi/commands/ScpiContext.h"
#include "remote/scpi/worker/ScpiMessages.h"
#include "remote/scpi/worker/ScpiUploads.h"
#include "remote/scpi/worker/scpi_thread.h"
#include "remote/tests/scpi/FakeScpiHost.h"
#include "testsupport/SimBoard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Runs fn on a thread of its own, as the VXI-11 service loop or a LAN client
// does, while the GUI thread keeps serving the worker.
inline void OffGui(const std::function<void()>& fn) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        fn();
        done = true;
    });
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    t.join();
}

struct PeerRun {
    int exitCode = -1;
    QString out;
};

// Runs a program to its end while the GUI thread keeps serving the worker.
inline PeerRun RunPeer(const QString& program, const QStringList& args, int ms = 60000) {
    QProcess p;
    p.start(program, args);
    QElapsedTimer t;
    t.start();
    // A tight loop: the worker's calls to the GUI thread are part of the
    // latency the peers measure.
    while (p.state() != QProcess::NotRunning && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        p.waitForFinished(1);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    PeerRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

class ScpiWorkerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        GadgetDrivers::InstallSimulation();
        board_.root.write("/sys/class/net/eth0/carrier", "1\n");
        host.sysInfo = QStringList{"WG-SIM 2000", "RV 1.0", "L 2.0", "H 3.0", ""};
        CSysParam::SetSN("SN42");
        ScpiClearErrors();
        scpi_msg_reponse_buf_clear();
        ScpiUploads::CancelAll();
        isTmc = 1;
        worker = std::make_unique<scpi_thread>(&host);
    }
    void TearDown() override {
        worker.reset();
        scpi_msg_queue_remove();
        GadgetDrivers::RemoveSimulation();
    }

    // Runs the GUI thread until no message is busy; false after ms.
    static bool WaitIdle(int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (scpi_msg_reponse_load_finished() != 0) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        QCoreApplication::processEvents();
        return true;
    }
    // Runs the GUI thread until the owner's armed upload is of that kind;
    // false after ms.
    static bool ArmedAs(ScpiOwner owner, int kind, int ms = 15000) {
        QElapsedTimer t;
        t.start();
        while (ScpiUploads::Peek(owner).kind != kind) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return true;
    }
    // Takes every unread reply byte of one owner.
    static std::string TakeReply(ScpiOwner owner = kScpiNoOwner) {
        const char* p = scpi_msg_tx_read_start(owner);
        const std::string reply(p, scpi_msg_tx_held_len());
        scpi_msg_tx_read_end(int(reply.size()));
        return reply;
    }
    // Posts one message, waits until it is done and takes its reply.
    static std::string Send(const std::string& message, ScpiOwner owner = kScpiNoOwner) {
        EXPECT_EQ(scpi_msg_cmd_write(message.data(), int(message.size()), owner), 0) << message;
        EXPECT_TRUE(WaitIdle()) << message;
        return TakeReply(owner);
    }
    std::string Idn() const { return "KOVAL Technologies,WG-SIM 2000,SN42,00.00.0001\r\n"; }

    SimBoard board_;
    FakeScpiHost host;
    std::unique_ptr<scpi_thread> worker;
};

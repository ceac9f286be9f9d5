#pragma once
// The window in USBTMC mode with both of its PC sides at hand: SCPI over the
// USBTMC node and the PC link over its TCP port, the saved "Parm.dat" and a
// restart on the same root.
#include "core/record/HWinfoStore.h"
#include "core/record/StorePaths.h"
#include "platform/sim/GadgetDrivers.h"
#include "remote/pclink/CNetServer.h"
#include "remote/scpi/worker/scpi_thread.h"
#include "remote/tests/Cmd13Frames.h"
#include "shell/tests/ScpiWindowFixture.h"
#include "testsupport/PcLinkPeer.h"
#include "testsupport/UsbtmcPeer.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

class PcLinksWindowTest : public ScpiWindowTest {
protected:
    // The window started on the stored settings, in USBTMC mode.
    template <typename F>
    void StartWith(F change) {
        StoreSettings([&](HWinfoRecord& r) {
            r.UsbMode = 1;
            change(r);
        });
        Restart();
    }
    void SetUp() override { WindowTest::SetUp(); }
    void TearDown() override {
        tmc.reset();
        lan.reset();
        ScpiWindowTest::TearDown();
    }
    // A new window on the same root, as after switching the instrument off and on.
    void Restart() {
        tmc.reset();
        lan.reset();
        if (ui) Stop();
        Lines().clear();
        ScpiClearErrors();
        Start();
        ASSERT_NE(ui->pScpiThread, nullptr);
        // The USBTMC reader opens its node after a pause on the program
        // clock, run a millisecond at a time, each step a hand-over between
        // threads: on a loaded machine that took longer than an Ask's bound,
        // so the clock is driven here until the reader has opened the node.
        QElapsedTimer started;
        started.start();
        while (!GadgetDrivers::IsOpen(ui->pScpiThread->node()) && started.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            time.clock().Advance(100 * 1000);
        }
        ASSERT_TRUE(GadgetDrivers::IsOpen(ui->pScpiThread->node())) << "the USBTMC reader never opened its node";
        tmc = std::make_unique<UsbtmcPc>(board.root.file(QString::fromStdString(ui->pScpiThread->node())));
        ASSERT_TRUE(tmc->ok());
        lan = std::make_unique<QTcpSocket>();
        lan->connectToHost(QHostAddress::LocalHost, ui->pNetServer->Port());
        ASSERT_TRUE(lan->waitForConnected(3000));
    }

    // A message without a reply; the next query's reply shows it has run.
    void Tell(const QByteArray& message) { tmc->Out(message); }
    std::string Ask(const std::string& query) {
        tmc->Out(QByteArray::fromStdString(query));
        tmc->In(4096);
        return tmc->Receive(15000, [this] { time.clock().Advance(100 * 1000); }).data.toStdString();
    }
    // A message and then the error queue's two newest entries, in one
    // program message: the replies of the message's own queries, and then the
    // entries.
    std::string AskWithErrors(const std::string& message) {
        return Ask(message + (message.empty() ? "" : ";:") + "SYST:ERR?;:SYST:ERR?\n");
    }
    static std::string Entries(std::initializer_list<std::string> replies) {
        std::string r;
        for (const std::string& e : replies) r += (r.empty() ? "" : ";") + e;
        return r + "\r\n";
    }

    // One LAN frame and its answer of the given size.
    QByteArray Lan(const QByteArray& frame, int answer) {
        lan->write(frame);
        QElapsedTimer t;
        t.start();
        while (lan->bytesAvailable() < answer && t.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return lan->read(answer);
    }
    int WriteSerialOverLan(const QByteArray& sn) {
        return PcLinkState(Lan(PcLinkFrame(CMD_WRITE, 0, 0x800, sn), kLanFrame));
    }
    // A file sent with command 13: start, one block, end; the state of the
    // end's answer (or of the first step that failed).
    int32_t SendFileOverLan(const std::string& name, const QByteArray& data) {
        Transfer t{kFlagStart, name, uint32_t(data.size())};
        int32_t state = Cmd13State(Lan(Cmd13Frame(t, false), kFileFrameLan));
        if (state != COMM_OK) return state;
        t.flags = kFlagData;
        state = Cmd13State(Lan(Cmd13Frame(t, false, data) + data, kFileFrameLan));
        if (state != COMM_OK) return state;
        t.flags = kFlagEnd;
        return Cmd13State(Lan(Cmd13Frame(t, false), kFileFrameLan));
    }

    // The saved record, after the housekeeping tick that saves it.
    HWinfoRecord SavedRecord() {
        ui->SysTimer_Slots();
        HWinfoRecord r{};
        const QByteArray file = board.root.read(kParmDatPath);
        EXPECT_EQ(file.size(), kHWinfoSize);
        std::memcpy(&r, file.constData(), std::min<size_t>(sizeof r, size_t(file.size())));
        return r;
    }
    QByteArray CalFile() const { return board.root.read(StorePaths::CalFile); }

    std::unique_ptr<UsbtmcPc> tmc;
    std::unique_ptr<QTcpSocket> lan;
};

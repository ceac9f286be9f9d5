#pragma once
// The window in USBTMC mode: SCPI messages reach it through its worker.
#include "remote/scpi/commands/ScpiContext.h"
#include "remote/scpi/worker/ScpiMessages.h"
#include "shell/tests/WindowFixture.h"

#include <QElapsedTimer>

#include <string>

class ScpiWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        StoreSettings([](HWinfoRecord& r) { r.UsbMode = 1; });
        ScpiClearErrors();
        Start();
        ASSERT_NE(ui->pScpiThread, nullptr);
    }
    void TearDown() override {
        WindowTest::TearDown();
        scpi_msg_queue_remove();
    }
    std::string Send(const std::string& message) {
        EXPECT_EQ(scpi_msg_cmd_write(message.data(), int(message.size())), 0) << message;
        QElapsedTimer t;
        t.start();
        // The worker's waits run on the program clock, which this thread drives.
        while (scpi_msg_reponse_load_finished() != 0 && t.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            time.clock().Advance(1000);
        }
        QCoreApplication::processEvents();
        const char* p = scpi_msg_tx_read_start();
        const std::string reply(p, scpi_msg_tx_held_len());
        scpi_msg_tx_read_end(int(reply.size()));
        return reply;
    }
};

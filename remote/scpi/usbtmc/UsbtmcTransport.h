#pragma once
#include "platform/seams/ThreadWake.h"
#include "remote/scpi/usbtmc/UsbtmcHeader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The device side of USBTMC on the gadget node: takes the bulk-OUT packets
// apart, joins the transfers of a message until EOM, posts the message to
// the SCPI queue and answers bulk-IN requests from the response buffer.
//
// States: Idle (the next packet starts a transfer with its header) and
// InTransfer (the packets that follow hold the rest of a transfer's data,
// then its alignment bytes). A transfer without EOM keeps its bytes for the
// next one; only TransferSize bytes of each transfer belong to the message.
class UsbtmcTransport {
public:
    explicit UsbtmcTransport(std::string boardNode);

    // The reader's body: runs until Stop, then unloads the gadget driver.
    void usbtmcThread();
    void Stop();
    // Ends a blocking call of the reader (a reply the PC does not take).
    void Wake() { m_wake.Wake(); }

    // One packet: 0 handled or ignored, 1 reply sent, negative: reopen.
    int USBTMC_Data_parse(const unsigned char* packet, unsigned len);
    // Back to Idle; the gathered message and an armed raw upload are dropped.
    void USBTMC_Reset();
    int usbReadData(char* buf, int len);
    // Sends the reply to an IN request for at most the request's TransferSize
    // bytes; -1 when the node is closed or nothing is unread.
    int usbWriteData(usb_tmc_bulk_header* header);
    // Unread reply bytes once no message is busy, waiting at most timeoutUs.
    int ReadResponseLen(int64_t timeoutUs);

private:
    enum class State { Idle, InTransfer };

    int StartTransfer(const usb_tmc_bulk_header& h, const unsigned char* data, unsigned len, unsigned packetLen);
    int ContinueTransfer(const unsigned char* data, unsigned len);
    int EndTransfer();
    void Append(const unsigned char* data, size_t n);
    bool WaitIdle(int64_t timeoutUs);
    bool Pause(int ms);
    bool Stopping() const { return m_stop.load(); }
    void Reopen();

    std::string m_node;
    int DDSfd = -1;
    State m_state = State::Idle;
    std::vector<char> m_message;  // message bytes of the transfers so far
    uint32_t m_dataLeft = 0;      // data bytes of the current transfer still to come
    bool m_eom = false;
    bool m_oversize = false;      // the message passed the limit: read to EOM, then refuse
    std::atomic<bool> m_stop{false};
    std::mutex m_stopLock;
    std::condition_variable m_stopChanged;
    ThreadWake m_wake;
};

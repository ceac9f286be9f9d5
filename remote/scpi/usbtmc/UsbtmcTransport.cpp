/*
 * Serves the USBTMC gadget node from one reader thread. usbtmcThread opens the node, reads packets
 * and passes each to USBTMC_Data_parse, which either gathers OUT data into m_message or answers an
 * IN request from the response buffer. A message is posted to the SCPI queue when a transfer
 * marked EOM is complete. A negative result from reading or parsing makes the loop reopen the node
 * and drop what was gathered. Stop may come from another thread; it sets a flag that the waits and
 * the loop check.
 */
#include "remote/scpi/usbtmc/UsbtmcTransport.h"

#include "platform/seams/Clock.h"
#include "platform/seams/ClockWait.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/GadgetNode.h"
#include "remote/scpi/ScpiLog.h"
#include "remote/scpi/worker/ScpiMessages.h"
#include "remote/scpi/worker/ScpiUploads.h"
#include "remote/scpi/worker/scpi_thread.h"


#include <algorithm>
#include <cstring>

namespace {

constexpr int kStartDelayMs = 2000;
constexpr int kReopenDelayMs = 2000;
constexpr int kMissingNodePollMs = 100;
constexpr int kReadSliceMs = 100;              // how often a blocked read checks for the stop
// Both waits below run in slices of kWaitSliceUs, so a stop is noticed within about one slice and
// not only after the full time.
constexpr int64_t kGatherWaitUs = 1000 * 1000;  // after the first packet of a long transfer
constexpr int64_t kReplyWaitUs = 10 * 1000 * 1000;
constexpr int64_t kWaitSliceUs = 100 * 1000;

}  // namespace

UsbtmcTransport::UsbtmcTransport(std::string boardNode) : m_node(std::move(boardNode)) {}

void UsbtmcTransport::Stop() {
    {
        // The flag is set under the lock Pause waits with. Otherwise a stop falling between
        // Pause's test and its sleep would be missed and the pause would run its full time.
        std::lock_guard<std::mutex> guard(m_stopLock);
        m_stop = true;
    }
    m_stopChanged.notify_all();
}

// True when the whole time passed, false when Stop cut it short.
bool UsbtmcTransport::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_stopLock);
    return !Clock::WaitFor(m_stopChanged, lock, int64_t(ms) * 1000, [this] { return m_stop.load(); });
}

bool UsbtmcTransport::WaitIdle(int64_t timeoutUs) {
    // Time is counted in slices and not by the clock: a 10 s timeout is up to 100 waits of 100 ms.
    // The last call, with no wait, gives the answer after a timeout or a stop.
    for (int64_t left = timeoutUs; left > 0 && !Stopping(); left -= kWaitSliceUs)
        if (scpi_msg_wait_done(kScpiUsbtmc, std::min(left, kWaitSliceUs))) return true;
    return scpi_msg_wait_done(kScpiUsbtmc, 0);
}

void UsbtmcTransport::USBTMC_Reset() {
    ScpiUploads::Cancel(kScpiUsbtmc);
    m_state = State::Idle;
    m_message.clear();
    // Asks for the memory back as well; EndTransfer only clears, so the room can serve the next
    // message.
    m_message.shrink_to_fit();
    m_dataLeft = 0;
    m_eom = false;
    m_oversize = false;
}

int UsbtmcTransport::usbReadData(char* buf, int len) {
    if (DDSfd < 0) return -1;
    // Waits for one slice at most, so the loop gets back to its stop check. The loop takes 0 as no
    // packet and a negative result as a lost connection.
    return int(GadgetNode::ReadPacket(DDSfd, buf, size_t(len), kReadSliceMs));
}

void UsbtmcTransport::Reopen() {
    GadgetNode::Close(DDSfd);
    DDSfd = -1;
    // State is reset before the node is opened again, so the next packet is read as a header and
    // not as the rest of a broken transfer. If the open fails, DDSfd stays negative and the loop
    // tries again after its delay.
    USBTMC_Reset();
    Clock::SleepMs(1);
    DDSfd = GadgetNode::Open(m_node);
}

void UsbtmcTransport::usbtmcThread() {
    m_wake.Enter();
    Pause(kStartDelayMs);
    DDSfd = GadgetNode::Open(m_node);
    SCPI_LOG("scpi-INFO", "usbtmcThread running\n\r\r\n");
    if (DDSfd < 0) std::fprintf(stderr, "[usb-ERRO]:Can't Open %s !!! ID:%d.\n\r", m_node.c_str(), DDSfd);
    unsigned char packet[Usbtmc::kPacketSize];
    // The main window clears isTmc before it switches the port to the PC link.
    while (!Stopping() && isTmc.load() == 1) {
        if (!GadgetNode::Exists(m_node)) {
            SCPI_LOG("scpi-INFO", "can't find usbtmc0 device.\n\r\r\n");
            Pause(kMissingNodePollMs);
            continue;
        }
        if (DDSfd < 0) {
            if (!Pause(kReopenDelayMs)) break;
            DDSfd = GadgetNode::Open(m_node);
            SCPI_LOG("scpi-INFO", "will try open %s \n\r\n", m_node.c_str());
            continue;
        }
        const int n = usbReadData(reinterpret_cast<char*>(packet), int(sizeof packet));
        if (n < 0) {
            // A read that fails during a stop is no disconnect, so it is neither logged nor
            // followed by a reopen.
            if (Stopping()) break;
            SCPI_LOG_USB("usb-ERRO", "Disconnect from the computer! %d\r", n);
            Reopen();
            continue;
        }
        if (n == 0) continue;
        if (USBTMC_Data_parse(packet, unsigned(n)) < 0) Reopen();
    }
    m_wake.Leave();
    // The node is closed before the driver is unloaded, because an open descriptor keeps the
    // module in use.
    GadgetNode::Close(DDSfd);
    DDSfd = -1;
    CommandRunner::Run({"rmmod", "-f", "g_usbtmc"});
    Clock::SleepMs(1);
    USBTMC_Reset();
    SCPI_LOG("scpi-INFO", "usbtmcThread stop\n\r\r\n");
}

void UsbtmcTransport::Append(const unsigned char* data, size_t n) {
    // Once the message is too long its bytes are dropped, but the callers still count them, so the
    // next header is found at the right place.
    if (!m_oversize) m_message.insert(m_message.end(), data, data + n);
}

int UsbtmcTransport::USBTMC_Data_parse(const unsigned char* packet, unsigned len) {
    // This has to come first: packets inside a transfer carry no header, and their data would be
    // misread as one.
    if (m_state == State::InTransfer) return ContinueTransfer(packet, len);
    if (len < Usbtmc::kHeaderSize) {
        SCPI_LOG("usbtmc-ERRO", "len:%d<12\n\r\n", int(len));
        return -1;
    }
    usb_tmc_bulk_header h;
    std::memcpy(&h, packet, sizeof h);
    switch (h.MsgID) {
    case Usbtmc::DEV_DEP_MSG_OUT:
        // The two tags must be complements: 0x05 goes with 0xFA, and their XOR is 0xFF.
        if ((h.bTag ^ h.bTagInverse) != 0xFF) {
            SCPI_LOG("usbtmc-ERRO", "ignoring invalid: %x != %x \r\n", h.bTag, uint8_t(~h.bTagInverse));
            return -1;
        }
        return StartTransfer(h, packet + Usbtmc::kHeaderSize, len - unsigned(Usbtmc::kHeaderSize), len);
    case Usbtmc::REQUEST_DEV_DEP_MSG_IN:
        if (h.bmTransferAttributes & Usbtmc::kTermCharEnabled) {
            SCPI_LOG("usbtmc-ERRO", "FAIL! requested term char!\r\n\r\n");
            return -1;
        }
        // Lets the running command finish before the reply is looked up. If there is still none,
        // the request fails and the node is reopened.
        if (ReadResponseLen(kReplyWaitUs) <= 0) return -1;
        return usbWriteData(&h) < 0 ? -1 : 1;
    case Usbtmc::VENDOR_SPECIFIC_OUT:
    case Usbtmc::REQUEST_VENDOR_SPECIFIC_IN:
        return -1;
    default:
        return 0;
    }
}

int UsbtmcTransport::StartTransfer(const usb_tmc_bulk_header& h, const unsigned char* data, unsigned len,
                                   unsigned packetLen) {
    const uint32_t size = h.TransferSize;
    // A transfer larger than any message is a header fault.
    if (size > uint32_t(kScpiMaxMessage)) return -1;
    // Counts the bytes of earlier transfers of the same message too, and is decided before Append
    // so that no part of this transfer is stored.
    if (m_message.size() + size > size_t(kScpiMaxMessage)) m_oversize = true;
    m_eom = (h.bmTransferAttributes & Usbtmc::kEom) != 0;
    // With a TransferSize of 1000, a full packet of 512 brings 500 bytes after the header and
    // leaves 500 for the next one. Bytes beyond the declared size are ignored.
    const uint32_t take = std::min<uint32_t>(size, len);
    Append(data, take);
    m_dataLeft = size - take;
    if (m_dataLeft == 0) return EndTransfer();
    // A short packet ends the transfer: it cannot hold less than it declared.
    if (packetLen < Usbtmc::kPacketSize) return -1;
    m_state = State::InTransfer;
    // Gives the commands already queued up to a second to finish before the rest is read. The
    // result is not used: gathering goes on either way.
    WaitIdle(kGatherWaitUs);
    return 0;
}

int UsbtmcTransport::ContinueTransfer(const unsigned char* data, unsigned len) {
    const uint32_t take = std::min<uint32_t>(m_dataLeft, len);
    Append(data, take);
    m_dataLeft -= take;
    // More data must follow a full packet, while a short one ends the transfer early and is an
    // error. Alignment bytes never need a packet of their own, because 512 is a multiple of 4.
    if (m_dataLeft > 0) return len < Usbtmc::kPacketSize ? -1 : 0;
    return EndTransfer();  // bytes beyond the data are alignment bytes
}

int UsbtmcTransport::EndTransfer() {
    m_state = State::Idle;
    if (!m_eom) return 0;  // the next transfer continues the message
    // An oversize message is reported without its content. An empty one posts nothing.
    if (m_oversize) scpi_msg_cmd_oversize(kScpiUsbtmc);
    else if (!m_message.empty()) scpi_msg_cmd_write(m_message.data(), int(m_message.size()), kScpiUsbtmc);
    m_message.clear();
    m_oversize = false;
    return 0;
}

int UsbtmcTransport::ReadResponseLen(int64_t timeoutUs) {
    // The outcome of the wait is ignored; after a timeout the length found at that moment is
    // returned.
    WaitIdle(timeoutUs);
    return int(scpi_msg_reponse_avail_len(kScpiUsbtmc));
}

int UsbtmcTransport::usbWriteData(usb_tmc_bulk_header* header) {
    if (DDSfd < 0) return -1;
    // From here on every path must call scpi_msg_tx_read_end with the number of bytes used up.
    char* unread = scpi_msg_tx_read_start(kScpiUsbtmc);
    const uint32_t avail = scpi_msg_tx_held_len();
    const uint32_t n = std::min(header->TransferSize, avail);
    if (n == 0) {
        scpi_msg_tx_read_end(0);
        return -1;
    }
    header->MsgID = Usbtmc::DEV_DEP_MSG_IN;
    header->TransferSize = n;
    // EOM is set only when this transfer takes all that is unread. A request for 100 of 250 bytes
    // goes out without it and leaves 150 for the next request.
    header->bmTransferAttributes = n == avail ? 1 : 0;
    // The header goes into the 12 bytes before the unread data, so one write sends both; the
    // buffer must keep that room free. The request's tags are left in the header and so go back to
    // the PC.
    std::memcpy(unread - Usbtmc::kHeaderSize, header, Usbtmc::kHeaderSize);
    // Alignment bytes go out as zeros; unread bytes under them come back.
    const uint32_t pad = (4 - n % 4) % 4;
    char saved[3];
    std::memcpy(saved, unread + n, pad);
    std::memset(unread + n, 0, pad);
    // For 10 reply bytes the pad is 2 and the write is 12 + 10 + 2 = 24 bytes.
    const ssize_t r = GadgetNode::Write(DDSfd, unread - Usbtmc::kHeaderSize, Usbtmc::kHeaderSize + n + pad);
    std::memcpy(unread + n, saved, pad);
    if (r < 0) SCPI_LOG("usbtmc-ERRO", "write error ret:%d !\r\n\r\n", int(r));
    // After a failed write nothing counts as read, so the reply stays in the buffer.
    scpi_msg_tx_read_end(r < 0 ? 0 : int(n));
    return int(r);
}

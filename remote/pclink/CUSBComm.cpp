#include "remote/pclink/CUSBComm.h"

#include "core/record/HardwareBandwidth.h"
#include "functions/RemoteFace.h"
#include "platform/seams/Clock.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/GadgetNode.h"
#include "platform/seams/ThreadWake.h"
#include "remote/pclink/CComm.h"
#include "remote/pclink/CommHost.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kStopPollMs = 10;

// In the order the program looks for them: 200 before 160.
const char* const kNodes[] = {"/dev/DDS80M", "/dev/DDS100M", "/dev/DDS120M", "/dev/DDS200M", "/dev/DDS160M"};
constexpr const char* kNoNode = "/dev/DDS";

}  // namespace

void CUSBComm::init_usb_dev() {
    const char* found = nullptr;
    for (const char* n : kNodes)
        if (GadgetNode::Exists(n)) {
            found = n;
            break;
        }
    if (found && std::strcmp(found, "/dev/DDS160M") == 0) qDebug() << "######## QFile::exists /dev/DDS160M ##########";
    if (!found) {
        qDebug() << "######## /dev/DDS160M not exists ##########";
        found = kNoNode;
    }
    RemoteFace::SetUsbNode(found);
}

CUSBComm::CUSBComm(CommHost* host) : m_host(host) {
    m_comm = std::make_unique<CComm>(host, COMM_USB, kUsbFrame);
    m_comm->Bind([this](const unsigned char* p, int n) { return SendData(p, n); });
    CommandRunner::Run({"rmmod", "-f", "hostlink"});
    Clock::SleepMs(10);
    CommandRunner::Run({"rmmod", "-f", "g_usbtmc"});
    Clock::SleepMs(10);
    m_run = 1;
    CommandRunner::Run({"modprobe", "hostlink"});
    Clock::SleepMs(100);
    init_usb_dev();
    Clock::SleepMs(100);
    m_thread = new QThread;
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &CUSBComm::slotOfThread);
    m_thread->start(QThread::InheritPriority);
}

CUSBComm::~CUSBComm() {
    const int fd = m_fd.exchange(-1);
    if (fd >= 0) GadgetNode::Close(fd);
}

int CUSBComm::SendData(const unsigned char* data, int len) {
    const int fd = m_fd.load();
    if (fd < 0) return -1;
    const ssize_t n = GadgetNode::Write(fd, data, size_t(len));
    if (n != len) {
        m_error = true;
        qDebug().nospace() << "write " << len << "byte;" << "return " << n << "byte";
    }
    return int(n);
}

int CUSBComm::READ(unsigned char* buf, unsigned int size) {
    const int fd = m_fd.load();
    if (fd < 0) return -1;
    return int(GadgetNode::Read(fd, buf, size));
}

void CUSBComm::slotOfThread() {
    m_wake.Enter();
    const std::string path = Bandwidth.DevPath;
    m_fd = GadgetNode::Open(path);
    m_error = m_fd < 0;
    while (true) {
        if (m_error && m_run.load() >= 0) {
            while (!GadgetNode::Exists(path.c_str()) && m_run.load() >= 0) Clock::SleepMs(100);
            if (m_run.load() < 0) break;
            m_host->SetKeyLocalTimer(0);
            Clock::SleepMs(100);
            const int old = m_fd.exchange(-1);
            if (old >= 0) {
                GadgetNode::Close(old);
                Clock::SleepMs(100);
            }
            m_fd = GadgetNode::Open(path);
            qDebug() << QString::fromStdString(path) << m_fd.load();
            if (m_fd < 0) {
                Clock::SleepMs(100);
                continue;
            }
            m_error = false;
        }
        if (m_run.load() < 0) break;
        // Within a block a whole transfer is read into the block buffer
        // itself; one that could hold more than the block lacks (its last,
        // padded one) goes through the packet buffer as a chunk.
        int lack = 0;
        char* room = m_comm->RxRoom(&lack);
        const bool inPlace = room && lack >= int(sizeof m_buf);
        const int n = READ(inPlace ? reinterpret_cast<unsigned char*>(room) : m_buf, sizeof m_buf);
        if (n < 0) {
            if (errno == EINTR) continue;  // woken: the run flag decides
            qDebug() << "Read data len" << n << std::strerror(errno);
            m_error = true;
            // The PC is gone: a transfer it left open gives the panel back,
            // and the next PC starts with commands.
            m_comm->ResetReceive();
        } else if (n > 0 && inPlace) {
            if (m_comm->CommOptInPlace(n) == 0) m_error = true;
        } else if (n > 0) {
            QByteArray chunk(reinterpret_cast<const char*>(m_buf), n);
            if (m_comm->CommOpt(chunk) == 0) m_error = true;
        }
    }
    const int fd = m_fd.exchange(-1);
    if (fd >= 0) GadgetNode::Close(fd);
    Clock::SleepMs(100);
    CommandRunner::Run({"rmmod", "-f", "hostlink"});
    Clock::SleepMs(1);
    qDebug() << "\n\r###### hostlink thread stop ######\n\r";
    m_wake.Leave();
    m_finished = true;
    QThread::currentThread()->quit();
}

void CUSBComm::Stop() {
    m_run = -1;
    if (!m_thread) return;
    // The reader may be between its flag test and its read, so the wake is
    // repeated until it has ended.
    while (!m_finished.load()) {
        m_wake.Wake();
        QCoreApplication::processEvents(QEventLoop::AllEvents, kStopPollMs);
        // Through the clock: on a virtual clock this lets a sleeping reader on.
        Clock::SleepMs(kStopPollMs);
    }
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

#include "remote/scpi/worker/scpi_thread.h"

#include "functions/RemoteFace.h"
#include "platform/seams/Clock.h"
#include "platform/seams/ClockWait.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/GadgetNode.h"
#include "platform/seams/NodePresence.h"
#include "platform/seams/Root.h"
#include "remote/scpi/ScpiLog.h"
#include "remote/scpi/commands/ScpiContext.h"
#include "remote/scpi/usbtmc/UsbtmcTransport.h"
#include "remote/scpi/vxi11/Vxi11Server.h"
#include "remote/pclink/CommHost.h"
#include "remote/scpi/worker/ScpiMessages.h"
#include "remote/scpi/worker/ScpiUploads.h"
#include "remote/scpi/worker/scpi_comm.h"

#include <QCoreApplication>
#include <QThread>

#include <lzo/lzoconf.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

std::atomic<unsigned char> isTmc{0};
QByteArray WriteData;

namespace {

// In the order the start-up looks for them; the last one when none exists.
const char* const kUsbtmcNodes[] = {"/dev/usbtmc80", "/dev/usbtmc120", "/dev/usbtmc160", "/dev/usbtmc200"};
constexpr const char* kUsbtmcFallback = "/dev/usbtmc0";
constexpr const char* kCarrierFile = "/sys/class/net/eth0/carrier";
constexpr int kCarrierPollMs = 2000;
constexpr int kStopPollMs = 10;
// A stop waits this long for the stop mark alone, then wakes the threads;
// it never waits longer than the bound.
constexpr int kWakeAfterMs = 100;
constexpr int kStopBoundMs = 3000;
// On a virtual clock the poll's sleep takes no real time; this keeps the
// wait from spinning a core the worker needs to start.
constexpr int64_t kVirtualPollUs = 1000;

std::string PickNode() {
    for (const char* n : kUsbtmcNodes)
        if (GadgetNode::Exists(n)) return n;
    return kUsbtmcFallback;
}

void miniCompress_init() {
    SCPI_LOG("scpi-INFO", "\nLZO real-time data compression library (v%s, %s).\n\r\n", lzo_version_string(),
             lzo_version_date());
    if (lzo_init() != LZO_E_OK) {
        SCPI_LOG("scpi-ERRO", "internal error - lzo_init() failed !!!\n\r\n");
        SCPI_LOG("scpi-ERRO", "(this usually indicates a compiler bug - try recompiling\nwithout optimizations, and "
                              "enable '-DLZO_DEBUG' for diagnostics)\n\r\n");
    }
}

uintptr_t NextGeneration() {
    static std::atomic<uintptr_t> last{0};
    return ++last;
}

}  // namespace

scpi_thread::scpi_thread(CommHost* host) : m_comm(std::make_unique<scpi_comm>(host)), m_generation(NextGeneration()) {
    // Built on the GUI thread, which owns the system information.
    for (int i = 0; host && i < RemoteFace::kSysInfoLines; ++i) m_sysInfo.push_back(host->Ask([i](RemoteFace& f) { return f.SysInfoLine(i); }, QString()).toLocal8Bit());
    const int id = scpi_msg_queue_open();
    if (id < 0) {
        SCPI_LOG_USB("usb-ERRO", "failed to create scpi sem!");
        return;
    }
    scpiInit(this);
    scpi_adpt_init(id);
    RefreshIdentification();
    m_thread = new QThread;
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &scpi_thread::slotOfThread);
    m_thread->start(QThread::InheritPriority);
}

scpi_thread::~scpi_thread() {
    if (!Stop()) {
        // An owner that deletes it anyway: the threads at least must not
        // take the program down with them.
        if (m_reader.joinable()) m_reader.detach();
        if (m_watcher.joinable()) m_watcher.detach();
    }
    if (scpi_context.user_context == this) scpi_context.user_context = nullptr;
}

bool scpi_thread::Stop() {
    if (m_stopped) return true;
    scpi_msg_set_worker(false);
    vxi11_stop();
    {
        std::lock_guard<std::mutex> guard(m_stopLock);
        m_stop = true;
    }
    m_stopChanged.notify_all();
    if (m_usbtmc) m_usbtmc->Stop();
    if (!StopThreads()) {
        SCPI_LOG("scpi-ERRO", "the worker's threads did not stop within %d ms; left behind\r\n", kStopBoundMs);
        return false;
    }
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    if (m_reader.joinable()) m_reader.join();
    if (m_watcher.joinable()) m_watcher.join();
    m_stopped = true;
    return true;
}

bool scpi_thread::StopThreads() {
    const auto running = [this] { return (m_thread && !m_thread->isFinished()) || m_helpers.load() > 0; };
    bool marked = !m_thread || scpi_msg_cmd_stop(reinterpret_cast<void*>(m_generation));
    // The bound is real time: a virtual program clock would let it pass
    // before a thread that was just started had even run.
    const int64_t start = Clock::RealNowUs();
    while (running()) {
        const int64_t waited = (Clock::RealNowUs() - start) / 1000;
        if (waited >= kStopBoundMs) return false;
        if (waited >= kWakeAfterMs) {
            // The mark did not reach the loop (a full queue, one taken by
            // another program): end its receive, and any blocked call.
            if (!marked) marked = scpi_msg_cmd_stop(reinterpret_cast<void*>(m_generation));
            m_wake.Wake();
            if (m_usbtmc) m_usbtmc->Wake();
        }
        // A handler may wait for the GUI thread, which is this one; a thread
        // that sleeps on the program clock needs it to move.
        QCoreApplication::processEvents(QEventLoop::AllEvents, kStopPollMs);
        Clock::SleepMs(kStopPollMs);
        if (Clock::Virtual()) Clock::RealSleepUs(kVirtualPollUs);
    }
    return true;
}

void scpi_thread::emitSendKey(int key) { m_comm->emitStepKey(key); }

QByteArray scpi_thread::SysInfoLine(int i) const {
    return i >= 0 && i < int(m_sysInfo.size()) ? m_sysInfo[size_t(i)] : QByteArray();
}

void scpi_thread::RefreshIdentification() { m_identification = ScpiIdentificationText(SysInfoLine(0)); }

bool scpi_thread::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_stopLock);
    return !Clock::WaitFor(m_stopChanged, lock, int64_t(ms) * 1000, [this] { return m_stop.load(); });
}

void scpi_thread::scpi_adpt_init(int msgid) {
    miniCompress_init();
    CommandRunner::Run({"rmmod", "-f", "hostlink"});
    Clock::SleepMs(10);
    CommandRunner::Run({"rmmod", "-f", "g_usbtmc"});
    Clock::SleepMs(10);
    ScpiSetSerialText(RemoteFace::SerialNumber().constData());
    const std::string product = std::string("Product=") + kScpiModel;
    const std::string serial = std::string("Serial=") + ScpiSerialText();
    const CommandRunner::Args load{"modprobe", "g_usbtmc", product, serial};
    SCPI_LOG("scpi-INFO", "%s\r\n", CommandRunner::LogLine(load).c_str());
    CommandRunner::Run(load);
    Clock::SleepMs(50);
    m_node = PickNode();
    m_nodePath = GadgetNode::HostPath(m_node);
    RemoteFace::SetUsbNode(m_node.c_str());
    m_msgid = msgid;
    scpi_msg_set_worker(true);
    m_usbtmc = std::make_unique<UsbtmcTransport>(m_node);
    m_helpers = 2;
    m_reader = std::thread([this] {
        m_usbtmc->usbtmcThread();
        --m_helpers;
    });
    m_watcher = std::thread([this] {
        scpi_hot_plug_thread();
        --m_helpers;
    });
    vxi11_start();
}

void scpi_thread::slotOfThread() {
    m_wake.Enter();
    // Looked at before every message.
    NodePresence node(m_nodePath);
    while (!m_stop.load() && node.Present()) {
        scpi_queue_msg msg{};
        if (!scpi_msg_cmd_read(&msg, &m_stop)) break;
        if (msg.mtype == kScpiStopType) {
            if (reinterpret_cast<uintptr_t>(msg.data) == m_generation) break;
            continue;  // meant for an earlier worker
        }
        HandleMessage(msg);
    }
    m_wake.Leave();
    SCPI_LOG("scpi-INFO", "scpi_thread stop\n\r\r\n");
    m_loopEnded = true;
    QThread::currentThread()->quit();
}

void scpi_thread::HandleMessage(const scpi_queue_msg& msg) {
    // The reply belongs to the message that starts now, and so does what it arms.
    scpi_msg_reply_begin(msg.owner);
    ScpiUploads::Begin(msg.owner, msg.seq);
    // Only an upload its own owner armed takes a message whole.
    const ScpiUploads::Armed armed = ScpiUploads::Take(msg.owner);
    if (msg.mtype == kScpiOversizeType) {
        SCPI_ErrorPush(&scpi_context, SCPI_ERROR_TOO_MUCH_DATA);
    } else if (!msg.data) {
        SCPI_LOG("scpi-ERRO", "null scpi cmd\r\n");
    } else if (armed.kind != ScpiUploads::kNone) {
        Deliver(armed.kind, armed.ch, msg.data, int(msg.mtype));
    } else {
        const int len = int(msg.mtype);
        if (len == 5 && std::memcmp(msg.data, "WFILE", 5) == 0) SCPI_LOG("scpi-ERRO", "error!wfile no \\ n\r\n");
        SCPI_Input(&scpi_context, msg.data, len);
    }
    std::free(msg.data);
    scpi_muti_write_flg_clr(msg.owner);
}

void scpi_thread::Deliver(int kind, int ch, const char* data, int len) {
    switch (kind) {
    case ScpiUploads::kModulatingWave:
    case ScpiUploads::kCarrierWave:
        WriteData = QByteArray(data, len);
        // A refused wave says so, as a refused settings record does.
        if (!m_comm->emitRemoteArb(WriteData, ch, kind == ScpiUploads::kCarrierWave, true))
            SCPI_ErrorPush(&scpi_context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
        break;
    case ScpiUploads::kSettings:
        SetConfig(&scpi_context, data, len);
        break;
    case ScpiUploads::kDigitalData:
        SCPI_RecvDigitalData(&scpi_context, data, len);
        break;
    default:
        break;
    }
}

void scpi_thread::scpi_hot_plug_thread() {
    const std::string path = Root::Path(kCarrierFile);
    unsigned char eth0_carrier = 0;
    NodePresence node(m_nodePath);
    while (!m_stop.load() && node.Present()) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            SCPI_LOG("scpi-INFO", "~open fiel err=%d\r\n", fd);
            return;
        }
        char text[51] = {};
        const ssize_t n = ::read(fd, text, 50);
        if (n < 0) {
            ::close(fd);
            continue;
        }
        eth0_carrier = std::atoi(text) != 0;
        const bool up = scpi_device_status(0) == 0;
        if (up && !eth0_carrier) {
            scpi_device_clr(0);
            SCPI_LOG("scpi-INFO", "~connect->disconnect\r\n");
        } else if (!up && eth0_carrier) {
            scpi_device_set(0);
            SCPI_LOG("scpi-INFO", "~disconnect->connect\r\n");
        }
        ::close(fd);
        if (!Pause(kCarrierPollMs)) break;
    }
    SCPI_LOG("scpi-INFO", "scpi_hot_plug_thread stop\n\r\r\n");
}

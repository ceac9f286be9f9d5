#include "remote/scpi/worker/ScpiMessages.h"

#include "platform/ClockWait.h"
#include "platform/HostResources.h"
#include "remote/scpi/ScpiLog.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/ipc.h>
#include <sys/msg.h>

namespace {

constexpr int64_t kPostWaitUs = 1002 * 1000;

// The body as the queue carries it.
struct QueueBody {
    long mtype;
    char* data;
};
static_assert(sizeof(QueueBody) == sizeof(scpi_queue_msg), "one layout for both sides");

key_t QueueKey() { return HostResources::Current().scpiQueueKey; }

std::mutex gQueueLock;
std::set<key_t>& Emptied() {
    static std::set<key_t> keys;
    return keys;
}

std::atomic<int> gQueueId{-1};
std::atomic<bool> gWorker{false};

// Busy messages: posted and not yet done.
std::mutex gBusyLock;
std::condition_variable gBusyChanged;
int gBusy = 0;
std::atomic<int> gBusyFlag{0};

// The response buffer, with room for a bulk-IN header in front.
// The tail holds the alignment bytes of a bulk-IN reply that ends at the
// last byte the buffer takes.
struct TxBuffer {
    char room[kScpiTxHeaderRoom];
    char data[kScpiTxBufSize];
    char tail[4];
};
TxBuffer g_scpi_msg;
std::mutex scpi_txbuf_mutex;
int gReadPos = 0;
int gWritePos = 0;

std::atomic<int> g_scpi_device_status{0};

void Drain(int id) {
    QueueBody m;
    while (::msgrcv(id, &m, sizeof m.data, 0, IPC_NOWAIT) >= 0) {
    }
}

}  // namespace

int scpi_msg_queue_open() {
    std::lock_guard<std::mutex> guard(gQueueLock);
    const key_t key = QueueKey();
    int id = ::msgget(key, 0);
    if (id < 0) id = ::msgget(key, IPC_CREAT | 0600);
    if (id < 0) return -1;
    if (Emptied().insert(key).second) Drain(id);
    gQueueId = id;
    return id;
}

void scpi_msg_queue_remove() {
    std::lock_guard<std::mutex> guard(gQueueLock);
    const int id = gQueueId.exchange(-1);
    if (id >= 0) ::msgctl(id, IPC_RMID, nullptr);
    Emptied().erase(QueueKey());
    std::lock_guard<std::mutex> busy(gBusyLock);
    gBusy = 0;
    gBusyFlag = 0;
}

void scpi_msg_set_worker(bool running) { gWorker = running; }
bool scpi_msg_worker_running() { return gWorker.load(); }

namespace {

int Post(long type, char* data) {
    const QueueBody m{type, data};
    if (::msgsnd(gQueueId.load(), &m, sizeof m.data, IPC_NOWAIT) == 0) return 0;
    SCPI_LOG("scpi-ERRO", "SCPI msgsnd failed,retValue=%d\r\n", errno);
    return -1;
}

int PostBusy(long type, char* data) {
    scpi_msg_wait_idle(kPostWaitUs);
    scpi_muti_write_flg_set();
    if (Post(type, data) == 0) return 0;
    std::free(data);
    scpi_muti_write_flg_clr();
    return -1;
}

}  // namespace

int scpi_msg_cmd_write(const void* data, int len) {
    if (!gWorker.load() || gQueueId.load() < 0 || len < 0) return -1;
    if (len == 0) return 0;
    if (len > kScpiMaxMessage) return scpi_msg_cmd_oversize();
    char* copy = static_cast<char*>(std::malloc(size_t(len)));
    if (!copy) return -1;
    std::memcpy(copy, data, size_t(len));
    return PostBusy(len, copy);
}

int scpi_msg_cmd_oversize() {
    if (!gWorker.load() || gQueueId.load() < 0) return -1;
    return PostBusy(kScpiOversizeType, nullptr);
}

bool scpi_msg_cmd_read(scpi_queue_msg* msg) {
    QueueBody m{};
    while (true) {
        const ssize_t r = ::msgrcv(gQueueId.load(), &m, sizeof m.data, 0, 0);
        if (r >= 0) break;
        if (errno != EINTR) return false;
    }
    msg->mtype = m.mtype;
    msg->data = m.data;
    return true;
}

void scpi_msg_cmd_stop(void* token) { Post(kScpiStopType, static_cast<char*>(token)); }

void scpi_muti_write_flg_set() {
    std::lock_guard<std::mutex> guard(gBusyLock);
    ++gBusy;
    gBusyFlag = -1;
}

void scpi_muti_write_flg_clr() {
    {
        std::lock_guard<std::mutex> guard(gBusyLock);
        if (gBusy > 0) --gBusy;
        gBusyFlag = gBusy > 0 ? -1 : 0;
    }
    gBusyChanged.notify_all();
}

int scpi_msg_reponse_load_finished() { return gBusyFlag.load(); }

bool scpi_msg_wait_idle(int64_t timeoutUs) {
    std::unique_lock<std::mutex> lock(gBusyLock);
    return Clock::WaitFor(gBusyChanged, lock, timeoutUs, [] { return gBusy == 0; });
}

int scpi_msg_reponse_write(const char* buf, int len) {
    if (!buf) {
        SCPI_LOG("scpi-ERRO", "buf == null\r\n");
        return -1;
    }
    std::lock_guard<std::mutex> guard(scpi_txbuf_mutex);
    scpi_msg_tx_write(buf, len);
    return 0;
}

// Called with scpi_txbuf_mutex held.
void scpi_msg_tx_write(const char* buf, int len) {
    if (len > kScpiTxBufSize - gWritePos) {
        len = kScpiTxBufSize - 1 - gWritePos;
        SCPI_LOG("scpi-ERRO", "tx data overflow!!\r\n");
    }
    if (len <= 0) {
        SCPI_LOG("scpi-ERRO", "tx buf error!!\r\n");
        return;
    }
    std::memcpy(g_scpi_msg.data + gWritePos, buf, size_t(len));
    gWritePos += len;
}

char* scpi_msg_tx_read_start() {
    scpi_txbuf_mutex.lock();
    return g_scpi_msg.data + gReadPos;
}

unsigned scpi_msg_tx_held_len() { return gWritePos > gReadPos ? unsigned(gWritePos - gReadPos) : 0; }

void scpi_msg_tx_read_end(int taken) {
    if (taken > 0) gReadPos += taken;
    if (gReadPos >= gWritePos) gReadPos = gWritePos = 0;
    scpi_txbuf_mutex.unlock();
}

unsigned scpi_msg_reponse_avail_len() {
    std::lock_guard<std::mutex> guard(scpi_txbuf_mutex);
    return gWritePos > gReadPos ? unsigned(gWritePos - gReadPos) : 0;
}

void scpi_msg_reponse_buf_clear() {
    std::lock_guard<std::mutex> guard(scpi_txbuf_mutex);
    gReadPos = gWritePos = 0;
}

int scpi_device_set(int k) {
    if (k > 4 || k < 0) return -1;
    g_scpi_device_status |= 1 << k;
    return 0;
}

int scpi_device_clr(int k) {
    if (k > 4 || k < 0) return -2;
    return (g_scpi_device_status &= ~(1 << k)) == 0 ? -1 : 0;
}

int scpi_device_status(int k) {
    if (k > 4 || k < 0) return -1;
    return (g_scpi_device_status.load() >> k) & 1 ? 0 : -1;
}

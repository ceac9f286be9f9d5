#include "remote/scpi/worker/ScpiMessages.h"

#include "platform/seams/BriefSpin.h"
#include "platform/seams/ClockWait.h"
#include "platform/seams/HostResources.h"
#include "platform/seams/Root.h"
#include "remote/scpi/ScpiLog.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>
#include <sys/ipc.h>
#include <sys/msg.h>

namespace {

constexpr int64_t kPostWaitUs = 1002 * 1000;

// A message as msgsnd and msgrcv take it.
struct QueueMessage {
    long mtype;
    ScpiQueueBody body;
};

key_t QueueKey() { return HostResources::Current().scpiQueueKey; }

std::mutex gQueueLock;
std::set<key_t>& Emptied() {
    static std::set<key_t> keys;
    return keys;
}

std::atomic<int> gQueueId{-1};
std::atomic<bool> gWorker{false};

// What the VXI-11 service thread uses is never destroyed: it runs until the
// program has ended.

// The messages this process posted and the worker has not taken: a body that
// names none of them is not ours and is never followed.
struct Posted {
    long type;
    ScpiOwner owner;
    uint64_t seq;
    uint64_t address = 0;
};
// A post holds gSendLock from its number to its send, so the queue's order
// is the numbers' order; gPostedLock guards the table alone, and is never held
// across the send: the receive that the send wakes claims the entry at once.
std::mutex gSendLock;
std::mutex gPostedLock;
uint64_t gLastSeq = 0;
// Each owner's latest post; one entry per link id at most.
std::map<ScpiOwner, uint64_t>& gLastOf = *new std::map<ScpiOwner, uint64_t>;
// In the order of posts, which is the order the queue hands them over: the
// one received is nearly always the first. No node is made per message.
std::deque<Posted>& gPosted = *new std::deque<Posted>;

// Busy messages: posted and not yet done, in all and per owner.
std::mutex gBusyLock;
std::condition_variable& gBusyChanged = *new std::condition_variable;
int gBusy = 0;
// Busy messages per owner, only owners with some; a handful of links at most.
std::vector<std::pair<ScpiOwner, int>>& gPending = *new std::vector<std::pair<ScpiOwner, int>>;
std::vector<std::pair<ScpiOwner, int>>::iterator PendingOf(ScpiOwner owner) {
    auto it = gPending.begin();
    while (it != gPending.end() && it->first != owner) ++it;
    return it;
}
std::atomic<int> gBusyFlag{0};
// False while the worker waits on the queue: a reader spins for a reply only
// while the worker is awake to make it.
std::atomic<bool> gWorkerAwake{false};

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
ScpiOwner gBufOwner = kScpiNoOwner;

// Unread replies set aside for their owners while a later message runs,
// laid out as the buffer is (header room, reply, alignment room). Together
// they hold at most one buffer's worth; the oldest goes first.
struct Parked {
    std::vector<char> bytes;
    int read = 0;
    int size = 0;
    uint64_t seq = 0;
    char* Data() { return bytes.data() + kScpiTxHeaderRoom; }
};
std::map<ScpiOwner, Parked>& gParked = *new std::map<ScpiOwner, Parked>;
uint64_t gParkSeq = 0;
size_t gParkedBytes = 0;

// What a read holds between scpi_msg_tx_read_start and _end.
enum class Held { Shared, Parked, Nothing };
Held gHeld = Held::Nothing;
ScpiOwner gHeldOwner = kScpiNoOwner;

std::atomic<int> g_scpi_device_status{0};

void Drain(int id) {
    QueueMessage m;
    while (::msgrcv(id, &m, sizeof m.body, 0, IPC_NOWAIT | MSG_NOERROR) >= 0) {
    }
}

void RemoveAtExit() {
    const int id = gQueueId.load();
    if (id >= 0) ::msgctl(id, IPC_RMID, nullptr);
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
    // A simulated board leaves no queue behind on the host.
    static const bool removed = Root::Simulated() && std::atexit(RemoveAtExit) == 0;
    (void)removed;
    return id;
}

void scpi_msg_queue_remove() {
    std::lock_guard<std::mutex> guard(gQueueLock);
    const int id = gQueueId.exchange(-1);
    if (id >= 0) ::msgctl(id, IPC_RMID, nullptr);
    Emptied().erase(QueueKey());
    {
        // No post is between its number and its send meanwhile.
        std::lock_guard<std::mutex> sending(gSendLock);
        std::lock_guard<std::mutex> posted(gPostedLock);
        for (const Posted& p : gPosted) std::free(reinterpret_cast<void*>(uintptr_t(p.address)));
        gPosted.clear();
    }
    std::lock_guard<std::mutex> busy(gBusyLock);
    gBusy = 0;
    gPending.clear();
    gBusyFlag = 0;
}

void scpi_msg_set_worker(bool running) {
    {
        std::lock_guard<std::mutex> guard(gBusyLock);
        gWorker = running;
    }
    gBusyChanged.notify_all();
}
bool scpi_msg_worker_running() { return gWorker.load(); }

namespace {

uint64_t AddressOf(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

bool Send(long type, uint64_t address) {
    QueueMessage m{type, {address}};
    if (::msgsnd(gQueueId.load(), &m, sizeof m.body, IPC_NOWAIT) == 0) return true;
    SCPI_LOG("scpi-ERRO", "SCPI msgsnd failed,retValue=%d\r\n", errno);
    return false;
}

// Posts a heap block that the worker frees; on failure it is freed here.
int PostBusy(long type, char* data, ScpiOwner owner) {
    scpi_msg_wait_done(owner, kPostWaitUs);
    scpi_muti_write_flg_set(owner);
    const uint64_t address = AddressOf(data);
    {
        std::lock_guard<std::mutex> sending(gSendLock);
        uint64_t before = 0;
        {
            std::lock_guard<std::mutex> guard(gPostedLock);
            gPosted.push_back(Posted{type, owner, ++gLastSeq, address});
            before = std::exchange(gLastOf[owner], gLastSeq);
        }
        if (Send(type, address)) return 0;
        std::lock_guard<std::mutex> guard(gPostedLock);
        // The send failed before any receive could take it: it is the last.
        gPosted.pop_back();
        gLastOf[owner] = before;
    }
    std::free(data);
    scpi_muti_write_flg_clr(owner);
    return -1;
}

// What was posted as a received body when this process posted it as that type.
bool Claim(const QueueMessage& m, Posted* posted) {
    std::lock_guard<std::mutex> guard(gPostedLock);
    auto it = gPosted.begin();
    while (it != gPosted.end() && it->address != m.body.address) ++it;
    if (it == gPosted.end() || it->type != m.mtype) return false;
    *posted = *it;
    gPosted.erase(it);
    return true;
}

}  // namespace

int scpi_msg_cmd_write(const void* data, int len, ScpiOwner owner) {
    if (len <= 0 || len > kScpiMaxMessage) return scpi_msg_cmd_post(nullptr, len, owner);
    char* copy = static_cast<char*>(std::malloc(size_t(len)));
    if (!copy) return -1;
    std::memcpy(copy, data, size_t(len));
    return scpi_msg_cmd_post(copy, len, owner);
}

int scpi_msg_cmd_post(char* block, int len, ScpiOwner owner) {
    if (!gWorker.load() || gQueueId.load() < 0 || len < 0 || len > kScpiMaxMessage) {
        std::free(block);
        return len > kScpiMaxMessage ? scpi_msg_cmd_oversize(owner) : -1;
    }
    if (len == 0) {
        std::free(block);
        return 0;
    }
    return PostBusy(len, block, owner);
}

int scpi_msg_cmd_oversize(ScpiOwner owner) {
    if (!gWorker.load() || gQueueId.load() < 0) return -1;
    // A block of its own, so that the mark too is known by its address.
    char* mark = static_cast<char*>(std::malloc(1));
    if (!mark) return -1;
    return PostBusy(kScpiOversizeType, mark, owner);
}

namespace {

// The next message is a client's round trip away at the least: the worker
// waits for it in the kernel at once, and is asleep meanwhile.
ssize_t Receive(QueueMessage* m) {
    gWorkerAwake.store(false, std::memory_order_release);
    const ssize_t r = ::msgrcv(gQueueId.load(), m, sizeof m->body, 0, MSG_NOERROR);
    gWorkerAwake.store(true, std::memory_order_release);
    return r;
}

}  // namespace

bool scpi_msg_cmd_read(scpi_queue_msg* msg, const std::atomic<bool>* stop) {
    while (true) {
        QueueMessage m{};
        const ssize_t r = Receive(&m);
        if (r < 0) {
            if (errno == EINTR && !(stop && stop->load())) continue;
            return false;
        }
        if (r != ssize_t(sizeof m.body)) {
            SCPI_LOG("scpi-ERRO", "skipped a queue message of %d bytes\r\n", int(r));
            continue;
        }
        Posted posted{m.mtype, kScpiNoOwner, 0};
        if (m.mtype != kScpiStopType && !Claim(m, &posted)) {
            SCPI_LOG("scpi-ERRO", "skipped a queue message not posted here, type %ld\r\n", m.mtype);
            continue;
        }
        msg->mtype = m.mtype;
        msg->data = reinterpret_cast<char*>(uintptr_t(m.body.address));
        msg->owner = posted.owner;
        msg->seq = posted.seq;
        return true;
    }
}

uint64_t scpi_msg_last_seq() {
    std::lock_guard<std::mutex> guard(gPostedLock);
    return gLastSeq;
}

uint64_t scpi_msg_last_seq(ScpiOwner owner) {
    std::lock_guard<std::mutex> guard(gPostedLock);
    const auto it = gLastOf.find(owner);
    return it == gLastOf.end() ? 0 : it->second;
}

bool scpi_msg_cmd_stop(void* token) { return gQueueId.load() >= 0 && Send(kScpiStopType, AddressOf(token)); }

void scpi_muti_write_flg_set(ScpiOwner owner) {
    std::lock_guard<std::mutex> guard(gBusyLock);
    ++gBusy;
    const auto it = PendingOf(owner);
    if (it == gPending.end()) gPending.emplace_back(owner, 1);
    else ++it->second;
    gBusyFlag = -1;
}

void scpi_muti_write_flg_clr(ScpiOwner owner) {
    {
        std::lock_guard<std::mutex> guard(gBusyLock);
        if (gBusy > 0) --gBusy;
        const auto it = PendingOf(owner);
        if (it != gPending.end() && --it->second <= 0) gPending.erase(it);
        gBusyFlag = gBusy > 0 ? -1 : 0;
    }
    gBusyChanged.notify_all();
}

int scpi_msg_reponse_load_finished() { return gBusyFlag.load(); }

bool scpi_msg_wait_idle(int64_t timeoutUs) {
    std::unique_lock<std::mutex> lock(gBusyLock);
    return Clock::WaitFor(gBusyChanged, lock, timeoutUs, [] { return gBusy == 0; });
}

bool scpi_msg_wait_done(ScpiOwner owner, int64_t timeoutUs) {
    // A short reply is usually ready within microseconds of the worker
    // waking; no message busy at all means none of this owner's either.
    const auto idle = [] { return gBusyFlag.load(std::memory_order_acquire) == 0; };
    const auto awake = [] { return gWorkerAwake.load(std::memory_order_acquire); };
    if (BriefSpin::Until(idle, awake)) return true;
    std::unique_lock<std::mutex> lock(gBusyLock);
    const auto done = [owner] { return PendingOf(owner) == gPending.end(); };
    Clock::WaitFor(gBusyChanged, lock, timeoutUs, [&] { return done() || !gWorker.load(); });
    return done();
}

namespace {

// Called with scpi_txbuf_mutex held.
void DropParked(ScpiOwner owner) {
    const auto it = gParked.find(owner);
    if (it == gParked.end()) return;
    gParkedBytes -= size_t(it->second.size);
    gParked.erase(it);
}

void Park(ScpiOwner owner, const char* data, int len) {
    DropParked(owner);
    while (!gParked.empty() && gParkedBytes + size_t(len) > size_t(kScpiTxBufSize)) {
        auto oldest = gParked.begin();
        for (auto it = gParked.begin(); it != gParked.end(); ++it)
            if (it->second.seq < oldest->second.seq) oldest = it;
        SCPI_LOG("scpi-ERRO", "dropped an unread reply of %d bytes\r\n", oldest->second.size);
        DropParked(oldest->first);
    }
    Parked& p = gParked[owner];
    p.bytes.assign(size_t(kScpiTxHeaderRoom + len + 4), '\0');
    std::memcpy(p.Data(), data, size_t(len));
    p.size = len;
    p.seq = ++gParkSeq;
    gParkedBytes += size_t(len);
}

unsigned SharedUnread() { return gWritePos > gReadPos ? unsigned(gWritePos - gReadPos) : 0; }

// Where the owner's unread reply lies.
Held Find(ScpiOwner owner) {
    if (gBufOwner == owner && SharedUnread() > 0) return Held::Shared;
    return gParked.count(owner) ? Held::Parked : Held::Nothing;
}

unsigned UnreadIn(Held where, ScpiOwner owner) {
    if (where == Held::Shared) return SharedUnread();
    if (where == Held::Nothing) return 0;
    const Parked& p = gParked[owner];
    return unsigned(p.size - p.read);
}

}  // namespace

void scpi_msg_reply_begin(ScpiOwner owner) {
    std::lock_guard<std::mutex> guard(scpi_txbuf_mutex);
    if (gBufOwner != owner && SharedUnread() > 0) Park(gBufOwner, g_scpi_msg.data + gReadPos, int(SharedUnread()));
    DropParked(owner);
    gReadPos = gWritePos = 0;
    gBufOwner = owner;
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

char* scpi_msg_tx_read_start(ScpiOwner owner) {
    scpi_txbuf_mutex.lock();
    gHeld = Find(owner);
    gHeldOwner = owner;
    if (gHeld == Held::Parked) {
        Parked& p = gParked[owner];
        return p.Data() + p.read;
    }
    return g_scpi_msg.data + gReadPos;
}

unsigned scpi_msg_tx_held_len() { return UnreadIn(gHeld, gHeldOwner); }

void scpi_msg_tx_read_end(int taken) {
    if (gHeld == Held::Shared) {
        if (taken > 0) gReadPos += taken;
        if (gReadPos >= gWritePos) gReadPos = gWritePos = 0;
    } else if (gHeld == Held::Parked) {
        Parked& p = gParked[gHeldOwner];
        if (taken > 0) p.read += taken;
        if (p.read >= p.size) DropParked(gHeldOwner);
    }
    gHeld = Held::Nothing;
    scpi_txbuf_mutex.unlock();
}

unsigned scpi_msg_reponse_avail_len(ScpiOwner owner) {
    std::lock_guard<std::mutex> guard(scpi_txbuf_mutex);
    return UnreadIn(Find(owner), owner);
}

void scpi_msg_reply_drop(ScpiOwner owner) {
    std::lock_guard<std::mutex> guard(scpi_txbuf_mutex);
    if (gBufOwner == owner) gReadPos = gWritePos = 0;
    DropParked(owner);
}

void scpi_msg_reponse_buf_clear() {
    std::lock_guard<std::mutex> guard(scpi_txbuf_mutex);
    gReadPos = gWritePos = 0;
    gParked.clear();
    gParkedBytes = 0;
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

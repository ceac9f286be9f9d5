#include "shell/keys/CKeyQThread.h"

#include "Param/menu/KBD_KEY.h"
#include "core/hw/CSetParam.h"
#include "core/record/HWinfo.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaPort.h"
#include "shell/window/CSG.h"
#include "shell/keys/KeyMap.h"

#include <QThread>
#include <cerrno>
#include <csignal>
#include <memory>

std::atomic<KEY_BUFF*> CKeyQThread::pKeyReadBuff{nullptr};
std::atomic<KEY_BUFF*> CKeyQThread::pKeyWriteBuff{nullptr};
static_assert(std::atomic<KEY_BUFF*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

namespace {

constexpr int kRingSize = 4;
constexpr int kPolls = 50;         // of 10 ms: the idle tick after 500 ms
constexpr int kPollMs = 10;
constexpr int kKnobPauseMs = 100;  // knob steps meanwhile merge into one word
constexpr int kLongPressMs = 500;

std::unique_ptr<KEY_BUFF[]> gRing;

// Two interrupts can run at once on different threads; one writer at a time.
// A thread's own handler never interrupts itself (SIGIO is blocked in it).
std::atomic<bool> gInHandler{false};
static_assert(std::atomic<bool>::is_always_lock_free);

bool IsKnob(int code) { return code == KEY_KNOB_UP || code == KEY_KNOB_DOWN; }

// Adds a step to an entry the key thread has not taken yet.
bool MergeStep(KEY_BUFF* e) {
    int c = e->count.load(std::memory_order_relaxed);
    while (c > 0 && !e->count.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) {
    }
    return c > 0;
}

}  // namespace

void CKeyQThread::InitKeyBuff(int n) {
    if (n < 2) n = 2;
    gRing.reset(new KEY_BUFF[size_t(n)]);
    for (int i = 0; i < n; ++i) {
        KEY_BUFF& e = gRing[size_t(i)];
        e.next = &gRing[size_t((i + 1) % n)];
        e.prev = &gRing[size_t((i + n - 1) % n)];
        e.scan.store(0, std::memory_order_relaxed);
        e.count.store(0, std::memory_order_relaxed);
    }
    pKeyReadBuff.store(&gRing[0], std::memory_order_release);
    pKeyWriteBuff.store(&gRing[0], std::memory_order_release);
}

void AppendOnekey(unsigned char scan) {
    if (CHostWindow::KeyBoardLock()) return;
    const int code = KeyMap[scan].key;
    if (code == KEY_NONE) return;
    KEY_BUFF* w = CKeyQThread::pKeyWriteBuff.load(std::memory_order_relaxed);
    if (!w) return;
    KEY_BUFF* r = CKeyQThread::pKeyReadBuff.load(std::memory_order_acquire);
    bool taken = IsKnob(code) && r != w && w->prev->scan.load(std::memory_order_relaxed) == scan &&
                 MergeStep(w->prev);
    if (!taken) {
        if (w->next == r) return;  // full: the key is lost and does not click
        w->scan.store(scan, std::memory_order_relaxed);
        w->count.store(1, std::memory_order_relaxed);
        CKeyQThread::pKeyWriteBuff.store(w->next, std::memory_order_release);
    }
    if (HWinfo.Beep != 0) CSetParam::SetBeep();
}

void __KeyIRQ(int) {
    const int savedErrno = errno;
    while (gInHandler.exchange(true, std::memory_order_acquire)) {
    }
    const int scan = CSetParam::GetKey() & 0xFF;
    if (KeyMap[scan].key != KEY_NONE) AppendOnekey((unsigned char)scan);
    gInHandler.store(false, std::memory_order_release);
    errno = savedErrno;
}

void InitKeyIRQ() {
    InitKeyMap();
    CSetParam::InitLEDDir();
    struct sigaction sa {};
    sa.sa_handler = __KeyIRQ;
    sigemptyset(&sa.sa_mask);
    // Blocking reads elsewhere (the console's standard input) go on.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGIO, &sa, nullptr);
    FpgaPort::ArmKeyInterrupt(CSetParam::fd);
}

CKeyQThread::CKeyQThread(CSG* window) : QObject(nullptr), m_clock(&CSG::eTimerSys), m_thread(nullptr), m_window(window) {
    InitKeyBuff(kRingSize);
    SetKeyBoardLock(false);
    m_clock->start();
    if (m_window) connect(this, &CKeyQThread::SendKey, m_window, &CSG::KeyStepSlots);
    m_thread = new QThread();
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &CKeyQThread::slotOfThread);
    m_thread->start(QThread::InheritPriority);
}

CKeyQThread::~CKeyQThread() {
    m_stop.store(true);
    m_thread->quit();
    // On a virtual clock the loop wakes only when the time moves.
    while (!m_thread->wait(5)) {
        if (Clock::VirtualSource* v = Clock::Virtual()) v->Advance(kPollMs * 1000);
    }
    // Qt's join orders the loop's ring writes before the ring is freed at
    // exit, but the thread checker cannot see into Qt; this load shows it.
    (void)m_loopEnded.load(std::memory_order_acquire);
    delete m_thread;
}

KEY_BUFF* CKeyQThread::WaitForKey() {
    for (int i = 0; i < kPolls && !m_stop.load(std::memory_order_relaxed); ++i) {
        KEY_BUFF* r = pKeyReadBuff.load(std::memory_order_relaxed);
        if (r != pKeyWriteBuff.load(std::memory_order_acquire)) return r;
        Clock::SleepMs(kPollMs);
    }
    return nullptr;
}

void CKeyQThread::slotOfThread() {
    InitKeyIRQ();
    while (!m_stop.load(std::memory_order_relaxed)) {
        KEY_BUFF* r = WaitForKey();
        if (m_stop.load(std::memory_order_relaxed)) break;
        if (!r) {
            emit SendKey(KEY_IDLE);
            continue;
        }
        const int64_t t0 = m_clock->elapsed();
        const int scan = r->scan.load(std::memory_order_relaxed);
        const KEY_MAP& entry = KeyMap[scan & 0xFF];
        const int code = entry.key & 0xFF;
        // Closing the count ends merging: a later step takes a new entry.
        const int count = r->count.exchange(-1, std::memory_order_acq_rel);
        if (!entry.longPress) {
            emit SendKey(code | count << 16);
            pKeyReadBuff.store(r->next, std::memory_order_release);
            if (IsKnob(code)) Clock::SleepMs(kKnobPauseMs);
            continue;
        }
        // The watch waits for the key register, which no clock sees.
        Clock::Parked parked;
        for (;;) {
            if (CSetParam::GetKey() != scan) {
                emit SendKey(code | count << 16);
                break;
            }
            if (m_clock->elapsed() - t0 >= kLongPressMs) {
                emit SendKey((code + 1) | count << 16);
                break;
            }
            if (m_stop.load(std::memory_order_relaxed)) break;
        }
        pKeyReadBuff.store(r->next, std::memory_order_release);
    }
    m_loopEnded.store(true, std::memory_order_release);
}

#pragma once
#include "Param/menu/CHostWindow.h"

#include <QObject>
#include <atomic>

class CSG;
class ElapsedClock;
class QThread;

// One entry of the key ring: a scan code and how many knob steps it stands
// for. The count is closed (-1) by the key thread when it takes the entry.
struct KEY_BUFF {
    KEY_BUFF* next;
    KEY_BUFF* prev;
    std::atomic<int> scan;
    std::atomic<int> count;
};

// The key thread: takes the scan codes that the key interrupt queues in the
// ring, maps them, resolves long presses and knob bursts and sends key words
// (code | count << 16) to the main window; 94 after 500 ms without a key.
class CKeyQThread : public QObject {
    Q_OBJECT
public:
    // Starts the thread. A null window sends to whoever connects SendKey.
    explicit CKeyQThread(CSG* window);
    // The instrument never ends it; tests do: stops the loop and joins.
    ~CKeyQThread() override;

    static void SetKeyBoardLock(bool locked) { CHostWindow::SetKeyBoardLock(locked); }
    static bool KeyLock() { return CHostWindow::KeyBoardLock(); }
    static bool KeyBoardLock() { return CHostWindow::KeyBoardLock(); }
    static int KeyThreadCntAdd(int n) { return n; }

    // n entries linked in a circle, empty; holds n - 1 unread keys.
    static void InitKeyBuff(int n);
    // The ring: the interrupt alone moves the write pointer, the key thread
    // alone the read pointer.
    static std::atomic<KEY_BUFF*> pKeyReadBuff;
    static std::atomic<KEY_BUFF*> pKeyWriteBuff;

signals:
    void SendKey(int key);

public slots:
    void quit() {}
    void slotOfThread();

private:
    // Waits up to 500 ms for an unread entry; null when none came.
    KEY_BUFF* WaitForKey();

    ElapsedClock* m_clock;
    QThread* m_thread;
    CSG* m_window;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_loopEnded{false};
};

// Fills the key map, sets the LED directions, installs the SIGIO handler and
// arms the FPGA's key interrupt. Runs first on the key thread.
void InitKeyIRQ();
// The SIGIO handler: one read of the key register, the ring, the click.
void __KeyIRQ(int);
// The ring's writer, with a scan code.
void AppendOnekey(unsigned char scan);

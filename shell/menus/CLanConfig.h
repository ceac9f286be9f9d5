#pragma once
#include "Param/menu/CGroupParam.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>

class CIPEdit;
class CMACAddr;
class CParamStr;
class QThread;

// The LAN set-up menu: address mode (DHCP or manual) and, in manual mode,
// the IP address, subnet mask and gateway, plus the MAC address. Stored
// manual settings are applied when the menu is built and a value again when
// OK confirms it; a change to DHCP restarts networking on a worker thread,
// which hands everything it learns back to the GUI thread.
class CLanConfig : public QObject, public CGroupParam {
    Q_OBJECT
public:
    CLanConfig(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CLanConfig() override;

    void init() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void UpdateItem() override;
    void release() override;

    // "192.168.001.010" for an address whose most significant byte comes first.
    static QString IntToStr(unsigned int address);

    bool Pending() const { return m_pending; }
    // Waits (real time) until the worker has ended; false on time-out.
    bool WaitWorker(int ms);
    const QVector<CParam*>& Items() const { return m_items; }

public slots:
    void slotOfThread();

private:
    bool Manual() const;
    void ShowInterface();
    void Confirm(int item);
    void ReadBack();
    void Repaint();
    // Hands fn to the GUI thread without waiting.
    template <typename F>
    void Post(F fn);

    std::atomic<bool> m_pending{false};
    CParamStr* m_type = nullptr;
    CIPEdit* m_ip = nullptr;
    CIPEdit* m_mask = nullptr;
    CIPEdit* m_gateway = nullptr;
    CMACAddr* m_mac = nullptr;
    QThread* m_thread = nullptr;
    QVector<CParam*> m_items;
    // The mode as the worker may read it; the record belongs to the GUI thread.
    std::atomic<bool> m_dhcp{false};
    // Lives on the GUI thread: the worker's queued calls run in its context.
    QObject m_gui;
};

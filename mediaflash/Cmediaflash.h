#pragma once
#include "platform/seams/Hal.h"

#include <QString>
#include <QThread>

class QDBusInterface;

// The update watcher: when HAL announces a disk volume and the instrument
// program has not claimed the disk within 10 s, a signed update file from
// the top of a "/media/sd*" disk is put into "/home/update/" and the board
// restarts. The thread is never started: the object lives on the event loop.
class Cmediaflash : public QThread {
    Q_OBJECT
public:
    Cmediaflash();

    static constexpr const char* kMarker = Hal::kClaimMarker;
    static constexpr const char* kMedia = "/media";
    static constexpr int kAddedWaitMs = 10000;
    static constexpr int kRemovedWaitMs = 5000;

public slots:
    void slotDeviceAdded(QString udi);
    void slotDeviceRemoved(QString udi);

protected:
    void run() override {}

private:
    // Looks through the disks for the one update file; a refused file stops
    // the scan, a disk with two such files is passed over.
    void Scan();

    QDBusInterface* m_hal = nullptr;
};

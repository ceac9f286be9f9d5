#pragma once
#include <QObject>
#include <QString>

class CSG;
class QTimer;

// The simulated instrument's one ready line: once it answers (its event loop
// runs) and its VXI-11 service, in USBTMC mode, has settled, it names its
// root, its PC-link port, where VXI-11 is and the USB port's mode.
class ReadyLine : public QObject {
public:
    explicit ReadyLine(const CSG& window);

    // The line, or empty while VXI-11 has not settled.
    static QString Text(const QString& root, int pcLinkPort, bool usbtmc, const QString& vxi11);

private:
    void Poll();

    const CSG& window_;
    QTimer* poll_;
};

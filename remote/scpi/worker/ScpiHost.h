#pragma once
#include "remote/pclink/CommHost.h"

#include <QByteArray>

// What the SCPI worker needs of the main window beyond what the PC link
// needs: the key dispatch with its lock test, the arbitrary-wave upload and the
// backlight.
// The worker's bridge (scpi_comm) makes every call on the GUI thread, except
// the thread-safe key-lock ones of CommHost.
class ScpiHost : public CommHost {
public:
    // The lines of the system information file (SysInfoLine 0 to 4).
    static constexpr int kSysInfoLines = 5;

    virtual void KeyStepSlots(int key) = 0;
    virtual void remoteArbSlots(const QByteArray& bytes, int ch, bool IsBaseWave, bool en) = 0;
    // The backlight level (CBackLight::SetBrightness).
    virtual void SetBrightness(int level) = 0;
};

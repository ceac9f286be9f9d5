#pragma once
#include "functions/RemoteParamCodes.h"
#include "remote/pclink/CommHost.h"

#include <QByteArray>

#include <initializer_list>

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
    // Sets entries of the channel's groups as a parameter code is set
    // (RemoteParamCodes::WriteEntries), the refresh being the remote-change
    // key through KeySlots; false when an entry is missing or refuses.
    virtual bool WriteEntries(int ch, std::initializer_list<RemoteParamCodes::EntryWrite> writes) = 0;
};

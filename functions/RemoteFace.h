#pragma once
#include "core/record/CH_Num.h"
#include "core/record/HWinfo.h"
#include "core/record/SerialNumber.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

class CSysParam;
class CParamAmp;
class CCounter;
class CDigital;

// The instrument as SCPI and the PC link act on it: the one way the remote
// links reach the record, the state model and the register writers. Record
// writes pass the record's own field checks (HWinfoCheck), so no remote
// command stores a value the next start refuses. Where the two links take
// different steps for one act, both are here, named for their link.
//
// Every call belongs to the GUI thread: the links reach the face through
// their host's one hand-off (CommHost::OnGui), never in place. The serial
// number's text is the exception, read in place as before.
class RemoteFace {
public:
    explicit RemoteFace(CSysParam& sys) : m_sys(sys) {}

    // Reads of the record.
    const HWinfoRecord& Record() const { return HWinfo; }
    const HWinfoParam& Channel(int ch) const { return HWinfo.Ch[ch]; }
    template <typename T>
    T ChannelField(int ch, size_t field) const {
        T v;
        std::memcpy(&v, reinterpret_cast<const char*>(&HWinfo.Ch[ch]) + field, sizeof v);
        return v;
    }
    // The settings image as the instrument saves it.
    void TakeSettings(unsigned char* out) const;

    // Record fields, through the field's check: false, nothing stored, when
    // the check refuses the value.
    static bool ChannelFieldTakes(size_t field, int32_t v);
    static bool ChannelFieldTakes(size_t field, double v);
    bool SetChannelField(int ch, size_t field, int32_t v);
    bool SetChannelField(int ch, size_t field, double v);
    bool SetSystemField(int32_t HWinfoRecord::*field, int32_t v);
    bool SetSystemField(double HWinfoRecord::*field, double v);
    // A settings image from outside; false (nothing changed) when refused.
    bool LoadSettings(const unsigned char* data, int size);

    // The state model.
    bool ChannelOn(int ch) const;
    // 1 modulation, 2 sweep, 3 burst, 0 none.
    int ModeKind(int ch) const;
    CH_Num TopChannel() const;
    bool IsTopChannel(CH_Num ch) const;
    bool ModMenuShown(CH_Num ch) const;
    unsigned LitLeds() const;
    int KeyLit(int key) const;
    double MaxSineFrequency() const;

    // Panels.
    CCounter* Counter() const;
    bool CounterInFront() const;
    CDigital* Digital() const;
    bool DigitalInFront() const;

    // Acts.
    // A manual trigger, only while the channel's trigger source is manual.
    bool ManualTrigger(int ch);
    void SetLanguage(int32_t language);
    void SetBeep(bool on);
    // SCPI's units switch: level selection back to amplitude, dBm with a load.
    void ScpiSetAmpUnit(int ch, int32_t unit);
    // SCPI's modulation type: a pulse carrier only under PWM and sum.
    void ScpiPrepareModType(int ch, int32_t type);
    // Saved to the calibration file first; false when it could not be.
    bool SaveSerialNumber(const QString& sn);
    static QByteArray SerialNumber();
    // A number from outside: 1-31 letters, digits, '.', '_' or '-'.
    static bool SerialNumberTakes(const QString& sn);
    void FactoryReset(int comm);
    bool WriteFpgaDirect(CH_Num ch, unsigned reg, void* src, unsigned len);
    bool WriteFpgaParam(CH_Num ch, unsigned id, void* src);
    // "S:<software>; L:<logic>", also stored as the dates text.
    QByteArray Dates();
    // The PC link's calibration steps; true when the step enters
    // calibration mode.
    bool PcLinkCalibration(int op, CH_Num ch);
    void LoadCalibration(const QString& text);

    // Waves. SCPI names a file: the channel's file record takes it and the
    // group loads it.
    void ScpiLoadWaveFile(int ch, bool carrier, const QString& path);
    QString WaveFile(int ch, bool carrier) const;
    // SCPI's upload of a wave's bytes: loaded, the refresh (the remote-change
    // key), then an output that is on goes off and on again.
    void ScpiLoadWave(QByteArray& bytes, int ch, bool carrier, bool en, const std::function<void()>& refresh);
    // The PC link's single-frame load of a wave's bytes (> 0 loaded); the
    // output stays as it is.
    int PcLinkLoadWave(QByteArray& data, CH_Num ch, bool carrier);
    void PcLinkSetWaveFile(CH_Num ch, const QString& name);
    // The PC link's streamed wave, complete: its file records and length.
    void PcLinkTakeStreamedWave(CH_Num ch, bool carrier, const QString& name, int loaded);
    // The USB device port's node of the running model, as the transport
    // made for the port's mode found it; the transports are made on the GUI
    // thread.
    static void SetUsbNode(const char* node);
    // The most points a wave may have; any thread.
    static int MaxWavePoints();
    // Whether bytes begin with a wave file's head; any thread.
    static bool IsWaveHead(QByteArray& bytes);
    // The PC link's settings file: the image, then both channels' wave
    // records again from it.
    bool PcLinkLoadSettings(const unsigned char* data, int size);
    // The PC link's pattern file was taken: the digital output shows it.
    void PcLinkTakePattern();

private:
    CParamAmp* AmpItem(int ch) const;
    // A wave loaded from outside becomes the channel's carrier or modulating
    // wave under the name, as if loaded from that file.
    void TakeLoadedWave(CH_Num ch, bool carrier, const QString& name, int loaded);

    CSysParam& m_sys;
};

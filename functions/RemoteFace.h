#pragma once
#include "core/record/CH_Num.h"
#include "core/record/HWinfo.h"
#include "core/record/SerialNumber.h"
#include "functions/RemoteParamCodes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

class CSysParam;
class CParamAmp;
class QImage;

// The main window's share of a remote act, as the face passes it on: its key
// dispatch and what it shows. The shell gives it; tests give a recording
// one. Called on the GUI thread only.
class RemoteWindow {
public:
    virtual ~RemoteWindow() = default;
    // A remote key: dispatched even while a link holds the panel.
    virtual void Key(int key) = 0;
    // A front-panel key word: dropped while a link holds the panel.
    virtual void StepKey(int key) = 0;
    // A key that finishes a link's own act: a dialog that holds the keys
    // would take it, so it waits until that dialog has closed.
    virtual void KeyAfterDialog(int key) { Key(key); }
    // The refresh after a remote change: the remote-change key through the
    // key dispatch.
    virtual void RemoteChanged() = 0;
    virtual void Screenshot(QImage* image) = 0;
    // The menus and LEDs built again (0 all), or brought in step.
    virtual void InitUI(int which) = 0;
    virtual void UpdateUI() = 0;
    // The PC link's channel-sync and calibration step, as the window shows it.
    virtual void SyncOpt(int op, int ch) = 0;
    // Line i (0-4) of the system information file.
    virtual QString SysInfoLine(int i) = 0;
    virtual void SetBrightness(int level) = 0;
};

// The instrument as SCPI and the PC link act on it. One door: the remote
// links act on the instrument only through the face's functions
// (functions/RemoteFace.h), one hop to the GUI thread each
// (CommHost::OnGui). Every act on the record, the state model, the panels,
// the register writers and the main window is a function here, so no link
// holds a panel, a group or a menu item. Record writes pass the record's own
// field checks (HWinfoCheck), so no remote command stores a value the next
// start refuses. Where the two links take different steps for one act, both
// are here, named for their link. Only the functions marked "any thread"
// are called in place.
class RemoteFace {
public:
    RemoteFace(CSysParam& sys, RemoteWindow& window) : m_sys(sys), m_window(window) {}
    virtual ~RemoteFace() = default;

    // The lines of the system information file (SysInfoLine 0 to 4).
    static constexpr int kSysInfoLines = 5;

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
    // the check refuses the value. Whether the check takes a value: any thread.
    static bool ChannelFieldTakes(size_t field, int32_t v);
    static bool ChannelFieldTakes(size_t field, double v);
    // The range the check of a field of the record (outside the channels)
    // takes, "lo to hi", for the command list; empty where it has none.
    static std::string SystemFieldRange(size_t field);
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

    // Parameter codes (functions/RemoteParamCodes.h): true when carried out,
    // a clamped value too; an accepted write ends with the window's refresh.
    virtual bool WriteParam(int ch, int code, double value);
    virtual bool ReadParam(CH_Num ch, unsigned code, double* value);
    // Entries of the channel's groups, set as a code's entry is set, then the
    // refresh; false when an entry is missing or refuses.
    bool WriteEntries(int ch, std::initializer_list<RemoteParamCodes::EntryWrite> writes);
    // A PN-code choice's code, and the choice a code is (-1 when none); any
    // thread.
    static int PnCodeOfChoice(int choice);
    static int PnChoiceOfCode(int code);

    // The main window.
    void Key(int key) { m_window.Key(key); }
    void StepKey(int key) { m_window.StepKey(key); }
    void KeyAfterDialog(int key) { m_window.KeyAfterDialog(key); }
    void Screenshot(QImage* image) { m_window.Screenshot(image); }
    void InitUI(int which) { m_window.InitUI(which); }
    void UpdateUI() { m_window.UpdateUI(); }
    void PcLinkSyncOpt(int op, int ch) { m_window.SyncOpt(op, ch); }
    QString SysInfoLine(int i) { return m_window.SysInfoLine(i); }
    void SetBrightness(int level) { m_window.SetBrightness(level); }
    // Mount path of the claimed USB disk, empty without one; any thread, read
    // in place as before.
    static QString UsbDiskPath();

    // Panels.
    // The counter's last published measurement (0 without the counter):
    // frequency (Hz), period (s), duty (%), positive and negative width (s).
    enum CounterValueKind { kCounterFrequency, kCounterPeriod, kCounterDuty, kCounterHighWidth, kCounterLowWidth };
    double CounterValue(CounterValueKind which) const;
    bool CounterInFront() const;
    bool HasDigital() const;
    bool DigitalInFront() const;
    // The digital output's type through its panel's entry, as a key sets it.
    void SetDigitalType(int type);
    // The data format of the pattern (-1 without the panel).
    int DigitalFormat() const;
    void SetDigitalFormat(int format);
    // The panel's data bytes (at most its 1024), and new ones sent to the
    // FPGA; false without the panel to take them.
    QByteArray DigitalData() const;
    bool SetDigitalData(const char* data, int len);
    // One send in manual mode; false when the panel or the mode is not there.
    bool DigitalSendOnce();
    // The PC link's pattern file; false when the pattern is refused.
    virtual bool LoadDigitalPattern(const QByteArray& data, const QString& name);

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
    // The serial number's text; any thread, read in place as before.
    static QByteArray SerialNumber();
    // A number from outside: 1-31 letters, digits, '.', '_' or '-'; any thread.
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
    // group loads it; false when the reader refuses the file, which then
    // changes nothing.
    bool ScpiLoadWaveFile(int ch, bool carrier, const QString& path);
    QString WaveFile(int ch, bool carrier) const;
    // SCPI's upload of a wave's bytes: loaded, the refresh (the remote-change
    // key), then an output that is on goes off and on again. False when the
    // reader refuses it, which then changes nothing.
    virtual bool ScpiLoadWave(const QByteArray& bytes, int ch, bool carrier, bool en);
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
    RemoteWindow& m_window;
};

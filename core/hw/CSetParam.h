#pragma once
#include "core/record/CH_Num.h"
#include "core/record/ChannelState.h"
#include "platform/seams/FpgaRecord.h"

class CParam;
class CChCharacter;

// The trigger-output choice of a channel: 0 off, 2 output code 2, any other
// value output code 3.
enum EXT_TRIG_OUT : int {
    TRIG_OUT_OFF = 0,
    TRIG_OUT_RISE = 2,
    TRIG_OUT_FALL = 3,
};
class QString;

// Static access to the two signal FPGAs. Never instantiated. Every access is
// one call on the FPGA port (platform/seams/FpgaPort.h). Qt-free: the ARM layout
// check compiles this header.
class CSetParam {
public:
    CSetParam() = delete;

    // The driver's command record (layout and static_asserts in FpgaRecord.h).
    typedef FpgaRecord userCmd;

    // Descriptor of "/dev/fpga"; -1 until Init opens it, never closed.
    static int fd;

    // Range code last written to each channel's attenuator register; 0xFF at
    // start, so the first range selection always switches.
    static unsigned char ATT[2];
    static unsigned char GetATT(CH_Num ch);

    // Calibration (the calibration text "Local.cal" and the PC-side
    // calibration program's modes and raw writes).
    static bool isDcCal;             // offsets written without DC calibration
    static bool isAcCal;             // fine-amplitude table kept flat
    static bool DAC_AdjustCurrent;   // set by the PC link, read nowhere else
    static double Amp;               // amplitude last given through SetFPGA_Param
    // An empty text reads the calibration file (or its fallback); else the
    // text is applied. Without a file both channels run uncalibrated.
    static void LoadCalData(const QString& text);
    // Writes the serial number and both channels' calibration; false when the
    // file could not be written (the previous file then stays whole).
    static bool SaveCalData();
    // Takes sn as the serial number and writes the calibration file with it;
    // when the file is not written the previous number stays and false comes
    // back, so a restart never shows a number other than the one in use.
    static bool SaveSN(const QString& sn);
    static void CalClearAll();
    // Amplitude and offset: one call per change of frequency, amplitude,
    // offset or load (frequency in Hz, amplitude in Vpp and offset in V as
    // seen at the load).
    static void SetAmpOffset(CH_Num ch, double freq, double amp, double offset);
    static void SetATT(CH_Num ch, unsigned char code);
    static void SetChInversion(CH_Num ch, bool on);
    static void SetOffset(CH_Num ch, unsigned char code, double offset);
    static void SetAmp(CH_Num ch, unsigned char code, double amp);
    static void SetAmpBigDC(CH_Num ch, double amp, double mapAmp);
    static void SetAD9122(CH_Num ch, unsigned short fullScale);
    // The amplitude multiplier, 1-65535.
    static void SetVolAdjFine(CH_Num ch, int m);
    static double SetVolAdjCoarse(CH_Num ch, double r);
    static void SetFineAmpCal(CH_Num ch, unsigned char code, double amp);
    // Half away from zero, still a double; callers truncate.
    static double MyRound(double x);
    // Calibration modes of the PC-side calibration program; nothing for a
    // channel other than CH1 and CH2.
    static void SetSatuseCalDc(CH_Num ch);
    static void SetSatuseCalAc(CH_Num ch);
    static void SetSatuseVerifyDc(CH_Num ch);
    static void SetSatuseVerifyAc(CH_Num ch);
    // Raw writes of the PC link: false, and nothing written, for a channel
    // other than CH1 and CH2 or an unknown id.
    static bool SetFPGADirect(CH_Num ch, unsigned reg, void* src, unsigned len);
    static bool SetFPGA_Param(CH_Num ch, unsigned id, void* src);

    // Build date and time of this program, "Mmm dd yyyy hh:mm:ss".
    static const char* ReadSoftDate();
    // Build date alone, "Mmm dd yyyy".
    static const char* GetSoftDate();

    // Record and system calls. A negative flag clears both flag bytes, else
    // flag = bit 0 and notFlag its inverse.
    static userCmd* MakeCMD(userCmd* cmd, CH_Num fpga, unsigned short reg, void* data, int kind, int addrReg,
                            int flag);
    // One read()/write() of the record on the port; the data pointer goes
    // beside the record (a 64-bit PC cannot carry it in the record). No-ops
    // while fd is negative.
    static void READ(userCmd* cmd, void* data, int count);
    static void WRITE(userCmd* cmd, const void* data, int count);

    // Register access, one system call each.
    static void FpgaRead(CH_Num fpga, unsigned reg, void* buf, int n);
    static void FpgaReadDouble(CH_Num fpga, unsigned reg, void* buf, int n);
    static void GetFPGA_Reg(CH_Num fpga, unsigned reg, void* buf, int n);
    static void FpgaWrite(CH_Num fpga, unsigned reg, const void* buf, int n);
    template <typename T>
    static void FpgaWrite(CH_Num fpga, unsigned reg, T value) {
        FpgaWrite(fpga, reg, &value, int(sizeof(T)));
    }
    // One block of 16-bit elements: count is the element count.
    static void FpgaWriteBlock(CH_Num fpga, unsigned dataReg, unsigned addrReg, const void* data, int count,
                               int flag);

    static void SetFPGA_reg(CH_Num fpga, unsigned reg, bool value);
    static void SetFPGA_reg(CH_Num fpga, unsigned reg, unsigned char value);
    static void SetFPGA_reg(CH_Num fpga, unsigned reg, unsigned short value);
    static void SetFPGA_reg(CH_Num fpga, unsigned reg, unsigned int value, unsigned int n);
    static void SetFPGA_reg(CH_Num fpga, unsigned reg, unsigned long long value, unsigned int n);
    static void SetFPGA_reg(CH_Num fpga, unsigned reg, void* buf, unsigned int n);

    // Bring-up.
    static void Init();
    static int ConfigFpga(CH_Num fpga, const char* path);
    static void SetDAC();
    static void SetChDAC(CH_Num ch);
    static void SetAD9122Reg(CH_Num ch, unsigned short word);
    static void ResetDACFIFO(CH_Num ch);
    static void SetPLL();
    static void SetLMK04906(unsigned word);

    // Board services.
    static const char* ReadLogicDate();
    static const char* ReadLogicVer();
    static char* SoftAndLogicDate(const char* text);
    static bool GetInputClkValid();
    static int GetKey();
    static void SetLED_reg(unsigned char reg, unsigned char value);
    static void SetLED(unsigned bits);
    static void InitLEDDir();
    static void SetBeep();
    static void Dlay(int n);

    // Channel writers needed by the bring-up.
    static void SetWorkModeReg(CH_Num ch, WORK_MODE mode);
    static void SetChOutput(CH_Num ch, bool on);
    static void SetFineAmpData(CH_Num ch, unsigned short v);
    static void SetFineAmpDataToDefault(CH_Num ch);
    static void SetFineAmpDataReg(CH_Num ch, unsigned short* table, int n);

    // Channel register writers. Frequencies in Hz, times in s, angles in
    // degrees, duties and depths in percent. A writer taking an item reads its
    // channel and value and forwards to the number form of the same name; a
    // frequency or period item is read through GetFre.
    static double GetFre(CParam* item);
    // An entry's frequency: 0 or below gives 1000 Hz, a period its reciprocal.
    static double GetFre(double v, bool period);
    static double GetFreToStep(double f);
    static double GetFreStep(CParam* item);
    static unsigned SetDigitalFreToStep(double f);
    static CChCharacter* GetCharacter(CH_Num ch);

    static void SetWorkMode(CH_Num ch, bool on, WORK_MODE mode);
    static void SetFre(CParam* item);
    static void SetFre(CH_Num ch, double f);
    static void SetPhase(CParam* item);
    static void SetPhase(CH_Num ch, double deg);
    static void SetSweepStopFre(CParam* item);
    static void SetSweepStopFre(CH_Num ch, double f);
    static void SetModFre(CParam* item);
    static void SetModFre(CH_Num ch, double f);
    static void SetBurstCycles(CParam* item);
    static void SetBurstCycles(CH_Num ch, int cycles);
    static void SetModDepth(CParam* item);
    static void SetModDepth(CH_Num ch, double percent);
    static void SetModFreDev(CParam* item);
    static void SetModFreDev(CH_Num ch, double f);
    static void SetModPhaseDev(CParam* item);
    static void SetModPhaseDev(CH_Num ch, double deg);
    static void SetModPWMDutyDev(CParam* item);
    static void SetModPWMDutyDev(CH_Num ch, double percent);
    static void SetModWaveType(CH_Num ch, MOD_WAVE_TYPE type);
    static void SetBaseWaveType(CH_Num ch);
    static void SetArbPlayEN(CParam* item);
    static void SetArbPlayEN(CH_Num ch, int code);
    static void SetBurstMode(CH_Num ch, unsigned char mode);
    static void SetBurstStart(CH_Num ch, bool run);
    static void SetSweepMode(CH_Num ch, unsigned char mode);
    static void SetTrigType(CH_Num ch, unsigned char type);
    static void SetTrigAndEdge(CH_Num ch, int source, int edge);
    static void SetManualTrig(CH_Num ch);
    static void SetEXT_TrigOut(CH_Num ch, unsigned char code);
    static void SetTrigIO(CH_Num ch, EXT_TRIG_OUT out);
    static void Channels_SYNC();
    // Ramp symmetry in percent.
    static void SetTriRiseStep(CParam* item);
    static void SetTriRiseStep(CH_Num ch, double symmetry);
    static void SetTriFallStep(CParam* item);
    static void SetTriFallStep(CH_Num ch, double symmetry);
    static void SetPulseParam(CH_Num ch, double f, double duty, double rise, double fall);
    static void SetAD5627(CH_Num ch, unsigned word);
    static void SetSyncOut(CH_Num ch, int type);
    static void SetSyncInversion(CH_Num ch, bool on);
    static void SetSyncParam(CH_Num ch, double f, double duty, double a, double b);
    static void SetSYNCMode(CH_Num ch, bool on);
    static void SetSweepSyncFre(CH_Num ch, double x);
    static void SetPhase1(CParam* item);
    static void SetPhase1(CH_Num ch, double deg);
    static void SetPhase2(CParam* item);
    static void SetPhase2(CH_Num ch, double deg);
    static void SetPhase3(CParam* item);
    static void SetPhase3(CH_Num ch, double deg);
    static void SetPN_SEL(CParam* item);
    static void SetPN_SEL(CH_Num ch, int code);
    static void SetQAM_Mode(CParam* item);
    static void SetQAM_Mode(CH_Num ch, int code);
    static void SetFSK_TrigType(CH_Num ch, unsigned char type);
    // The OSK time in s; 0 or below programs 1 ms, as GetFre does.
    static void SetOscTime(CParam* item);
    static void SetOscTime(CH_Num ch, double s);
    static void SetWaveOutEN(CH_Num ch, bool bank);
    static void SetDACMode(CH_Num ch, bool counter);
    static void SetSafeRegClr(CH_Num ch, bool on);
    static void SetExtCLKIn(bool on);
    static void SetExtCLKOut(bool on);

    // Wave-table uploads. Every caller passes the bank mask of both banks.
    static constexpr int kBothBanks = 3;
    static void SetBaseWaveData(CH_Num ch, short* samples, int count, int banks);
    static void SetModWaveData(CH_Num ch, short* data, int count);
    static void SetDDRWaveDataPrepare(CH_Num ch);
    static void SetDDRData(CH_Num ch, short* samples, int n);
    static void SetDDRWaveDataFinish(CH_Num ch);

    // Digital outputs (FPGA 0).
    static void WriteDigitalData(unsigned enableReg, unsigned dataReg, unsigned addrReg, unsigned short* words,
                                 int n);
    static void WriteUart(unsigned short* words, int n);
    static void WriteSPI(unsigned short* words, int n);
    static void WriteI2C(unsigned short* words, int n);
    static void WriteDArb(unsigned short* words, int n);
    static void SetUartBandRate(double rate);
    static void SetDArbBandRate(double rate);
    static void SetI2CBandRate(double rate);
    static void SetSPIBandRate(double rate);
    static void SetUartBitType(unsigned char bits);
    static void SetUartParityType(unsigned char type);
    static void SetUartStopBitType(unsigned char bits);
    static void SetDArbOE(bool on);
    static void SetDArbTrigMode(bool on);
    static void SetSPITrigMode(bool on);
    static void SetI2CTrigMode(bool on);
    static void SetUartTrigMode(bool on);
    static void SetUartTrigTime(double s);
    static void SetDArbTrigTime(double s);
    static void SetI2CTrigTime(double s);
    static void SetSPITrigTime(double s);

    // Frequency counter (FPGA 0).
    static void SetCounterDivider(bool on);
    static void SetCounterAC_HFR(bool ac, bool hf);
    static void SetCounterTRGLever(double level);
    static void SetCounterTRGPrecision(double sensitivity);
    static int GetCnterTimeSingle();
    static int GetCnterTimeGate();
    static int GetCnterTimeHigh();
    static bool SetCounterOPTstate();
    static int GetCnterDivider();

    // Protection latch. True when it had tripped: the output is then off.
    static bool GetSafeReg(CH_Num ch);
    static bool ChannelProtect(CH_Num ch);

    // The last base table sent to each channel.
    static short WaveBak[2][16384];
    // Running sum of squares and sample count of the arbitrary upload.
    static int64_t SquareSum(const short* s, int n);
    static double DDRSquareSum;
    static long long DDRCount;

    // The image loaded into both FPGAs at start.
    static constexpr const char* kFpgaImage = "/home/DateFiles/zkr7262b_top.bit";
    // Entries of a channel's fine-amplitude table.
    static constexpr int kFineAmpEntries = 1536;

private:
    static char LogicDateText[32];
    static char LogicVerText[32];
    static char Datestr[64];
};

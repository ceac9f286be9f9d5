#pragma once
#include "core/CH_Num.h"
#include "core/ChannelState.h"
#include "platform/FpgaRecord.h"

// Static access to the two signal FPGAs. Never instantiated. Every access is
// one call on the FPGA port (platform/FpgaPort.h). Qt-free: the ARM layout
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

    // The image loaded into both FPGAs at start.
    static constexpr const char* kFpgaImage = "/home/DateFiles/zkr7262b_top.bit";
    // Entries of a channel's fine-amplitude table.
    static constexpr int kFineAmpEntries = 1536;

private:
    static char LogicDateText[32];
    static char LogicVerText[32];
    static char Datestr[64];
};

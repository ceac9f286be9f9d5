/*
 * Drives the board through one shared FPGA descriptor: register and block accesses build a command
 * with MakeCMD and pass it to the port under a transaction. Init opens the port, loads both FPGAs,
 * then sets up the DACs, the clock chip and the fine amplitude tables; the later steps need the
 * port and go through the loaded FPGAs. Sequences that must not be mixed with other accesses hold
 * an outer transaction around their single writes. Key reads and the beep take a separate path
 * without that lock, because they may run inside a signal handler.
 */
#include "core/hw/CSetParam.h"

#include "BuildStamp.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaPort.h"
#include "platform/seams/FpgaReg.h"
#include "platform/seams/FpgaTransaction.h"
#include "platform/seams/RegularFile.h"
#include "platform/seams/Root.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Negative means closed: READ and WRITE then return silently and leave the caller's buffer as it
// was. Readers here therefore clear their variables first.
int CSetParam::fd = -1;
unsigned char CSetParam::ATT[2] = {0xFF, 0xFF};
char CSetParam::LogicDateText[32];
char CSetParam::LogicVerText[32];
char CSetParam::Datestr[64];

namespace {

// AD9122 set-up after the soft reset; some words need the DAC to settle.
struct DacWord {
    unsigned short word;
    int pauseMs;  // extra wait after the word
};
constexpr DacWord DACconfig[] = {
    {0x1048, 0}, {0x1704, 0}, {0x0B00, 0},   {0x0CD1, 0}, {0x0DC5, 0}, {0x0A00, 100},
    {0x1802, 0}, {0x1800, 100}, {0x1BE4, 0}, {0x1C01, 0}, {0x1D01, 0}, {0x1E01, 0},
};
// The high byte is the DAC register and the low byte its value, so these two words raise and then
// clear the reset bit in register 0.
constexpr unsigned short kDacSoftReset[] = {0x0020, 0x0000};
constexpr unsigned short kDacFifoReset[] = {0x1803, 0x1800, 0x1803, 0x1800, 0x1803, 0x1800};
// Sets bit 16 above the 16-bit word, which makes a three-byte frame: 0x1048 is sent as 0x011048.
constexpr unsigned kAd9122Frame = 0x10000;

// LMK04906 serial frames: data bits 0-7, register bits 8-19, bit 20 the
// second device on the bus.
constexpr unsigned PLLconfigdata[] = {
    0x000018, 0x000018, 0x000018, 0x000018, 0x000018, 0x000100, 0x000250, 0x000363, 0x000400, 0x00107C,
    0x001101, 0x001200, 0x00130C, 0x00140C, 0x001500, 0x001605, 0x001700, 0x001807, 0x001900, 0x001A00,
    0x001B00, 0x001C26, 0x001D00, 0x001E00, 0x001F4F, 0x00A001, 0x00A100, 0x00A200, 0x00A301, 0x00A400,
    0x00A500, 0x00A601, 0x00A700, 0x00A800, 0x00A901, 0x00AA00, 0x00AB00, 0x00F00C, 0x00F10C, 0x00F20C,
    0x00F30C, 0x00F40C, 0x00F50C, 0x014042, 0x014143, 0x014242, 0x014343, 0x019000, 0x019100, 0x019200,
    0x019300, 0x019400, 0x019500, 0x019600, 0x019700, 0x019800, 0x019922, 0x019A00, 0x019B11, 0x019C00,
    0x019D00, 0x019E22, 0x019F00, 0x01A011, 0x01A100, 0x01A200, 0x01A300, 0x01E000, 0x01E102, 0x023000,
    0x023100, 0x023200, 0x0FFF00, 0x023201, 0x100038, 0x10015C, 0x100225, 0x100300, 0x100400, 0x100500,
    0x100600, 0x100740, 0x100810, 0x100904, 0x100A04, 0x100B04, 0x100C04, 0x100D00, 0x100E00, 0x100F13,
};
static_assert(sizeof(PLLconfigdata) / sizeof(PLLconfigdata[0]) == 90, "90 clock words");

constexpr int kConfigTries = 3;
constexpr int kSettleMs = 200;
// The image length travels in bits 0-27 of the count, the FPGA in bits 28-31.
constexpr unsigned kImageLengthMask = 0x0FFFFFFF;
// For FPGA number 1, an image of 0x100000 bytes gives the count 0x10100000.
constexpr int kImageFpgaShift = 28;

// LED driver registers behind FPGA 1.
constexpr unsigned char kLedBits[] = {23, 24, 25};
constexpr unsigned char kLedDir[] = {35, 36, 37};

constexpr unsigned short kBeepValue = 264;
constexpr unsigned char kClockValid = 255;

// Repeats the read because one call may return fewer bytes than asked. End of file is no error:
// the result is true and got tells how much arrived. After a failed read, got still holds the
// bytes read before it.
bool ReadWhole(int file, std::vector<unsigned char>& buf, long& got) {
    got = 0;
    while (size_t(got) < buf.size()) {
        const ssize_t r = ::read(file, buf.data() + got, buf.size() - size_t(got));
        if (r < 0) return false;
        if (r == 0) break;
        got += r;
    }
    return true;
}

}  // namespace

unsigned char CSetParam::GetATT(CH_Num ch) { return ATT[ch == CH2 ? 1 : 0]; }

const char* CSetParam::ReadSoftDate() { return WAVEGEN_BUILD_STAMP; }

const char* CSetParam::GetSoftDate() { return WAVEGEN_BUILD_DATE; }

CSetParam::userCmd* CSetParam::MakeCMD(userCmd* cmd, CH_Num fpga, unsigned short reg, void* data, int kind,
                                       int addrReg, int flag) {
    cmd->sync = kFpgaSync;
    cmd->fpga = uint8_t(fpga);
    cmd->kind = uint8_t(kind);
    // The field keeps only the low 32 bits of the address. READ and WRITE hand the full pointer to
    // the port separately.
    cmd->data = uint32_t(uintptr_t(data));
    cmd->reg = reg;
    cmd->addrReg = uint16_t(addrReg);
    // A negative flag clears both fields; otherwise they are complements, taken from bit 0: flag 0
    // gives 0 and 1, flag 1 gives 1 and 0.
    if (flag < 0) {
        cmd->flag = 0;
        cmd->notFlag = 0;
    } else {
        cmd->flag = uint8_t(flag & 1);
        cmd->notFlag = uint8_t(!(flag & 1));
    }
    return cmd;
}

void CSetParam::READ(userCmd* cmd, void* data, int count) {
    if (fd < 0) return;
    FpgaTransaction one;
    FpgaPort::Current().Read(fd, *cmd, data, count);
}

void CSetParam::WRITE(userCmd* cmd, const void* data, int count) {
    if (fd < 0) return;
    FpgaTransaction one;
    FpgaPort::Current().Write(fd, *cmd, data, count);
}

void CSetParam::FpgaRead(CH_Num fpga, unsigned reg, void* buf, int n) {
    userCmd cmd;
    READ(MakeCMD(&cmd, fpga, uint16_t(reg), buf, FpgaKind::Register, 0, 0), buf, n);
}

void CSetParam::FpgaReadDouble(CH_Num fpga, unsigned reg, void* buf, int n) { FpgaRead(fpga, reg, buf, n); }

void CSetParam::GetFPGA_Reg(CH_Num fpga, unsigned reg, void* buf, int n) { FpgaRead(fpga, reg, buf, n); }

void CSetParam::FpgaWrite(CH_Num fpga, unsigned reg, const void* buf, int n) {
    userCmd cmd;
    WRITE(MakeCMD(&cmd, fpga, uint16_t(reg), const_cast<void*>(buf), FpgaKind::Register, 0, 0), buf, n);
}

// The block is addressed by two registers, one for the data and one for the address.
// SetFineAmpDataReg passes count in 16-bit entries, whereas register writes count bytes.
void CSetParam::FpgaWriteBlock(CH_Num fpga, unsigned dataReg, unsigned addrReg, const void* data, int count,
                               int flag) {
    userCmd cmd;
    WRITE(MakeCMD(&cmd, fpga, uint16_t(dataReg), const_cast<void*>(data), FpgaKind::Block, int(addrReg), flag),
          data, count);
}

void CSetParam::SetFPGA_reg(CH_Num fpga, unsigned reg, bool value) { FpgaWrite<unsigned char>(fpga, reg, value); }

void CSetParam::SetFPGA_reg(CH_Num fpga, unsigned reg, unsigned char value) { FpgaWrite(fpga, reg, value); }

void CSetParam::SetFPGA_reg(CH_Num fpga, unsigned reg, unsigned short value) { FpgaWrite(fpga, reg, value); }

void CSetParam::SetFPGA_reg(CH_Num fpga, unsigned reg, unsigned int value, unsigned int n) {
    // Widened first, so that an n of 5 to 8 sends zero bytes above the value instead of reading
    // past a 32-bit variable.
    SetFPGA_reg(fpga, reg, (unsigned long long)value, n);
}

void CSetParam::SetFPGA_reg(CH_Num fpga, unsigned reg, unsigned long long value, unsigned int n) {
    // Little-endian: the low n bytes. Never more than the value holds.
    FpgaWrite(fpga, reg, &value, int(n < sizeof value ? n : sizeof value));
}

void CSetParam::SetFPGA_reg(CH_Num fpga, unsigned reg, void* buf, unsigned int n) {
    FpgaWrite(fpga, reg, buf, int(n));
}

// Does nothing when the port is already open. Each FPGA gets up to three tries, and its output is
// switched off as soon as its image is in. If all tries fail for one, the set-up still goes on
// with the remaining steps.
void CSetParam::Init() {
    if (fd >= 0) return;
    fd = FpgaPort::Current().Open();
    if (fd < 0) {
        std::printf("Can't Open %s !!!\n\r", FpgaPort::kNode);
        std::fflush(stdout);
        return;
    }
    for (CH_Num ch : {CH2, CH1}) {
        for (int i = 0; i < kConfigTries; ++i) {
            if (ConfigFpga(ch, kFpgaImage) == 0) {
                SetChOutput(ch, false);
                break;
            }
        }
    }
    SetDAC();
    SetPLL();
    Clock::SleepMs(kSettleMs);
    SetFineAmpDataToDefault(CH1);
    SetFineAmpDataToDefault(CH2);
}

// Returns 0 once the port has accepted the image, and -1 if the file or the configuration node
// cannot be opened, the image is too long or the port reports an error. The fpga number becomes
// the top four bits of the count.
int CSetParam::ConfigFpga(CH_Num fpga, const char* path) {
    const int file = RegularFile::Open(Root::Path(path));
    struct stat st;
    if (file < 0 || fstat(file, &st) != 0) {
        if (file >= 0) ::close(file);
        std::printf("file open erro.\n");
        std::fflush(stdout);
        return -1;
    }
    // A longer image would spill into the FPGA bits and reach the wrong FPGA.
    if (uint64_t(st.st_size) > kImageLengthMask) {
        ::close(file);
        std::printf("Fail.\n");
        std::fflush(stdout);
        return -1;
    }
    // Zero-filled, so a short read never sends memory beyond the image.
    std::vector<unsigned char> image(size_t(st.st_size));
    long got = 0;
    ReadWhole(file, image, got);
    ::close(file);

    FpgaPort& port = FpgaPort::Current();
    const int cfd = port.OpenConfig();
    if (cfd < 0) {
        std::printf("Can't Open %s !!!\n\r", FpgaPort::kConfigNode);
        std::fflush(stdout);
        return -1;
    }
    const long result =
        port.WriteConfig(cfd, image.data(), unsigned(st.st_size) | unsigned(fpga) << kImageFpgaShift);
    port.CloseConfig(cfd);
    std::printf("file size %d\n", int(st.st_size));
    std::printf("data size %d\n", int(got));
    std::printf(result != 0 ? "Fail.\n" : "Ok.\n");
    std::fflush(stdout);
    return result != 0 ? -1 : 0;
}

// The wait after each frame is part of the timing of the DAC sequences, which add only their extra
// pauses.
void CSetParam::SetAD9122Reg(CH_Num ch, unsigned short word) {
    SetFPGA_reg(ch, FpgaReg::Ad9122Word, unsigned(word) + kAd9122Frame, 3u);
    Clock::SleepMs(10);
}

// The order matters: the reset comes before the settings it would otherwise wipe, and the FIFO
// reset comes last, with the DAC configured. The 20 words at 10 ms each plus 310 ms of pauses take
// at least 510 ms per channel.
void CSetParam::SetChDAC(CH_Num ch) {
    for (unsigned short word : kDacSoftReset) SetAD9122Reg(ch, word);
    Clock::SleepMs(100);
    for (const DacWord& w : DACconfig) {
        SetAD9122Reg(ch, w.word);
        if (w.pauseMs) Clock::SleepMs(w.pauseMs);
    }
    ResetDACFIFO(ch);
}

void CSetParam::ResetDACFIFO(CH_Num ch) {
    Clock::SleepMs(10);
    // Writes 3 and then 0 to register 0x18, three times over.
    for (unsigned short word : kDacFifoReset) SetAD9122Reg(ch, word);
}

void CSetParam::SetDAC() {
    SetChDAC(CH2);
    SetChDAC(CH1);
}

void CSetParam::SetLMK04906(unsigned word) {
    const CH_Num panel = CH_Num(kPanelFpga);
    {
        // Keeps another thread's access from falling between the word and its strobe. Each
        // SetFPGA_reg call takes a transaction of its own inside this one, so transactions have to
        // nest. The block ends before the 1 ms wait, so that others are not held up.
        FpgaTransaction sequence;
        SetFPGA_reg(panel, FpgaReg::LmkWord, word, 3u);
        Clock::SleepUs(1);
        SetFPGA_reg(panel, FpgaReg::LmkStrobe, (unsigned char)0);
        Clock::SleepUs(1);
        // The strobe goes low and then high only after the word is in place, so the rising edge
        // comes with stable data.
        SetFPGA_reg(panel, FpgaReg::LmkStrobe, (unsigned char)1);
    }
    Clock::SleepMs(1);
}

void CSetParam::SetPLL() {
    Clock::SleepMs(5);
    // The words go out in table order, at least 1 ms apart, so the table takes 90 ms or more.
    for (unsigned word : PLLconfigdata) SetLMK04906(word);
}

const char* CSetParam::ReadLogicDate() {
    unsigned char date[4] = {0, 0, 0, 0};
    FpgaReadDouble(CH1, FpgaReg::LogicDate, date, 4);
    // Only the last two bytes are shown: 0x12 and 0x34 give "1234". The text lives in a static
    // buffer that the next call overwrites.
    std::snprintf(LogicDateText, sizeof LogicDateText, "%02X%02X", date[2], date[3]);
    return LogicDateText;
}

const char* CSetParam::ReadLogicVer() {
    unsigned char v = 0, b = 0;
    FpgaReadDouble(CH1, FpgaReg::LogicVer, &v, 1);
    FpgaReadDouble(CH1, FpgaReg::LogicBuild, &b, 1);
    // The top two bits are the major number and the low six the minor: v = 0x45 and b = 7 give
    // "V1.05.0007".
    std::snprintf(LogicVerText, sizeof LogicVerText, "V%d.%02d.%04d", v >> 6, v & 0x3F, b);
    return LogicVerText;
}

// A null or empty text only reads back the stored one. A longer text is cut to 63 characters,
// since strncpy alone would leave it without an end mark.
char* CSetParam::SoftAndLogicDate(const char* text) {
    if (text && text[0]) {
        std::strncpy(Datestr, text, sizeof Datestr - 1);
        Datestr[sizeof Datestr - 1] = '\0';
    }
    return Datestr;
}

bool CSetParam::GetInputClkValid() {
    unsigned char valid = 0;
    FpgaReadDouble(CH1, FpgaReg::InputClkValid, &valid, 1);
    // Only the exact value 255 counts as valid, so a closed port, which leaves 0, reads as no
    // clock.
    return valid == kClockValid;
}

// The key interrupt's two accesses: through the port and descriptor captured
// when it was armed, without the transaction lock, so they are safe in the
// SIGIO handler whatever the interrupted thread holds.
namespace {
long KeyAccess(bool write, CSetParam::userCmd& cmd, void* data, int count) {
    FpgaPort* port = FpgaPort::KeyPort();
    const int keyFd = FpgaPort::KeyFd();
    if (port && keyFd >= 0)
        return write ? port->Write(keyFd, cmd, data, count) : port->Read(keyFd, cmd, data, count);
    // Before a key port is armed, the ordinary descriptor serves, still without the lock.
    if (CSetParam::fd < 0) return -1;
    FpgaPort& current = FpgaPort::Current();
    return write ? current.Write(CSetParam::fd, cmd, data, count) : current.Read(CSetParam::fd, cmd, data, count);
}
}  // namespace

// Returns 0 when no port is open, as scan then keeps its starting value.
int CSetParam::GetKey() {
    unsigned char scan = 0;
    userCmd cmd;
    KeyAccess(false, *MakeCMD(&cmd, CH_Num(kPanelFpga), FpgaReg::Key, &scan, FpgaKind::Register, 0, 0), &scan, 1);
    return scan;
}

void CSetParam::SetLED_reg(unsigned char reg, unsigned char value) {
    const CH_Num panel = CH_Num(kPanelFpga);
    {
        // Value and register number must both be in place before the strobe, and no other LED
        // write may come between them.
        FpgaTransaction sequence;
        SetFPGA_reg(panel, FpgaReg::LedValue, value);
        SetFPGA_reg(panel, FpgaReg::LedReg, reg);
        SetFPGA_reg(panel, FpgaReg::LedStrobe, (unsigned char)1);
    }
    Clock::SleepMs(1);
}

void CSetParam::SetLED(unsigned bits) {
    // The low byte goes to register 23, the next to 24 and the third to 25; bits 24 to 31 are
    // dropped. 0xFFFFEFFD sends 0xFD, 0xEF and 0xFF.
    for (size_t i = 0; i < sizeof kLedBits; ++i) SetLED_reg(kLedBits[i], (unsigned char)(bits >> (8 * i)));
}

void CSetParam::InitLEDDir() {
    for (unsigned char reg : kLedDir) SetLED_reg(reg, 255);
}

void CSetParam::SetBeep() {
    unsigned short value = kBeepValue;
    userCmd cmd;
    // Goes through KeyAccess rather than FpgaWrite, which would take the transaction lock and
    // could block in the key handler.
    KeyAccess(true, *MakeCMD(&cmd, CH_Num(kPanelFpga), FpgaReg::Beep, &value, FpgaKind::Register, 0, 0), &value,
              int(sizeof value));
}

void CSetParam::Dlay(int n) {
    // The volatile counter keeps the compiler from removing the empty loop. The delay depends on
    // processor speed, so n is not a time.
    for (volatile int i = 0; i < n; i = i + 1) {
    }
}

void CSetParam::SetWorkModeReg(CH_Num ch, WORK_MODE mode) {
    SetFPGA_reg(ch, FpgaReg::WorkMode, (unsigned char)mode);
}

void CSetParam::SetChOutput(CH_Num ch, bool on) {
    SetFPGA_reg(ch, FpgaReg::ChOutput, on);
    Clock::SleepMs(100);
    // Switching off also idles the channel, but only after the 100 ms wait. Switching on leaves
    // the work mode alone, so the caller has to set it.
    if (!on) SetWorkModeReg(ch, WORK_IDLE);
}

// Gives the whole table one value, so the fine amplitude is the same at every entry; the default
// fills it with 0xFFFF.
void CSetParam::SetFineAmpData(CH_Num ch, unsigned short v) {
    unsigned short table[kFineAmpEntries];
    for (unsigned short& entry : table) entry = v;
    SetFineAmpDataReg(ch, table, kFineAmpEntries);
}

void CSetParam::SetFineAmpDataToDefault(CH_Num ch) { SetFineAmpData(ch, 0xFFFF); }

void CSetParam::SetFineAmpDataReg(CH_Num ch, unsigned short* table, int n) {
    // Holds the enable, the table and the disable together, so no other access reaches the FPGA
    // while the table is open for writing.
    FpgaTransaction sequence;
    SetFPGA_reg(ch, FpgaReg::FineAmpEnable, (unsigned char)1);
    FpgaWriteBlock(ch, FpgaReg::FineAmpData, FpgaReg::FineAmpAddr, table, n, 0);
    SetFPGA_reg(ch, FpgaReg::FineAmpEnable, (unsigned char)0);
}

#pragma once
#include "platform/seams/FpgaPort.h"
#include "platform/sim/SimMemory.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The simulated FPGA pair behind the FPGA port (WAVEGEN_ROOT set). Per FPGA it
// keeps a register file, block memories and the chips its serial words reach;
// all accesses go to one ordered log. "/dev/fpga" opens only while the
// stand-in file "$WAVEGEN_ROOT/dev/fpga" exists, "/dev/FPGA_CFG" likewise.
//
// Board behaviour modelled here:
// - a register write keeps the low bytes sent (at most 8); a read answers a
//   scripted value when one is set, else the register file;
// - a block lands in the memory of its data register and bank, the bank being
//   the FPGA's table bank select (register 209) at the time. A block with the
//   flag bytes 0/1 starts at address 0; one with 0/0 (arbitrary-wave chunks)
//   goes on where the previous block of that memory ended, and a write of 1 to
//   the arbitrary upload enable (register 107) starts those at 0 again;
// - serial words: AD9122 words on register 127 (address bits 8-15, data bits
//   0-7) take effect at once; AD5627 words on register 99 and LMK04906 words
//   on register 138 take effect on a write of 1 to their strobe registers (102,
//   142), LED driver values on 159 at the register in 160 on a write of 1 to
//   161. The AD5627 behind a channel FPGA is the channel's offset DAC while
//   register 198 is 0 and the counter's level DAC while it is 1;
// - FPGA 1's key register 705: a key press sets it and, when the key
//   interrupt is armed on the port's descriptor (F_SETOWN to this process and
//   O_ASYNC, as the key set-up does), raises SIGIO on the process; it reads
//   0xFF while no key is held. Reads of the key register are counted, not
//   logged (the long-press watch polls it back to back);
// - the key interrupt's two accesses, the key register read and the click
//   (FPGA 1 register 116), take no lock and allocate nothing, so the SIGIO
//   handler may make them whatever the thread it interrupted holds. A click
//   is parked in a fixed ring and joins the register file and the log (in
//   its place by sequence number) at the next locked access.
class SimFpga : public FpgaPort {
public:
    static SimFpga& Instance();

    int Open() override;
    long Read(int fd, const FpgaRecord& cmd, void* data, int count) override;
    long Write(int fd, const FpgaRecord& cmd, const void* data, int count) override;
    int OpenConfig() override;
    long WriteConfig(int cfd, const void* image, unsigned count) override;
    void CloseConfig(int cfd) override;

    enum Op : char { ReadOp = 'R', WriteOp = 'W', ImageOp = 'C' };
    struct Access {
        uint64_t seq;
        int64_t timeUs;  // Clock::NowUs() at the access
        Op op;
        int fpga;
        unsigned reg, addrReg, kind, flag, notFlag;
        long count;                  // bytes, elements, or the image count word
        std::vector<uint8_t> bytes;  // register data (written, or returned); empty otherwise
    };
    struct ImageLoad {
        unsigned count;  // the count word: length | fpga << 28
        std::vector<uint8_t> image;
    };

    // Power-on state: everything cleared, key register 0xFF.
    void Reset();

    std::vector<Access> Log() const;
    void ClearLog();
    // One log line: "seq timeUs op fpga reg addrReg kind flag notFlag count bytes".
    static std::string Format(const Access& a);

    // What a read of the register answers now; scripts are not consumed.
    uint64_t Peek(int fpga, unsigned reg) const;
    // Reads answer the values in turn; the last one stays.
    void Script(int fpga, unsigned reg, std::vector<uint64_t> values);
    void Unscript(int fpga, unsigned reg);

    // The words from `from` on, at most `count` (a read of one element of 16M copies one).
    std::vector<uint16_t> Block(int fpga, unsigned dataReg, int bank, size_t from = 0, size_t count = SIZE_MAX) const;
    size_t BlockSize(int fpga, unsigned dataReg, int bank) const;

    // Chips: -1 for a register never written.
    int Ad9122(int fpga, unsigned addr) const;
    std::vector<uint32_t> Ad9122Words(int fpga) const;
    enum Ad5627Target { OffsetDac = 0, CounterDac = 1 };
    int Ad5627(int fpga, Ad5627Target target, int dac) const;  // dac 0 A, 1 B
    int Lmk(int device, unsigned addr) const;                 // device 0 or 1 (bit 20)
    std::vector<uint32_t> LmkWords() const;                   // committed, in order
    int Led(unsigned reg) const;

    std::vector<ImageLoad> ImageLoads() const;
    // The next n image loads are refused by the driver.
    void FailImageLoads(int n);

    // Key scan codes of the knob's steps, and the key register with no key.
    static constexpr uint8_t kKnobUp = 170;
    static constexpr uint8_t kKnobDown = 173;
    static constexpr uint8_t kNoKey = 0xFF;
    // Sets the key register; true when SIGIO was raised.
    bool PressKey(uint8_t scan);
    void ReleaseKey();
    // A key held for holdMs from the press, then released. Waits (briefly) for
    // the key handler to read the register before a release can follow. The
    // key is let go early once *cancel is true.
    bool HoldKey(uint8_t scan, int holdMs, const std::atomic<bool>* cancel = nullptr);
    // A long press as the key thread times it: held holdMs from the thread's
    // first look at the key register after the interrupt's (it may still be
    // pausing after a knob step when the key comes), then until it has read
    // the held key once more or stopped watching. A key that no thread
    // watches is held holdMs from the press, and at least as long as the wait
    // for the watch.
    bool HoldLongKey(uint8_t scan, int holdMs, const std::atomic<bool>* cancel = nullptr);
    uint64_t KeyReads() const { return keyReads_.load(); }
    // Clicks that found the ring full (none while anything else touches the
    // board now and then).
    uint64_t ClicksLost() const { return parkedLost_.load(); }
    bool KeyInterruptArmed() const;

private:
    SimFpga();
    struct Memory {
        SimMemory words;
        size_t next = 0;
    };
    struct Chip {
        std::map<unsigned, int> regs;
        std::vector<uint32_t> words;
    };
    struct Board {
        std::map<unsigned, uint64_t> regs;
        std::map<unsigned, std::deque<uint64_t>> scripts;
        std::map<std::pair<unsigned, int>, Memory> blocks;
        Chip ad9122;
        int ad5627In[2][2];
        int ad5627Out[2][2];
    };
    class Guard;

    void Append(Access a);
    uint64_t Answer(Board& b, unsigned reg);
    void WriteRegister(int fpga, unsigned reg, uint64_t value);
    void WriteBlock(Board& b, const FpgaRecord& cmd, const void* data, int count);
    void StrobeAd5627(Board& b);
    void StrobeLmk(Board& b);
    static Board PowerOn();
    // The lock-free side: the click ring and its merge (lock held).
    bool ParkClick(const FpgaRecord& cmd, const void* data, int count);
    void Merge();
    void DropParked();

    struct Parked {
        std::atomic<int> state{0};  // 0 free, 1 filling, 2 ready
        uint64_t seq;
        int64_t timeUs;
        FpgaRecord cmd;
        int count;
        uint8_t bytes[8];
    };
    static constexpr int kParked = 4096;
    Parked parked_[kParked];
    std::atomic<int> parkedReady_{0};
    std::atomic<unsigned> parkedNext_{0};
    std::atomic<uint64_t> parkedLost_{0};
    std::atomic<uint8_t> key_{kNoKey};

    mutable std::mutex lock_;
    Board board_[2];
    Chip lmk_[2];
    std::vector<uint32_t> lmkWords_;
    Chip led_;
    std::deque<Access> log_;
    std::atomic<uint64_t> seq_{0};
    std::vector<ImageLoad> images_;
    int failLoads_ = 0;
    std::atomic<int> fd_{-1};
    std::atomic<uint64_t> keyReads_{0};
};

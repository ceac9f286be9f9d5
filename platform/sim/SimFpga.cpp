/*
 * Plays two FPGAs and the chips behind them from memory. An ordinary write updates the board's
 * registers, then the chip state if it hit a serial word or strobe register, and is logged last; a
 * read answers a scripted value or the register. Both run under one lock held by Guard, which
 * first folds in the clicks ParkClick set aside without it. Reads of the key register use atomics
 * alone, and their count tells HoldKey and HoldLongKey that a press was seen. Helpers such as
 * Append and WriteRegister expect the lock to be held.
 */
#include "platform/sim/SimFpga.h"

#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"
#include "platform/seams/Root.h"

#include <algorithm>
#include <csignal>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxLog = 200000;  // oldest entries go first
// How long the key interrupt, or the key thread watching a long press, may
// take to read the key register on a loaded machine (the thread pauses
// after a knob step); a read ends the wait at once.
constexpr int kKeyReadWaitMs = 2000;
// The quiet that shows the key thread has stopped watching a long press.
constexpr int kWatchQuietMs = 50;

// Must pass before board_ is indexed, which has two entries.
bool ValidFpga(int fpga) { return fpga == 0 || fpga == 1; }

// Takes at most 8 bytes, the missing high ones being 0. On a little-endian host the bytes 34 12
// give 0x1234; null data gives 0.
uint64_t LowBytes(const void* data, int n) {
    uint64_t v = 0;
    if (data && n > 0) std::memcpy(&v, data, size_t(n < 8 ? n : 8));
    return v;
}

bool Exists(const char* boardPath) { return access(Root::Path(boardPath).c_str(), F_OK) == 0; }

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

// True once the key register has been read since the count was `after`.
bool ReadSince(const std::atomic<uint64_t>& reads, uint64_t after, int waitMs, const std::atomic<bool>* cancel) {
    // The count is compared again after the loop, so a read that comes just as the time runs out
    // still counts.
    const int64_t end = Clock::NowUs() + int64_t(waitMs) * 1000;
    while (reads == after && !Cancelled(cancel) && Clock::NowUs() < end) Clock::SleepMs(1);
    return reads != after;
}

void SleepUntil(int64_t endUs, const std::atomic<bool>* cancel) {
    constexpr int64_t kSliceUs = 10000;  // how soon a cancel lets the key go
    // A deadline already past returns at once, and the last slice is cut to the time left.
    for (int64_t left; !Cancelled(cancel) && (left = endUs - Clock::NowUs()) > 0;)
        Clock::SleepUs(std::min(left, kSliceUs));
}

}  // namespace

// Holds the lock and merges the parked clicks first, so every locked
// access sees them in order. The key interrupt never takes the lock.
class SimFpga::Guard {
public:
    // Const getters have to merge parked clicks too, hence the cast. The mutex is not recursive:
    // while a Guard lives, call only the helpers that take no lock, never another method that
    // makes a Guard.
    explicit Guard(const SimFpga& sim) : sim_(const_cast<SimFpga&>(sim)) {
        sim_.lock_.lock();
        sim_.Merge();
    }
    ~Guard() { sim_.lock_.unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    SimFpga& sim_;
};

SimFpga& SimFpga::Instance() {
    static SimFpga sim;
    return sim;
}

// The DAC arrays of a Board have no initial value, so construction goes through Reset to fill
// them.
SimFpga::SimFpga() { Reset(); }

SimFpga::Board SimFpga::PowerOn() {
    Board b;
    // -1 marks a DAC never loaded, which no 12-bit code (0 to 4095) can be mistaken for.
    for (auto& target : b.ad5627In)
        for (int& dac : target) dac = -1;
    for (auto& target : b.ad5627Out)
        for (int& dac : target) dac = -1;
    return b;
}

void SimFpga::Reset() {
    // Guard merges the waiting clicks into the state that is about to be cleared; DropParked then
    // discards those parked since. The descriptor in fd_ is left alone, so an armed key interrupt
    // stays armed.
    Guard g(*this);
    board_[0] = PowerOn();
    board_[1] = PowerOn();
    DropParked();
    key_ = kNoKey;
    lmk_[0] = lmk_[1] = Chip();
    lmkWords_.clear();
    led_ = Chip();
    log_.clear();
    seq_ = 0;
    images_.clear();
    failLoads_ = 0;
    keyReads_ = 0;
}

int SimFpga::Open() {
    if (!Exists(kNode)) return -1;
    // A socket stands for the node so that F_SETOWN and O_ASYNC can be armed
    // on it as on the driver's descriptor.
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
    ::close(sv[1]);
    // Remembered so that KeyInterruptArmed can look at the owner and flags set on it later.
    fd_ = sv[0];
    return sv[0];
}

void SimFpga::Append(Access a) {
    // Numbers start at 1 and are shared with ParkClick, which may draw one at any moment, even
    // between this line and the push below. Merge relies on them to put a click in its place.
    a.seq = seq_.fetch_add(1) + 1;
    a.timeUs = Clock::NowUs();
    log_.push_back(std::move(a));
    if (log_.size() > kMaxLog) log_.pop_front();
}

uint64_t SimFpga::Answer(Board& b, unsigned reg) {
    auto it = b.scripts.find(reg);
    // An empty script counts as none, and a register never written answers 0. The last value is
    // not popped: a script of 1, 2 answers 1, 2, 2 and so on.
    if (it == b.scripts.end() || it->second.empty()) return b.regs[reg];
    const uint64_t v = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    return v;
}

long SimFpga::Read(int, const FpgaRecord& cmd, void* data, int count) {
    if (!ValidFpga(cmd.fpga)) return -1;
    if (cmd.fpga == kPanelFpga && cmd.reg == FpgaReg::Key && cmd.kind == FpgaKind::Register) {
        // The key interrupt's read: no lock, no allocation.
        auto* out = static_cast<uint8_t*>(data);
        // The scan code is the first byte and the rest are 0, so a 4-byte read with key 170 held
        // gives AA 00 00 00.
        for (int i = 0; out && i < count; ++i) out[i] = i == 0 ? key_.load() : 0;
        // Counted after the key is copied out, so whoever waits on the count may release the key
        // without changing this read.
        ++keyReads_;
        return count;
    }
    Guard g(*this);
    Board& b = board_[cmd.fpga];
    Access a{0, 0, ReadOp, cmd.fpga, cmd.reg, cmd.addrReg, cmd.kind, cmd.flag, cmd.notFlag, count, {}};
    if (cmd.kind == FpgaKind::Register && count > 0 && data) {
        const uint64_t v = Answer(b, cmd.reg);
        auto* out = static_cast<uint8_t*>(data);
        // Low byte first: the value 0x1234 read as 4 bytes gives 34 12 00 00. Bytes past the
        // eighth are 0, since a shift of 64 or more is undefined.
        for (int i = 0; i < count; ++i) out[i] = i < 8 ? uint8_t(v >> (8 * i)) : 0;
        a.bytes.assign(out, out + count);
    }
    Append(std::move(a));
    return count;
}

long SimFpga::Write(int, const FpgaRecord& cmd, const void* data, int count) {
    if (!ValidFpga(cmd.fpga)) return -1;
    // Comes before Guard because a click may be made in the signal handler while the interrupted
    // thread holds the lock; waiting for it there would never end.
    if (ParkClick(cmd, data, count)) return count;
    Guard g(*this);
    Access a{0, 0, WriteOp, cmd.fpga, cmd.reg, cmd.addrReg, cmd.kind, cmd.flag, cmd.notFlag, count, {}};
    // A block is logged with its element count but without its data, so the log's bytes stay empty
    // for it.
    if (cmd.kind == FpgaKind::Block) {
        WriteBlock(board_[cmd.fpga], cmd, data, count);
    } else if (count > 0 && data) {
        const auto* in = static_cast<const uint8_t*>(data);
        a.bytes.assign(in, in + count);
        WriteRegister(cmd.fpga, cmd.reg, LowBytes(data, count));
    }
    Append(std::move(a));
    return count;
}

void SimFpga::WriteBlock(Board& b, const FpgaRecord& cmd, const void* data, int count) {
    if (count <= 0 || !data) return;
    const int bank = int(b.regs[FpgaReg::WaveOutEn] & 0xFF);
    Memory& m = b.blocks[{cmd.reg, bank}];
    // The count is in 16-bit words. Two 0/0 chunks of 100 and 50 words land at 0 and 100 and leave
    // next at 150. A block that starts at 0 also moves next, so a 0/0 block can follow on from it.
    const bool goOn = cmd.flag == 0 && cmd.notFlag == 0;
    const size_t start = goOn ? m.next : 0;
    m.words.Write(start, static_cast<const uint16_t*>(data), size_t(count));
    m.next = start + size_t(count);
}

void SimFpga::WriteRegister(int fpga, unsigned reg, uint64_t value) {
    Board& b = board_[fpga];
    // Stored before the switch, for the strobes below read their word back from the register file.
    b.regs[reg] = value;
    // The whole value must be 1; a 3 is stored but strobes nothing.
    const bool strobe = value == 1;
    switch (reg) {
    case FpgaReg::Ad9122Word: {
        // The word 0x001E01 puts 0x01 into chip register 0x1E. The list of words keeps repeated
        // writes, the map just the latest value.
        const uint32_t word = uint32_t(value & 0xFFFFFF);
        b.ad9122.words.push_back(word);
        b.ad9122.regs[(word >> 8) & 0xFF] = int(word & 0xFF);
        break;
    }
    case FpgaReg::Ad5627Strobe:
        if (strobe) StrobeAd5627(b);
        break;
    case FpgaReg::ArbUploadEnable:
        // Rewinds the memories of this FPGA in all banks. Their words stay until they are
        // overwritten.
        if (strobe)
            for (auto& block : b.blocks) block.second.next = 0;
        break;
    case FpgaReg::LmkStrobe:
        if (strobe && fpga == kPanelFpga) StrobeLmk(b);
        break;
    case FpgaReg::LedStrobe:
        if (strobe && fpga == kPanelFpga) {
            led_.regs[unsigned(b.regs[FpgaReg::LedReg] & 0xFF)] = int(b.regs[FpgaReg::LedValue] & 0xFF);
            // Register and value are logged as one word: register 0x03 with value 0x80 gives
            // 0x0380.
            led_.words.push_back(uint32_t((b.regs[FpgaReg::LedReg] & 0xFF) << 8 | (b.regs[FpgaReg::LedValue] & 0xFF)));
        }
        break;
    default:
        break;
    }
}

// AD5627 frame: command in bits 19-21, address in bits 16-18 (7 both DACs),
// the 12-bit code in bits 4-15.
void SimFpga::StrobeAd5627(Board& b) {
    // Example: 0x1F8000 is command 3, address 7, code 0x800, which sets the input and output of
    // both DACs to 0x800. Addresses 2 to 6 select neither DAC.
    const uint32_t word = uint32_t(b.regs[FpgaReg::Ad5627Word] & 0xFFFFFF);
    const int target = int(b.regs[FpgaReg::DacMode] & 1);
    const unsigned command = (word >> 19) & 7, address = (word >> 16) & 7;
    const int code = int((word >> 4) & 0xFFF);
    int* in = b.ad5627In[target];
    int* out = b.ad5627Out[target];
    for (int dac = 0; dac < 2; ++dac) {
        const bool addressed = address == 7 || int(address) == dac;
        switch (command) {
        case 0:  // write input register
            if (addressed) in[dac] = code;
            break;
        case 1:  // update DAC from its input register
            if (addressed) out[dac] = in[dac];
            break;
        case 2:  // write input register, update all
            if (addressed) in[dac] = code;
            break;
        case 3:  // write and update
            if (addressed) in[dac] = out[dac] = code;
            break;
        default:
            break;
        }
    }
    // Both outputs follow their inputs, whichever DAC was addressed. With 0x100 waiting in input
    // 0, command 2 to DAC 1 with 0x200 brings out 0x100 and 0x200 together.
    if (command == 2) {
        out[0] = in[0];
        out[1] = in[1];
    }
}

// LMK04906 frame: data in bits 0-7, register in bits 8-19, bit 20 the second device.
void SimFpga::StrobeLmk(Board& b) {
    const uint32_t word = uint32_t(b.regs[FpgaReg::LmkWord] & 0xFFFFFF);
    // The word 0x100512 sets register 0x005 of device 1 to 0x12.
    lmk_[(word >> 20) & 1].regs[(word >> 8) & 0xFFF] = int(word & 0xFF);
    lmkWords_.push_back(word);
}

bool SimFpga::ParkClick(const FpgaRecord& cmd, const void* data, int count) {
    if (cmd.fpga != kPanelFpga || cmd.reg != FpgaReg::Beep || cmd.kind != FpgaKind::Register || count <= 0 ||
        count > 8 || !data)
        return false;
    // Each caller starts at its own slot and walks on past those in use, one full round at most.
    // The counter may wrap, as 4096 divides its range evenly.
    const unsigned start = parkedNext_.fetch_add(1);
    for (int i = 0; i < kParked; ++i) {
        Parked& p = parked_[(start + unsigned(i)) % kParked];
        int expected = 0;
        // Moving the state from 0 to 1 claims the slot, so a handler that interrupts another click
        // here cannot fill the same one.
        if (!p.state.compare_exchange_strong(expected, 1)) continue;
        // Counted before it is ready, so the count never falls below the
        // entries that are ready.
        ++parkedReady_;
        p.seq = seq_.fetch_add(1) + 1;
        p.timeUs = Clock::NowUs();
        p.cmd = cmd;
        p.count = count;
        std::memcpy(p.bytes, data, size_t(count));
        // The release store pairs with the acquire load in Merge: whoever sees 2 also sees the
        // fields written above.
        p.state.store(2, std::memory_order_release);
        return true;
    }
    // With the ring full the click is counted and dropped. It still returns true, because false
    // would send Write on to the lock.
    ++parkedLost_;
    return true;
}

void SimFpga::Merge() {
    if (parkedReady_.load(std::memory_order_acquire) == 0) return;
    std::vector<Access> clicks;
    for (Parked& p : parked_) {
        // A slot still being filled is passed over and left for a later merge.
        if (p.state.load(std::memory_order_acquire) != 2) continue;
        const FpgaRecord& c = p.cmd;
        clicks.push_back(Access{p.seq, p.timeUs, WriteOp, c.fpga, c.reg, c.addrReg, c.kind, c.flag, c.notFlag,
                                p.count, std::vector<uint8_t>(p.bytes, p.bytes + p.count)});
        // Freed once its contents are copied, since a new click may take the slot right away.
        p.state.store(0, std::memory_order_release);
        --parkedReady_;
    }
    // Slot order is not click order once the ring wraps: slot 0 can hold a later click than slot
    // 4095.
    std::sort(clicks.begin(), clicks.end(), [](const Access& x, const Access& y) { return x.seq < y.seq; });
    for (Access& a : clicks) {
        WriteRegister(a.fpga, a.reg, LowBytes(a.bytes.data(), int(a.bytes.size())));
        // Walks back from the end past entries with higher numbers: into a log of 5, 7, 8, click 6
        // goes between 5 and 7. Clicks are usually recent, so the walk is short.
        auto at = log_.end();
        while (at != log_.begin() && std::prev(at)->seq > a.seq) --at;
        log_.insert(at, std::move(a));
        if (log_.size() > kMaxLog) log_.pop_front();
    }
}

void SimFpga::DropParked() {
    for (Parked& p : parked_) {
        int ready = 2;
        // Takes ready slots alone; one being filled still belongs to its writer.
        if (p.state.compare_exchange_strong(ready, 0)) --parkedReady_;
    }
    parkedLost_ = 0;
}

int SimFpga::OpenConfig() {
    if (!Exists(kConfigNode)) return -1;
    return ::open(Root::Path(kConfigNode).c_str(), O_RDONLY | O_CLOEXEC);
}

long SimFpga::WriteConfig(int, const void* image, unsigned count) {
    Guard g(*this);
    // The count word carries both values: 0x10000400 is FPGA 1 with 1024 bytes.
    const int fpga = int(count >> 28);
    const size_t size = count & 0x0FFFFFFF;
    ImageLoad load{count, {}};
    if (image) load.image.assign(static_cast<const uint8_t*>(image), static_cast<const uint8_t*>(image) + size);
    images_.push_back(std::move(load));
    Append(Access{0, 0, ImageOp, fpga, 0, 0, 0, 0, 0, long(count), {}});
    // A refused load has already been recorded, so it shows in ImageLoads and in the log like one
    // that succeeded.
    if (failLoads_ > 0) {
        --failLoads_;
        return -1;
    }
    return 0;
}

void SimFpga::CloseConfig(int cfd) {
    if (cfd >= 0) ::close(cfd);
}

std::vector<SimFpga::Access> SimFpga::Log() const {
    Guard g(*this);
    return std::vector<Access>(log_.begin(), log_.end());
}

void SimFpga::ClearLog() {
    Guard g(*this);
    log_.clear();
}

std::string SimFpga::Format(const Access& a) {
    char head[160];
    std::snprintf(head, sizeof head, "%llu %lld %c %d %u %u %u %u %u %ld", (unsigned long long)a.seq,
                  (long long)a.timeUs, char(a.op), a.fpga, a.reg, a.addrReg, a.kind, a.flag, a.notFlag, a.count);
    std::string line = head;
    // The dash keeps the bytes field present in a line without data; the bytes 0x0A and 0xFF would
    // print as "0a ff".
    if (a.bytes.empty()) return line + " -";
    for (uint8_t byte : a.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", byte);
        line += hex;
    }
    return line;
}

uint64_t SimFpga::Peek(int fpga, unsigned reg) const {
    if (!ValidFpga(fpga)) return 0;
    // Answered ahead of the scripts, as in Read, so a script on this register has no effect.
    if (fpga == kPanelFpga && reg == FpgaReg::Key) return key_.load();
    Guard g(*this);
    const Board& b = board_[fpga];
    auto s = b.scripts.find(reg);
    if (s != b.scripts.end() && !s->second.empty()) return s->second.front();
    auto r = b.regs.find(reg);
    return r == b.regs.end() ? 0 : r->second;
}

void SimFpga::Script(int fpga, unsigned reg, std::vector<uint64_t> values) {
    if (!ValidFpga(fpga)) return;
    Guard g(*this);
    // Replaces what was left of an earlier script. An empty list lets the register file answer
    // again.
    board_[fpga].scripts[reg] = std::deque<uint64_t>(values.begin(), values.end());
}

void SimFpga::Unscript(int fpga, unsigned reg) {
    if (!ValidFpga(fpga)) return;
    Guard g(*this);
    board_[fpga].scripts.erase(reg);
}

std::vector<uint16_t> SimFpga::Block(int fpga, unsigned dataReg, int bank, size_t from, size_t count) const {
    if (!ValidFpga(fpga)) return {};
    Guard g(*this);
    // The bank is the one selected when the block was written, not the one selected now. A pair
    // never written has no entry and gives an empty result.
    auto it = board_[fpga].blocks.find({dataReg, bank});
    return it == board_[fpga].blocks.end() ? std::vector<uint16_t>() : it->second.words.Words(from, count);
}

size_t SimFpga::BlockSize(int fpga, unsigned dataReg, int bank) const {
    if (!ValidFpga(fpga)) return 0;
    Guard g(*this);
    auto it = board_[fpga].blocks.find({dataReg, bank});
    return it == board_[fpga].blocks.end() ? 0 : it->second.words.Size();
}

int SimFpga::Ad9122(int fpga, unsigned addr) const {
    if (!ValidFpga(fpga)) return -1;
    Guard g(*this);
    auto it = board_[fpga].ad9122.regs.find(addr);
    return it == board_[fpga].ad9122.regs.end() ? -1 : it->second;
}

std::vector<uint32_t> SimFpga::Ad9122Words(int fpga) const {
    if (!ValidFpga(fpga)) return {};
    Guard g(*this);
    return board_[fpga].ad9122.words;
}

int SimFpga::Ad5627(int fpga, Ad5627Target target, int dac) const {
    if (!ValidFpga(fpga) || dac < 0 || dac > 1) return -1;
    Guard g(*this);
    // Shows the output side; a code waiting in the input register is not visible here until an
    // update command moves it over.
    return board_[fpga].ad5627Out[target & 1][dac];
}

int SimFpga::Lmk(int device, unsigned addr) const {
    Guard g(*this);
    const Chip& chip = lmk_[device & 1];
    auto it = chip.regs.find(addr);
    return it == chip.regs.end() ? -1 : it->second;
}

std::vector<uint32_t> SimFpga::LmkWords() const {
    Guard g(*this);
    return lmkWords_;
}

int SimFpga::Led(unsigned reg) const {
    Guard g(*this);
    auto it = led_.regs.find(reg);
    return it == led_.regs.end() ? -1 : it->second;
}

std::vector<SimFpga::ImageLoad> SimFpga::ImageLoads() const {
    Guard g(*this);
    return images_;
}

void SimFpga::FailImageLoads(int n) {
    Guard g(*this);
    // Sets the number still to fail rather than adding to it, so 0 ends the refusals.
    failLoads_ = n;
}

bool SimFpga::KeyInterruptArmed() const {
    const int fd = fd_;
    if (fd < 0) return false;
    const int flags = fcntl(fd, F_GETFL);
    // Arming takes both steps, the async flag and this process as owner. A descriptor closed since
    // fails the flag query and counts as not armed.
    return flags >= 0 && (flags & O_ASYNC) && fcntl(fd, F_GETOWN) == getpid();
}

bool SimFpga::PressKey(uint8_t scan) {
    // Set before the signal, so that the handler finds the new code when it reads the register.
    key_ = scan;
    if (!KeyInterruptArmed()) return false;
    kill(getpid(), SIGIO);
    return true;
}

void SimFpga::ReleaseKey() {
    Guard g(*this);
    DropParked();
    key_ = kNoKey;
}

bool SimFpga::HoldKey(uint8_t scan, int holdMs, const std::atomic<bool>* cancel) {
    const int64_t start = Clock::NowUs();
    // Taken before the press, as the handler may have read the key by the time PressKey returns; a
    // later count would miss that read and wait the full time.
    const uint64_t before = keyReads_;
    const bool raised = PressKey(scan);
    if (raised) ReadSince(keyReads_, before, kKeyReadWaitMs, cancel);
    // Measured from the press, so the wait for the handler is part of the hold, not added to it.
    SleepUntil(start + int64_t(holdMs) * 1000, cancel);
    ReleaseKey();
    return raised;
}

bool SimFpga::HoldLongKey(uint8_t scan, int holdMs, const std::atomic<bool>* cancel) {
    const int64_t press = Clock::NowUs();
    const uint64_t before = keyReads_;
    const bool raised = PressKey(scan);
    // The interrupt's read, then the watch's first one.
    const bool watched = raised && ReadSince(keyReads_, before, kKeyReadWaitMs, cancel) &&
                         ReadSince(keyReads_, keyReads_.load(), kKeyReadWaitMs, cancel);
    // With a hold of 1000 ms and a watch that first looks 300 ms after the press, the key is held
    // until about 1300 ms. Without a watch the hold counts from the press, and if the waits above
    // already used it up there is no further sleep.
    SleepUntil((watched ? Clock::NowUs() : press) + int64_t(holdMs) * 1000, cancel);
    // One more look at the held key, unless the watch is over already.
    if (watched) ReadSince(keyReads_, keyReads_.load(), kWatchQuietMs, cancel);
    ReleaseKey();
    return raised;
}

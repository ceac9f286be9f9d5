#pragma once
#include <algorithm>
#include <cstdint>

// What the PC link's engine makes of the next bytes from the link, and the
// file transfer they belong to, changed only by the named transitions below.
// The bytes are commands, the rest of a whole file (command 6) or of a block
// (command 13); before any of that come the bytes a refused frame declared,
// which are read off the link and dropped. A command-13 transfer is open
// from a start frame that was taken up to its end frame, a refusal or
// another command; a refused start leaves its data frames nothing to open.
class PcLinkReceive {
public:
    enum Mode { RX_COMMAND = 0, RX_WHOLE_FILE = 1, RX_TRANSFER = 2 };
    // The answer a block's data frame gets while its bytes are taken.
    static constexpr int kBlockTaken = 1;

    Mode Now() const { return m_mode; }
    bool TakesCommands() const { return m_mode == RX_COMMAND; }
    bool WaitsForFile() const { return m_mode == RX_WHOLE_FILE; }
    bool WaitsForBlock() const { return m_mode == RX_TRANSFER; }
    // The panel stays the link's while bytes of a file or block are due or
    // a transfer is open.
    bool HoldsPanel() const { return m_mode != RX_COMMAND || m_open; }

    // A command-6 head was taken: the file's bytes follow.
    void ExpectFile() { m_mode = RX_WHOLE_FILE; }
    // A command-13 data frame was taken: its block follows. answer is
    // kBlockTaken for the block the transfer waits for, else what the frame
    // is answered once its bytes are read (and dropped).
    void ExpectBlock(int answer) {
        m_mode = RX_TRANSFER;
        m_blockAnswer = answer;
    }
    bool BlockTaken() const { return m_blockAnswer == kBlockTaken; }
    // A new transfer's bookkeeping: no block refused yet.
    void ForgetBlock() { m_blockAnswer = kBlockTaken; }
    int BlockAnswer() const { return m_blockAnswer; }
    // The file or block has all its bytes: commands again.
    void Complete() { m_mode = RX_COMMAND; }
    // A frame ends the file or block before its bytes are all there (a
    // command-13 frame on USB, a block overrun, any command-13 frame).
    void CutShort() { m_mode = RX_COMMAND; }

    // A refused frame declared bytes that follow it: they are dropped, then
    // commands.
    void Drop(uint32_t bytes) {
        m_mode = RX_COMMAND;
        m_dropLeft = bytes;
    }
    uint32_t DropLeft() const { return m_dropLeft; }
    bool Dropping() const { return m_dropLeft > 0; }
    // Takes n of the bytes to drop (fewer when fewer are due); what it took.
    uint32_t Dropped(uint32_t n) {
        n = std::min(n, m_dropLeft);
        m_dropLeft -= n;
        return n;
    }
    // A command-13 frame with a right check word ends the dropping early.
    void StopDropping() { m_dropLeft = 0; }

    // A start frame was taken (Open), a transfer ended (Close).
    void Open() { m_open = true; }
    void Close() { m_open = false; }
    bool TransferOpen() const { return m_open; }
    // Which of the two the last start frame came to: its data frames are
    // dropped while it was refused.
    void StartAnswered() { m_startRefused = !m_open; }
    bool StartRefused() const { return m_startRefused; }

    // The client is gone: commands, nothing to drop. The transfer closes
    // with its own bookkeeping (Close).
    void Reset() {
        m_mode = RX_COMMAND;
        m_dropLeft = 0;
    }

private:
    Mode m_mode = RX_COMMAND;
    uint32_t m_dropLeft = 0;
    bool m_open = false;
    bool m_startRefused = false;
    int m_blockAnswer = kBlockTaken;
};

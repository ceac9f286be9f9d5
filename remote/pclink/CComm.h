#pragma once
#include "functions/RemoteWaveStream.h"
#include "remote/pclink/CommRecords.h"
#include "remote/pclink/PcLinkReceive.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CAutoLockWin;
class CommHost;
class RemoteFace;

// The PC-link engine of one transport: fed with every chunk the transport
// receives, it takes the panel for its link, decodes the command frames,
// carries them out and sends one answer per command through the send
// function the transport binds into it. A LAN engine runs on the GUI thread;
// a USB engine on its reader thread, which hands every core call to the GUI
// thread and waits for it.
class CComm {
public:
    using SendFn = std::function<int(const unsigned char*, int)>;

    // Receive states (PcLinkReceive).
    using RxState = PcLinkReceive::Mode;
    static constexpr RxState RX_COMMAND = PcLinkReceive::RX_COMMAND;
    static constexpr RxState RX_WHOLE_FILE = PcLinkReceive::RX_WHOLE_FILE;
    static constexpr RxState RX_TRANSFER = PcLinkReceive::RX_TRANSFER;

    CComm(CommHost* host, CommType type, int frameSize);
    ~CComm();
    CComm(const CComm&) = delete;
    CComm& operator=(const CComm&) = delete;

    void Bind(SendFn send) { m_send = std::move(send); }
    // Waits, at most ms, until the answers sent so far have left (a transport
    // that buffers them binds one).
    using FlushFn = std::function<void(int ms)>;
    void BindFlush(FlushFn flush) { m_flush = std::move(flush); }

    // One received chunk. 1, or the command's result: 0 for a refused
    // parameter write or read, a direct setting it does not take, a failed
    // screenshot, command 7, an answer that did not go out, a bad state.
    int CommOpt(QByteArray& chunk);

    // During a block, or while a refused frame's bytes are dropped: where the
    // transport may read the bytes still due (at most *lack of them), null
    // when none. CommOptInPlace then takes
    // the n bytes read there as one chunk, without copying them (on USB a
    // command-13 frame read there is taken as CommOpt takes it).
    char* RxRoom(int* lack);
    int CommOptInPlace(int n);

    int write(const unsigned char* data, int len);
    // One frame: a shorter buffer is padded with zeros; -1 for none or more.
    int SendOneFrameDate(const char* data, int len);

    // How many bytes the next chunk cut from a byte stream should hold, given
    // the bytes waiting: a frame (128 for command 13) while commands are
    // taken, what the file or block still lacks during a transfer or what a
    // refused frame still declares; 0 while a frame is incomplete.
    int NextChunkSize(const QByteArray& waiting) const;
    // Back to taking commands (a new client on the LAN, or the PC gone);
    // the panel a transfer kept is released.
    void ResetReceive();
    RxState RxStateNow() const { return m_rx.Now(); }
    CommType Type() const { return m_type; }

    // Word CRC over bytes, continued from seed; an odd tail byte is one more
    // word with a zero high byte.
    static uint32_t CalcEcc(const unsigned char* data, uint32_t len, uint32_t seed);
    // Run-length coding of 24-bit values: count << 24 | value, runs of at most
    // 255. The coded size in bytes, or -1 when it would pass cap.
    static int Compress(const unsigned char* raw, int bytes, unsigned char* out, int cap);

    static std::atomic<bool> IsCalMode;
    static unsigned char* SendBuff();

private:
    // An act of the face queued to the GUI thread without waiting; dropped
    // when the engine goes first.
    void Queued(std::function<void(RemoteFace&)> act);
    int CommandAnalysis(QByteArray& chunk);
    void GetCommCMD(QByteArray& chunk, void* head);
    int CommAsk(int state, const void* data = nullptr, int len = 0);
    int CommAskWord(int state, uint32_t word);
    int CommAskFile(int state);
    int KeyCommand();
    int WriteCommand();
    int ReadCommand();
    int CalibrationCommand();
    int SendScreen();

    // Command 6.
    int FileHeadCommand(QByteArray& chunk);
    int FileRxData(QByteArray& chunk);
    // Command 13.
    int FileTransferCommand(QByteArray& chunk);
    int FileTransferStart(uint32_t recordEcc);
    int FileTransferRead(uint32_t recordEcc);
    // n bytes of a block; data null: they are in place in the block buffer.
    int FilseTransfer(const char* data, uint32_t n);
    int FilsedDataPreproccess(const char* data, uint32_t n);
    void KeepPanelDuringTransfer(CAutoLockWin& guard);
    int LoadBlock();
    int LoadWaveBlock(const QString& name);
    // The transfer is over: the panel goes back, a wave still arriving is
    // given up, a wave that loaded goes to the screen.
    void CloseTransfer();
    void ShowLoadedWave();
    void DropWave();
    int StoreBlock();
    int EndFrame();
    int StoredEnd();
    // again: the PC sends the block again (a check-word error), so the
    // transfer stays open; any other refusal ends it.
    int AskFilseTransfer(uint32_t flags, int state, bool again = false);
    int FirmwareEnd();
    bool IsGoodCmd13(const QByteArray& chunk) const;
    bool IsGoodCmd13(const char* p, int n) const;
    void ClearTransfer();
    QString Name() const;
    // Board path of the file a stored or firmware transfer ends in.
    QString TargetPath() const;
    int BlockDone();
    // A refused command-6 head or command-13 data frame: the bytes it
    // declares follow it and are read off the link unanswered.
    void DropDeclared(uint32_t bytes);
    void DropDeclaredOf(const QByteArray& refused);
    // Takes what is due of the dropped bytes from the front of a chunk (on USB
    // the whole chunk, its padding too); true when nothing of it is left.
    bool DropChunk(QByteArray& chunk);

    CommHost* m_host;
    std::shared_ptr<char> m_alive;  // expires with the engine: its queued calls are dropped
    CommType m_type;
    int m_frameSize;
    SendFn m_send;
    FlushFn m_flush;
    QByteArray m_frame;
    PcLinkReceive m_rx;
    COMM_ReadWriteReg m_cmd{};
    COMM_WriteReadFile m_file{};
    QByteArray m_rxBuf;

    // Command-13 bookkeeping, cleared by a start frame.
    COMM_FileHead m_fhead{};
    COMM_FileRecord m_frec{};   // of the last command-13 frame
    COMM_FileRecord m_start{};  // of the start frame
    uint32_t m_expectFrame = 0;
    QByteArray m_block;
    uint32_t m_blockPos = 0;
    uint32_t m_blockEcc = 0;    // the data frame's head check word
    uint32_t m_blockFlags = 0;
    uint32_t m_consumed = 0;
    uint32_t m_totalSize = 0;
    uint32_t m_received = 0;
    uint32_t m_runEcc = 0;
    RemoteWaveStream m_wave;    // a wave loads block by block as they come
    // A wave that loaded is shown once its transfer is over (the Arb key for
    // a carrier, then a repaint).
    enum WaveShow { kShowNothing, kShowRepaint, kShowArb };
    WaveShow m_waveShown = kShowNothing;
    QByteArray m_dropRoom;      // where the bytes a refused frame declared are read to
    QByteArray m_setImage;
};

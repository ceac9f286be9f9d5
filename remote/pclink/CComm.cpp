/*
 * Received chunks enter through CommOpt, or through CommOptInPlace when the transport has read
 * them straight into the buffer RxRoom lent it. Both deal with bytes being dropped first, then
 * take the panel, and m_rx decides whether a chunk is a command, file data or block data.
 * CommandAnalysis cuts one command off the chunk, keeps its head in m_cmd or m_file, and the
 * answer is later built from that same head. Answers are padded to a full frame and leave through
 * write, so a send function must be bound before anything can go out. Work on the instrument is
 * handed to the GUI thread through the host.
 */
#include "remote/pclink/CComm.h"

#include "Param/menu/KBD_KEY.h"
#include "core/record/CRC.h"
#include "functions/RemoteFace.h"
#include "functions/RemoteParamCodes.h"
#include "remote/pclink/CAutoLockWin.h"
#include "remote/pclink/CommHost.h"
#include "remote/pclink/PcLinkAddresses.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstring>

std::atomic<bool> CComm::IsCalMode{false};

namespace {

constexpr int kUsbPiece = 16384;
constexpr int kKeyLockFollowMs = 5000;
constexpr uint32_t kLockWithoutEnd = 0xFFFFFFFFu;

// Static, so all engines share it: what is put here must be sent before another user fills it. The
// 8 spare bytes leave room for the zero word SendScreen writes behind a picture that fills the
// buffer.
alignas(8) unsigned char gSendBuff[kSendBuffBytes + 8];

// Gives 0 when either byte is lacking, so a caller may look into a short chunk without testing its
// length first. The bytes 34 12 give 0x1234.
uint16_t Le16(const QByteArray& b, int at) {
    if (b.size() < at + 2) return 0;
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// The halves are checked apart: with only three bytes there, the low half is read and the high
// half is 0.
uint32_t Le32(const QByteArray& b, int at) { return uint32_t(Le16(b, at)) | uint32_t(Le16(b, at + 2)) << 16; }

// The dropped bytes of a refused frame are read in pieces of this size.
constexpr int kDropRoomBytes = 65536;

// A text field of at most n bytes, up to its first NUL.
QByteArray Text(const void* field, int n) {
    const char* p = static_cast<const char*>(field);
    return QByteArray(p, int(strnlen(p, size_t(n))));
}

}  // namespace

unsigned char* CComm::SendBuff() { return gSendBuff; }

CComm::CComm(CommHost* host, CommType type, int frameSize)
    : m_host(host), m_alive(std::make_shared<char>()), m_type(type), m_frameSize(frameSize), m_frame(frameSize, '\0') {
    // The flag is static, so making an engine ends calibration mode for all of them.
    IsCalMode = false;
}

// An act still queued when the engine goes is dropped; the acts reach only
// the face, never the engine.
void CComm::Queued(std::function<void(RemoteFace&)> act) {
    // The act runs after the caller has returned, so it may capture values only, no references to
    // locals. The weak pointer is tested when the act runs, not when it is queued.
    std::weak_ptr<char> alive = m_alive;
    m_host->OnGui(
        [alive, act = std::move(act)](RemoteFace& f) {
            if (alive.lock()) act(f);
        },
        CommHost::Hop::Queue);
}

// A wave still arriving is abandoned while m_wave still exists to be reached from the GUI thread.
CComm::~CComm() { DropWave(); }

namespace {

// Slice-by-8 tables of the reflected CRC-32 (0xEDB88320): kEcc.t[k][b] is the
// CRC of byte b followed by k zero bytes.
struct EccTables {
    uint32_t t[8][256];
    constexpr EccTables() : t{} {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t c = b;
            // One step per bit: the lowest bit is shifted out, and if it was 1 the polynomial is
            // folded in.
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][b] = c;
        }
        // One more zero byte is one more table step on the entry before, so table 0 must be
        // complete first and the tables are filled in rising order.
        for (int k = 1; k < 8; ++k)
            for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    }
};
constexpr EccTables kEcc;

}  // namespace

// Only the low byte of each word enters the word CRC: it is the standard
// CRC-32 of the even bytes, taken eight of them (16 bytes) at a time
// straight from the data. Byte loads keep it free of alignment and byte order.
uint32_t CComm::CalcEcc(const unsigned char* data, uint32_t len, uint32_t seed) {
    const auto& t = kEcc.t;
    // Inverted here and again on return, so a result can be passed as the seed of the next piece.
    // Pieces before the last must have an even length, as an odd tail counts as a whole word.
    uint32_t c = ~seed;
    const unsigned char* p = data;
    // Rounded up without adding to len, which could overflow. A length of 5 gives 3 words, and
    // bytes 0, 2 and 4 are read.
    size_t words = len / 2 + len % 2;
    for (; words >= 8; words -= 8, p += 16) {
        // The highest byte read in a round is p[14], so 15 bytes, which round up to 8 words, are
        // still not read past their end.
        c ^= uint32_t(p[0]) | uint32_t(p[2]) << 8 | uint32_t(p[4]) << 16 | uint32_t(p[6]) << 24;
        // The table number is how many taken bytes follow in this round: seven after p[0], none
        // after p[14].
        c = t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][p[8]] ^
            t[2][p[10]] ^ t[1][p[12]] ^ t[0][p[14]];
    }
    // The last words; an odd tail byte is the low byte of the last of them.
    for (; words > 0; --words, p += 2) c = t[0][(c ^ p[0]) & 0xFF] ^ (c >> 8);
    return ~c;
}

int CComm::Compress(const unsigned char* raw, int bytes, unsigned char* out, int cap) {
    // One or two bytes left over after the last whole value are not coded.
    const int count = bytes / 3;
    int size = 0;
    for (int i = 0; i < count;) {
        const uint32_t v = raw[3 * i] | raw[3 * i + 1] << 8 | uint32_t(raw[3 * i + 2]) << 16;
        // The count has a single byte in the output word, so 300 equal values become two words,
        // with runs of 255 and 45.
        int run = 1;
        while (run < 255 && i + run < count &&
               (raw[3 * (i + run)] | raw[3 * (i + run) + 1] << 8 | uint32_t(raw[3 * (i + run) + 2]) << 16) == v)
            ++run;
        // Tested before the word is written, so out is never passed. After -1 it holds only part
        // of the data.
        if (size + 4 > cap) return -1;
        const uint32_t word = uint32_t(run) << 24 | v;
        std::memcpy(out + size, &word, 4);
        size += 4;
        i += run;
    }
    return size;
}

// Returns how many bytes went out, and callers compare that with what they asked for. Without a
// bound send function, or with nothing to send, it is 0.
int CComm::write(const unsigned char* data, int len) {
    if (!m_send || len <= 0) return 0;
    if (m_type == COMM_LAN) return m_send(data, len);
    int sent = 0;
    // USB data goes in large pieces, then in whole frames, then a short tail by itself. With a
    // frame of 512, 20000 bytes go as 16384, 3584 and 32.
    while (sent < len) {
        const int left = len - sent;
        int piece = left;
        if (left >= kUsbPiece)
            piece = kUsbPiece;
        else if (left > m_frameSize)
            piece = left / m_frameSize * m_frameSize;
        const int n = m_send(data + sent, piece);
        // A short or failed send ends the loop. A negative result counts as no bytes, so the total
        // stays what really left.
        if (n != piece) return sent + std::max(n, 0);
        sent += n;
    }
    return sent;
}

int CComm::SendOneFrameDate(const char* data, int len) {
    if (len <= 0 || len > m_frameSize) return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    if (len < m_frameSize) {
        // Cleared first, because the buffer is reused and the end of a longer answer would
        // otherwise follow a shorter one.
        m_frame.fill('\0');
        std::memcpy(m_frame.data(), data, size_t(len));
        p = reinterpret_cast<const unsigned char*>(m_frame.constData());
    }
    return write(p, m_frameSize);
}

void CComm::GetCommCMD(QByteArray& chunk, void* head) {
    // Zeroed first, so the fields a short chunk does not reach read as 0 and not as those of the
    // command before.
    std::memset(head, 0, kCmdHeadBytes);
    std::memcpy(head, chunk.constData(), size_t(std::min<int>(chunk.size(), kCmdHeadBytes)));
    // The whole frame goes, its padding too, not just the head. What stays in the chunk came after
    // the frame.
    chunk.remove(0, std::min(chunk.size(), m_frameSize));
}

// The answer repeats the request's head from m_cmd, so GetCommCMD must have filled it before. The
// result is 1 only if the full frame went out.
int CComm::CommAsk(int state, const void* data, int len) {
    COMM_ReadWriteReg a{};
    a.magic = m_cmd.magic;
    a.cmd = m_cmd.cmd;
    a.ch = m_cmd.ch;
    a.addr = m_cmd.addr;
    // The state travels in the length field as a signed 16-bit value: -1 is sent as 0xFFFF.
    a.len = uint16_t(int16_t(state));
    if (data && len > 0) std::memcpy(a.data, data, size_t(std::min(len, kCmdDataBytes)));
    return SendOneFrameDate(reinterpret_cast<const char*>(&a), sizeof a) == m_frameSize ? 1 : 0;
}

int CComm::CommAskWord(int state, uint32_t word) { return CommAsk(state, &word, sizeof word); }

// The counterpart of CommAsk for heads kept in m_file: only magic and command are repeated, and
// the state stands at byte 8.
int CComm::CommAskFile(int state) {
    unsigned char a[kCmdHeadBytes] = {};
    std::memcpy(a, &m_file.magic, 2);
    std::memcpy(a + 2, &m_file.cmd, 2);
    const int16_t s = int16_t(state);
    std::memcpy(a + 8, &s, 2);
    return SendOneFrameDate(reinterpret_cast<const char*>(a), sizeof a) == m_frameSize ? 1 : 0;
}

bool CComm::IsGoodCmd13(const QByteArray& chunk) const { return IsGoodCmd13(chunk.constData(), chunk.size()); }

// Asked of every USB packet of a block: no array is made for it.
bool CComm::IsGoodCmd13(const char* p, int n) const {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // The size is tested first, so nothing is read from a shorter packet, and the cheap tests
    // spare the CRC for data that cannot be a command-13 frame.
    if (n != kUsbFrame || (u[0] | u[1] << 8) != kCommMagic || u[2] != CMD_FILE_TRANSFER) return false;
    uint32_t ecc = 0;
    // Copied out, because p may point anywhere into a block and need not be aligned for a 32-bit
    // read.
    std::memcpy(&ecc, p + 8, 4);
    const int head = int(sizeof(COMM_FileHead));
    return CalcEcc(u + head, uint32_t(kUsbFrame - head), 0) == ecc;
}

int CComm::NextChunkSize(const QByteArray& waiting) const {
    if (m_rx.Dropping()) return int(std::min<uint32_t>(uint32_t(waiting.size()), m_rx.DropLeft()));
    // With a file of 1000 bytes, 600 of them stored and 900 waiting, this gives 400. The other 500
    // stay in the stream for the next call.
    if (m_rx.WaitsForFile()) return int(std::min<uint32_t>(uint32_t(waiting.size()), m_file.size - uint32_t(m_rxBuf.size())));
    if (m_rx.WaitsForBlock()) return int(std::min<uint32_t>(uint32_t(waiting.size()), uint32_t(m_block.size()) - m_blockPos));
    const bool cmd13 = Le16(waiting, 0) == kCommMagic && (Le16(waiting, 2) & 0xFF) == CMD_FILE_TRANSFER;
    const int want = cmd13 && m_type == COMM_LAN ? kFileFrameLan : m_frameSize;
    // A frame is cut whole or not at all.
    return waiting.size() >= want ? want : 0;
}

void CComm::ResetReceive() {
    // A transfer that kept the panel gives it back with its client.
    if (m_rx.HoldsPanel()) CAutoLockWin(m_host, m_type).unLockWin();
    // Only after the question about the panel, which needs the state this clears.
    m_rx.Reset();
    CloseTransfer();
    m_rxBuf.clear();
}

// The partly received file goes too, as the bytes now due belong to the refused frame.
void CComm::DropDeclared(uint32_t bytes) {
    m_rx.Drop(bytes);
    m_rxBuf.clear();
}

void CComm::DropDeclaredOf(const QByteArray& refused) {
    // During a transfer the chunk is data, and bytes in it that look like a head must not start a
    // drop.
    if (!m_rx.TakesCommands() || Le16(refused, 0) != kCommMagic) return;
    const int cmd = Le16(refused, 2) & 0xFF;
    constexpr int record = int(sizeof(COMM_FileHead));
    if (cmd == CMD_FILE_TO_INSTRUMENT)
        DropDeclared(Le32(refused, int(offsetof(COMM_WriteReadFile, size))));
    else if (cmd == CMD_FILE_TRANSFER && Le32(refused, record + int(offsetof(COMM_FileRecord, CMDFlags))) == kFlagData)
        DropDeclared(Le32(refused, record + int(offsetof(COMM_FileRecord, size))));
}

bool CComm::DropChunk(QByteArray& chunk) {
    if (m_type == COMM_USB) {
        // A command-13 frame with a right check word still ends the run early.
        if (IsGoodCmd13(chunk)) {
            m_rx.StopDropping();
            return false;
        }
        // The full chunk is reported, padding included, and none of it is left to be read as a
        // command.
        m_rx.Dropped(uint32_t(chunk.size()));
        chunk.clear();
        return true;
    }
    // On the LAN a command may follow in the same chunk. With 100 bytes due and 228 here, 100 are
    // removed, 128 stay and the result is false.
    chunk.remove(0, int(m_rx.Dropped(uint32_t(chunk.size()))));
    return chunk.isEmpty();
}

int CComm::CommOpt(QByteArray& chunk) {
    // What a refused frame declared is never taken as commands, and needs no panel.
    if (m_rx.Dropping() && DropChunk(chunk)) return 1;
    // Its destructor releases the panel on the returns below, unless KeepPanelDuringTransfer
    // disarms it first.
    CAutoLockWin guard(m_host, m_type);
    if (m_host->KeyBoardLocked() || !guard.LockWin()) {
        // Measured, like the declared bytes on the next line, before GetCommCMD cuts the frame
        // off, since both read its head.
        const int frame = NextChunkSize(chunk);
        DropDeclaredOf(chunk);
        GetCommCMD(chunk, &m_cmd);
        CommAsk(COMM_BUSY);
        // The rest of the refused frame (a command-13 record on the LAN), then its declared bytes.
        chunk.remove(0, std::max(frame - m_frameSize, 0));
        // On the LAN, declared bytes that came in the same chunk are taken off the count now.
        // Otherwise the engine would wait for more than the PC still has to send.
        if (m_rx.Dropping() && m_type == COMM_LAN && !chunk.isEmpty()) DropChunk(chunk);
        return 1;
    }
    // A new command frame ends a transfer in progress. While a file or block
    // still lacks bytes every chunk is data; only on USB may a command-13
    // frame with a right check word end it early.
    if (!m_rx.TakesCommands() && m_type == COMM_USB && IsGoodCmd13(chunk)) m_rx.CutShort();
    int result = 0;
    // Asked only after a good command-13 frame may have cut the transfer short, so that frame is
    // handled as a command and not as data.
    switch (m_rx.Now()) {
    case RX_WHOLE_FILE: result = FileRxData(chunk); break;
    case RX_TRANSFER:
        result = FilseTransfer(chunk.constData(), uint32_t(chunk.size()));
        // FilseTransfer only gets a pointer and cannot take its bytes off the chunk, as the other
        // two handlers do.
        chunk.clear();
        break;
    case RX_COMMAND: result = CommandAnalysis(chunk); break;
    }
    // Comes after the handler, which may have opened or ended the transfer this asks about.
    KeepPanelDuringTransfer(guard);
    return result;
}

char* CComm::RxRoom(int* lack) {
    if (m_rx.Dropping()) {
        *lack = int(std::min<uint32_t>(m_rx.DropLeft(), kDropRoomBytes));
        // The drop buffer is made at the first drop and then kept. Its content is overwritten by
        // later reads.
        if (m_dropRoom.size() < kDropRoomBytes) m_dropRoom.resize(kDropRoomBytes);
        return m_dropRoom.data();
    }
    *lack = m_rx.WaitsForBlock() ? int(uint32_t(m_block.size()) - m_blockPos) : 0;
    // The pointer leads into m_block, so it holds only until the next chunk is handled. Ask again
    // before every read.
    return *lack > 0 ? m_block.data() + m_blockPos : nullptr;
}

int CComm::CommOptInPlace(int n) {
    int lack = 0;
    // The room is asked for again, so a count larger than what is due, or one with no block or
    // drop going on, is turned away with 0.
    if (n <= 0 || !RxRoom(&lack) || n > lack) return 0;
    if (m_rx.Dropping()) {
        const char* p = m_dropRoom.constData();
        if (m_type == COMM_USB && IsGoodCmd13(p, n)) {
            // Ended before CommOpt is called, which would otherwise test the same frame against
            // the drop again.
            m_rx.StopDropping();
            QByteArray frame(p, n);
            return CommOpt(frame);
        }
        m_rx.Dropped(uint32_t(n));
        return 1;
    }
    if (m_type == COMM_USB && IsGoodCmd13(m_block.constData() + m_blockPos, n)) {
        // A command-13 frame ends the block early; the frame may replace the block buffer.
        QByteArray frame(m_block.constData() + m_blockPos, n);
        return CommOpt(frame);
    }
    CAutoLockWin guard(m_host, m_type);
    if (m_host->KeyBoardLocked() || !guard.LockWin()) {
        // Not carried out: answered as the chunk it would have been.
        QByteArray chunk(m_block.constData() + m_blockPos, n);
        GetCommCMD(chunk, &m_cmd);
        CommAsk(COMM_BUSY);
        return 1;
    }
    // Null says the bytes already lie at m_blockPos, so they are counted and checked but not
    // copied.
    const int result = FilseTransfer(nullptr, uint32_t(n));
    KeepPanelDuringTransfer(guard);
    return result;
}

// The panel is taken and released once per transfer, not per chunk: each
// release and new lock would repaint the window for its lock icon.
void CComm::KeepPanelDuringTransfer(CAutoLockWin& guard) {
    // KeepLocked only disarms this guard. The panel is given back by the guard of the chunk that
    // ends the transfer, or by ResetReceive.
    if (m_rx.HoldsPanel()) guard.KeepLocked();
}

int CComm::CommandAnalysis(QByteArray& chunk) {
    m_host->AddKeyLocalTimer(m_host->ClockTick() + kKeyLockFollowMs);
    if (Le16(chunk, 0) != kCommMagic) {
        // Echoed as it came, never read past what came.
        QByteArray echo = chunk.left(m_frameSize);
        chunk.remove(0, echo.size());
        return SendOneFrameDate(echo.constData(), echo.size()) == m_frameSize ? 1 : 0;
    }
    // Only the low byte names the command: 0x0106 is carried out as command 6.
    const int cmd = Le16(chunk, 2) & 0xFF;
    int result = 1;
    // These commands keep their head in m_file, which CommAskFile and SendScreen answer from. An
    // open transfer is closed before that. Command 7 sends no answer and gives 0.
    if (cmd == CMD_FILE_TO_INSTRUMENT || cmd == CMD_FILE_HEAD || cmd == CMD_SCREENSHOT) {
        CloseTransfer();
        GetCommCMD(chunk, &m_file);
        if (cmd == CMD_FILE_TO_INSTRUMENT)
            result = FileHeadCommand(chunk);
        else if (cmd == CMD_FILE_HEAD)
            result = 0;
        else
            result = SendScreen();
    } else if (cmd == CMD_FILE_TRANSFER) {
        // No CloseTransfer here: data and end frames belong to the transfer that is open. The
        // callee also cuts its own frame, whose size differs from m_frameSize on the LAN.
        result = FileTransferCommand(chunk);
    } else {
        CloseTransfer();
        GetCommCMD(chunk, &m_cmd);
        switch (cmd) {
        case CMD_KEY: result = KeyCommand(); break;
        case CMD_FPGA_WRITE:
            // Channel and length are tested before the cast and the call, because the face gets a
            // bare pointer and would read as many bytes as the PC named.
            if (m_cmd.ch > CH2) {
                result = CommAsk(COMM_CH_REFUSED);
            } else if (m_cmd.len > kCmdDataBytes) {
                result = CommAsk(COMM_FAIL);
            } else {
                const bool ok = m_host->Ask(
                    [this](RemoteFace& f) { return f.WriteFpgaDirect(CH_Num(m_cmd.ch), m_cmd.addr, m_cmd.data, m_cmd.len); },
                    false);
                result = CommAsk(ok ? COMM_OK : COMM_FAIL) && ok;
            }
            break;
        case CMD_WRITE: result = WriteCommand(); break;
        case CMD_READ: result = ReadCommand(); break;
        case CMD_CALIBRATION: result = CalibrationCommand(); break;
        case CMD_POINTER: result = CommAsk(COMM_OK, m_cmd.data, sizeof(COMM_Mouse_Pos)); break;
        default: result = CommAsk(COMM_FAIL); break;  // not a command of the link
        }
    }
    // A refused head may share its chunk with the bytes it declared. They are dropped first, or
    // the test below would answer them with a second failure.
    if (m_rx.Dropping() && !chunk.isEmpty()) DropChunk(chunk);
    // One chunk carries one command: what is left over is answered once as failed and thrown away,
    // while the command's own result stands.
    if (!chunk.isEmpty()) {
        CommAsk(COMM_FAIL);
        chunk.clear();
    }
    return result;
}

int CComm::KeyCommand() {
    int32_t key = 0;
    std::memcpy(&key, m_cmd.data, 4);
    // The key code takes the first four data bytes, the text the rest. It is compared in lower
    // case, and a text not known below makes the command a plain key press.
    const QByteArray text = Text(m_cmd.data + 4, kCmdDataBytes - 4).toLower();
    auto lockAnswer = [this](bool ok) { return CommAsk(ok ? COMM_OK : COMM_FAIL); };
    if (text == "timer lock") {
        m_host->SetKeyLocalTimer(m_host->ClockTick() + kKeyLockFollowMs);
        return lockAnswer(m_host->SetRealKeyLock(key, true));
    }
    if (text == "lock") {
        m_host->SetKeyLocalTimer(kLockWithoutEnd);
        return lockAnswer(m_host->SetRealKeyLock(key, true));
    }
    if (text == "unlock") {
        m_host->SetKeyLocalTimer(0);
        return lockAnswer(m_host->SetRealKeyLock(key, false));
    }
    // The two queries return their value in the state field, so the number there is not a result
    // code. The mask keeps the key within 0 to 255.
    if (text == "lock?") return CommAsk(m_host->GetRealKeyClock(key & 0xFF));
    if (text == "led?") return CommAsk(m_host->Ask([key](RemoteFace& f) { return f.KeyLit(key); }, 0));
    // Queued without waiting: the OK says that the key was accepted, not that its action is
    // finished.
    Queued([key](RemoteFace& f) { f.Key(key); });
    return CommAsk(COMM_OK);
}

int CComm::WriteCommand() {
    const unsigned addr = m_cmd.addr;
    if (m_cmd.ch > CH2) return CommAsk(COMM_CH_REFUSED);
    const CH_Num ch = CH_Num(m_cmd.ch);
    // Tested before the fixed addresses, so a code with this bit set is always a parameter, with
    // its value as an 8-byte double.
    if (addr & RemoteParamCodes::kParamCodeBit) {
        double value;
        std::memcpy(&value, m_cmd.data, sizeof value);
        const bool ok = m_host->Ask([&](RemoteFace& f) { return f.WriteParam(ch, int(addr), value); }, false);
        CommAsk(ok ? COMM_OK : COMM_PARAM_REFUSED);
        return ok ? 1 : 0;
    }
    if (addr == PcLinkAddresses::kSerial) {
        // Cut to SN_SIZE - 1 characters, which leaves room for the closing NUL in the field
        // ReadCommand sends back.
        const QString sn = QString::fromLatin1(Text(m_cmd.data, kCmdDataBytes).left(SN_SIZE - 1));
        if (!RemoteFace::SerialNumberTakes(sn)) return CommAsk(COMM_FAIL);
        qDebug().noquote() << QString("##### eRM_SN_STRING:%1 #####\n\r").arg(sn);
        // Saved before the answer, so a number the file does not hold is refused.
        const bool saved = m_host->Ask([&](RemoteFace& f) { return f.SaveSerialNumber(sn); }, false);
        return CommAsk(saved ? COMM_OK : COMM_PARAM_REFUSED);
    }
    if (addr == unsigned(RemoteParamCodes::kFactoryReset)) {
        const CommType type = m_type;
        m_host->OnGui([type](RemoteFace& f) { f.FactoryReset(type); });
        const int r = CommAsk(COMM_OK);
        // Queued after the answer, so the key follows the reset and does not hold the answer up.
        Queued([](RemoteFace& f) { f.Key(KEY_IDLE); });
        return r;
    }
    const bool ok = m_host->Ask([&](RemoteFace& f) { return f.WriteFpgaParam(ch, addr, m_cmd.data); }, false);
    const int r = CommAsk(ok ? COMM_OK : COMM_FAIL);
    // The repaint is queued whether or not the value was taken.
    Queued([](RemoteFace& f) { f.UpdateUI(); });
    return ok ? r : 0;
}

int CComm::ReadCommand() {
    const unsigned addr = m_cmd.addr;
    if (m_cmd.ch > CH2) return CommAsk(COMM_CH_REFUSED);
    if (addr & RemoteParamCodes::kParamCodeBit) {
        double v = 0;
        const bool ok = m_host->Ask([&](RemoteFace& f) { return f.ReadParam(CH_Num(m_cmd.ch), addr, &v); }, false);
        if (!ok) {
            CommAsk(COMM_FAIL);
            return 0;
        }
        return CommAsk(COMM_OK, &v, sizeof v);
    }
    QByteArray data;
    switch (addr) {
    case PcLinkAddresses::kDates:
        data = m_host->Ask([](RemoteFace& f) { return f.Dates(); }, QByteArray());
        // CommAsk copies at most kCmdDataBytes, so a longer text is cut there.
        return CommAsk(COMM_OK, data.constData(), data.size());
    case PcLinkAddresses::kLeds: return CommAskWord(COMM_OK, m_host->Ask([](RemoteFace& f) { return f.LitLeds(); }, 0u));
    case PcLinkAddresses::kSerial: {
        // Zero-filled and copied one byte short, so the field ends in a NUL even for the longest
        // number, and its size is fixed.
        char sn[SN_SIZE] = {};
        m_host->OnGui([&](RemoteFace&) { std::strncpy(sn, RemoteFace::SerialNumber().constData(), SN_SIZE - 1); });
        return CommAsk(COMM_OK, sn, SN_SIZE);
    }
    case PcLinkAddresses::kIdentity: {
        m_host->OnGui([&](RemoteFace& f) {
            // A % followed by no digit stays as it is, so lines A and B with serial number 12 give
            // A%B#SN12. Without a serial number the #SN part is absent.
            QString t = QString("%1%%2").arg(f.SysInfoLine(0), f.SysInfoLine(4));
            const QString sn = QString::fromLatin1(RemoteFace::SerialNumber());
            if (!sn.isEmpty()) t += "#SN" + sn;
            data = t.toLatin1();
        });
        // The field is sent at full size: a short text is followed by zeros, one that fills it has
        // no closing NUL.
        char text[kCmdDataBytes] = {};
        std::memcpy(text, data.constData(), size_t(std::min<int>(data.size(), kCmdDataBytes)));
        return CommAsk(COMM_OK, text, kCmdDataBytes);
    }
    case PcLinkAddresses::kVersion:
        return CommAsk(COMM_OK, PcLinkAddresses::kVersionText, int(std::strlen(PcLinkAddresses::kVersionText)));
    case PcLinkAddresses::kKeyLocks: {
        unsigned char flags[32] = {};
        m_host->GetRealKeyLockAll(flags);
        return CommAsk(COMM_OK, flags, sizeof flags);
    }
    default: return CommAsk(COMM_OK);
    }
}

int CComm::CalibrationCommand() {
    if (m_cmd.ch > CH2) return CommAsk(COMM_CH_REFUSED);
    const int op = m_cmd.data[0];
    const CH_Num ch = CH_Num(m_cmd.ch);
    // Both calls share one trip to the GUI thread, so no other event handling comes between them.
    m_host->OnGui([&](RemoteFace& f) {
        f.PcLinkSyncOpt(op, ch);
        // An operation that returns false leaves the mode as it was. The guard of this same
        // command reads the flag when it releases the panel, so the calibration lock already
        // applies here.
        if (f.PcLinkCalibration(op, ch)) IsCalMode = true;
    });
    Queued([](RemoteFace& f) { f.UpdateUI(); });
    return CommAsk(COMM_OK);
}

int CComm::SendScreen() {
    QImage image;
    m_host->OnGui([&](RemoteFace& f) { f.Screenshot(&image); });
    const QByteArray name = Text(m_file.name, sizeof m_file.name);
    unsigned char* buf = SendBuff();
    // Stays -1 if there is no picture, the coding fails or the result does not fit. The PC then
    // gets no answer at all, only the caller sees 0.
    int size = -1;
    if (!image.isNull()) {
        // The name in the request picks the format, png before bmp. Any other name gets the
        // run-length coding of Compress.
        if (name.contains("png") || name.contains("bmp")) {
            QByteArray coded;
            QBuffer dev(&coded);
            dev.open(QIODevice::WriteOnly);
            if (image.rgbSwapped().save(&dev, name.contains("png") ? "PNG" : "BMP") && coded.size() < kSendBuffBytes) {
                size = coded.size();
                std::memcpy(buf, coded.constData(), size_t(size));
            }
        } else {
            size = Compress(image.constBits(), int(image.sizeInBytes()), buf, kSendBuffBytes);
        }
    }
    if (size < 0) {
        qDebug() << "SendScreen Erro, Size :" << size << "send Frame cnt:" << 0;
        return 0;
    }
    // The check word is taken over 16-bit words: a picture of 5 bytes is read as 3 words, and the
    // sixth byte must be 0, not a leftover.
    std::memset(buf + size, 0, 4);  // the word after the end
    // The request's head goes back as the answer, now with the size and check word the PC needs
    // for the bytes that follow.
    m_file.size = uint32_t(size);
    m_file.ecc = CRC::CRC32(reinterpret_cast<const unsigned short*>(buf), (uint32_t(size) + 1) / 2);
    if (SendOneFrameDate(reinterpret_cast<const char*>(&m_file), sizeof m_file) != m_frameSize) return 0;
    if (size == 0) return 1;
    const int sent = write(buf, size);
    if (sent == size) return 1;
    qDebug() << "SendScreen Erro, Size :" << sent << "send Frame cnt:" << (size - sent) / m_frameSize;
    return 0;
}

// Command 6 -----------------------------------------------------------------

int CComm::FileHeadCommand(QByteArray&) {
    // Tested before anything is stored. The file may be on its way already, so its bytes are
    // dropped and not read as commands.
    if (m_file.size > kMaxWholeFile) {
        DropDeclared(m_file.size);
        return CommAskFile(COMM_TOO_LARGE);
    }
    m_rxBuf.clear();
    if (m_file.size == 0) {
        // Nothing to wait for: the empty file is complete at once.
        m_rx.ExpectFile();
        // An empty file gets two answers like any other: this one for the head, then the result
        // from FileRxData.
        CommAskFile(COMM_OK);
        QByteArray none;
        return FileRxData(none);
    }
    m_rx.ExpectFile();
    return CommAskFile(COMM_OK);
}

int CComm::FileRxData(QByteArray& chunk) {
    // No more than this is ever appended, so the subtraction cannot go below 0. With 100 bytes
    // lacking and a 512-byte chunk, 100 are kept and 412 discarded as padding.
    const uint32_t lack = m_file.size - uint32_t(m_rxBuf.size());
    m_rxBuf.append(chunk.constData(), int(std::min<uint32_t>(lack, uint32_t(chunk.size()))));
    chunk.clear();
    // No answer is sent while bytes are still lacking.
    if (uint32_t(m_rxBuf.size()) < m_file.size) return 1;
    // Done before the checks, so after any refusal below the next chunk is taken as a command
    // again.
    m_rx.Complete();
    // QByteArray shares its data, so this copies no bytes, and clearing m_rxBuf leaves them with
    // data.
    QByteArray data = m_rxBuf;
    m_rxBuf.clear();
    if (CalcEcc(reinterpret_cast<const unsigned char*>(data.constData()), uint32_t(data.size()), 0) != m_file.ecc)
        return CommAskFile(COMM_ECC);
    const QString name = QString::fromLatin1(Text(m_file.name, sizeof m_file.name));
    const CH_Num ch = CH_Num(m_file.ch);
    const int kind = m_file.kind;
    // Calibration comes first and needs no channel, so ch is not checked for it.
    if (name.contains(".cal")) {
        m_host->OnGui([&](RemoteFace& f) { f.LoadCalibration(QString::fromLatin1(data)); });
        return CommAskFile(COMM_OK);
    }
    const bool bsv = name.contains(".bsv");
    if (!bsv && !name.contains(".csv")) return CommAskFile(COMM_FAIL);
    if (m_file.ch > CH2) return CommAskFile(COMM_CH_REFUSED);
    // Kinds other than 0 and 1 load nothing and keep this 1, so they are answered OK.
    int loaded = 1;
    if (kind == 0 || kind == 1) {
        loaded = m_host->Ask([&](RemoteFace& f) { return f.PcLinkLoadWave(data, ch, kind == 0); }, 0);
        if (loaded > 0) Queued([](RemoteFace& f) { f.Key(KEY_IDLE); });
    }
    if (loaded <= 0) return CommAskFile(COMM_FAIL);
    // The name is recorded only after the load succeeded, so a refused file does not replace the
    // one on record.
    if (bsv) m_host->OnGui([&](RemoteFace& f) { f.PcLinkSetWaveFile(ch, name); });
    return CommAskFile(COMM_OK);
}

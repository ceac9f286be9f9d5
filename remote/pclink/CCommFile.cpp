// Command 13 of the PC-link engine: files sent in numbered blocks are loaded
// (waves, digital patterns, settings records), stored, or unpacked and run
// as a firmware update; the PC can read the settings record back.
#include "Param/menu/KBD_KEY.h"
#include "functions/RemoteFace.h"
#include "core/record/ChannelState.h"
#include "core/record/StorePaths.h"
#include "core/record/UpdateSignature.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/Root.h"
#include "platform/seams/SafeFile.h"
#include "remote/pclink/CComm.h"
#include "remote/pclink/CommHost.h"
#include "remote/pclink/FirmwarePackage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int kDestLoad = 0;
constexpr int kDestFirmware = 1;
constexpr int kDestStore = 2;
constexpr int kDestDisk = 3;
constexpr const char* kUpdateFolder = "ZKR7300B-upd";
constexpr const char* kTmp = "/tmp";
constexpr const char* kFirmwareGz = "/tmp/firmware.gz";
constexpr int kFinalAnswerWaitMs = 2000;
constexpr const char* kUpdateScript = "/tmp/ZKR7300B-upd/update.kvs";
constexpr const char* kConfigName = "config.set";
constexpr int kSettingsSize = kHWinfoSize;
// The largest wave file: every point a packed record of its own, and room
// for its head.
const uint32_t kMaxWaveFile = uint32_t(RemoteFace::MaxWavePoints()) * 3 + 65536;

// Names from the PC never leave their folder.
bool IsPlainFileName(const QString& n) { return !n.isEmpty() && n != "." && n != ".." && !n.contains('/'); }

bool TakesArbModulation(int type) {
    return type == MOD_AM || type == MOD_FM || type == MOD_PM || type == MOD_PWM || type == MOD_SUM;
}

bool Has(const QString& name, const char* kind) { return name.contains(QLatin1String(kind)); }

// A loaded file is a pattern, a settings record or a wave, in that order.
bool IsWave(const QString& name) { return Has(name, ".bsv") && !Has(name, ".ddf") && !Has(name, ".set"); }

QString Host(const QString& boardPath) { return Root::Path(boardPath); }
// The same path as the file functions take it.
std::string HostFile(const QString& boardPath) { return QFile::encodeName(Host(boardPath)).toStdString(); }

// Appends to the file being received; the first block creates it afresh.
// The whole file is synced once, before its rename.
bool AppendBlock(const QString& boardPath, const QByteArray& data, bool first) {
    return SafeFile::AppendPiece(HostFile(boardPath), data.constData(), size_t(data.size()), first);
}

}  // namespace

QString CComm::Name() const { return QString::fromLatin1(m_frec.name, int(strnlen(m_frec.name, sizeof m_frec.name))); }

QString CComm::TargetPath() const {
    const QString name = QString::fromLatin1(m_start.name, int(strnlen(m_start.name, sizeof m_start.name)));
    if (m_start.dest == kDestFirmware) return QString("%1/%2T").arg(kTmp, name);
    const QString base = m_start.dest == kDestDisk ? RemoteFace::UsbDiskPath() : QString(StorePaths::UserStore);
    return base + "/" + name;
}

void CComm::ClearTransfer() {
    ShowLoadedWave();  // of a transfer that ended without its end frame
    m_expectFrame = 0;
    m_block.clear();
    m_blockPos = 0;
    m_consumed = 0;
    m_totalSize = 0;
    m_received = 0;
    m_runEcc = 0;
    DropWave();
    m_wave.Reset();
    m_setImage.clear();
    m_rx.ForgetBlock();
}

void CComm::DropWave() {
    if (m_wave.Now() == RemoteWaveStream::State::kRunning) m_host->OnGui([this](RemoteFace&) { m_wave.Abandon(); });
    if (m_wave.TakeFellBack()) Queued([](RemoteFace& f) { f.UpdateUI(); });
}

void CComm::CloseTransfer() {
    m_rx.Close();
    DropWave();
    ShowLoadedWave();
}

int CComm::AskFilseTransfer(uint32_t flags, int state, bool again) {
    if (state != COMM_OK && !again) CloseTransfer();
    const int size = m_type == COMM_LAN ? kFileFrameLan : kUsbFrame;
    unsigned char buf[kUsbFrame] = {};
    COMM_FileRecord rec = m_frec;
    rec.CMDFlags = flags;
    rec.state = state;
    std::memcpy(buf + sizeof(COMM_FileHead), &rec, sizeof rec);
    COMM_FileHead head = m_fhead;
    const int after = int(sizeof head);
    head.ecc = CalcEcc(buf + after, uint32_t(size - after), 0);
    std::memcpy(buf, &head, sizeof head);
    return write(buf, size) == size ? 1 : 0;
}

int CComm::FileTransferCommand(QByteArray& chunk) {
    const int frame = m_type == COMM_LAN ? kFileFrameLan : kUsbFrame;
    unsigned char raw[kUsbFrame] = {};
    std::memcpy(raw, chunk.constData(), size_t(std::min(chunk.size(), frame)));
    chunk.remove(0, std::min(chunk.size(), frame));
    std::memcpy(&m_fhead, raw, sizeof m_fhead);
    std::memcpy(&m_frec, raw + sizeof m_fhead, sizeof m_frec);
    const int after = int(sizeof m_fhead);
    const uint32_t recordEcc = CalcEcc(raw + after, uint32_t(frame - after), 0);
    if (Name().indexOf(".bin", 1) > 0) m_frec.dest = kDestFirmware;
    m_blockPos = 0;
    // Any command-13 frame ends a file or block still due.
    m_rx.CutShort();
    const uint32_t flags = m_frec.CMDFlags;
    if (flags & kFlagRead) return FileTransferRead(recordEcc);
    switch (flags) {
    case kFlagStartSilent:
    case kFlagStart: {
        const int r = FileTransferStart(recordEcc);
        m_rx.StartAnswered();  // a refusal closed it
        return r;
    }
    case kFlagData: {
        if (m_frec.size > kMaxBlock) {
            DropDeclared(m_frec.size);
            return AskFilseTransfer(2, COMM_TOO_LARGE);
        }
        if (m_frec.size == 0) return AskFilseTransfer(2, COMM_FAIL);
        // A transfer whose start was refused takes no block: its bytes are
        // dropped, nothing of them is written.
        if (m_rx.StartRefused()) {
            DropDeclared(m_frec.size);
            return AskFilseTransfer(2, COMM_OVERRUN);
        }
        // Every byte of a block comes from the link before the block is
        // used, so the buffer is kept from block to block, not made afresh
        // and zero-filled.
        m_block.resize(int(m_frec.size));
        m_runEcc = recordEcc;
        m_blockEcc = m_fhead.ecc;
        m_blockFlags = flags;
        // A repeat of the block just taken is answered 0 and dropped; any
        // other number out of order -89. Its bytes are read off the link
        // either way, so the stream stays in step.
        if (m_frec.frame == m_expectFrame)
            m_rx.ExpectBlock(PcLinkReceive::kBlockTaken);
        else
            m_rx.ExpectBlock(m_expectFrame > 0 && m_frec.frame == m_expectFrame - 1 ? COMM_OK : COMM_FRAME_ORDER);
        return 1;
    }
    case kFlagEnd:
        // Nothing was started, so nothing loaded.
        if (!m_rx.TransferOpen()) return AskFilseTransfer(2, COMM_OVERRUN);
        return EndFrame();
    default: return AskFilseTransfer(2, COMM_FAIL);
    }
}

int CComm::FileTransferStart(uint32_t recordEcc) {
    ClearTransfer();
    m_rx.Open();
    m_start = m_frec;
    m_runEcc = recordEcc;
    m_totalSize = m_frec.size;
    const QString name = Name();
    const bool answer = m_frec.CMDFlags == kFlagStart;
    auto check = [&]() { return answer ? AskFilseTransfer(2, recordEcc == m_fhead.ecc ? COMM_OK : COMM_ECC) : 1; };
    if (m_frec.dest == kDestFirmware) {
        if (!IsPlainFileName(name)) return AskFilseTransfer(2, COMM_FILE_KIND);
        QFile::remove(Host(TargetPath()));
        return AskFilseTransfer(2, COMM_OK);
    }
    if (m_frec.dest == kDestStore || m_frec.dest == kDestDisk) {
        if (!IsPlainFileName(name)) return AskFilseTransfer(2, COMM_FILE_KIND);
        if (m_frec.dest == kDestDisk && RemoteFace::UsbDiskPath().isEmpty()) return AskFilseTransfer(2, COMM_LOAD_TYPE);
        return AskFilseTransfer(2, COMM_OK);
    }
    if (m_frec.dest != kDestLoad) return AskFilseTransfer(2, COMM_FILE_KIND);
    if (Has(name, ".bsv")) {
        if (m_frec.ch > CH2) return AskFilseTransfer(2, COMM_FAIL);
        if (m_totalSize > kMaxWaveFile) return AskFilseTransfer(2, COMM_TOO_LARGE);
        const CH_Num ch = CH_Num(m_frec.ch);
        const bool mod = m_frec.mod != 0;
        int modType = 0;
        bool onTop = true, modShown = true;
        m_host->OnGui([&](RemoteFace& f) {
            modType = f.Channel(ch).ModType;
            onTop = f.IsTopChannel(ch);
            modShown = f.ModMenuShown(ch);
        });
        if (!onTop) Queued([ch](RemoteFace& f) { f.Key(ch == CH1 ? KEY_CH1 : KEY_CH2); });
        if (mod) {
            if (!modShown) Queued([](RemoteFace& f) { f.Key(KEY_MOD); });
            if (!TakesArbModulation(modType)) return AskFilseTransfer(2, COMM_MOD_TYPE);
        }
        return check();
    }
    if (Has(name, ".ddf") || Has(name, ".set")) return check();
    return AskFilseTransfer(2, COMM_FILE_KIND);
}

int CComm::FileTransferRead(uint32_t recordEcc) {
    const uint32_t flags = AnswerFlags(m_frec.CMDFlags);
    const QString name = Name();
    if (recordEcc != m_fhead.ecc) return AskFilseTransfer(flags, COMM_ECC);
    if (Has(name, ".set")) return AskFilseTransfer(flags, COMM_FAIL);
    if (!Has(name, "config")) return 1;
    switch (m_frec.CMDFlags & ~kFlagRead) {
    case kFlagStartSilent:
    case kFlagStart:
        ClearTransfer();
        std::memset(m_frec.name, 0, sizeof m_frec.name);
        std::strcpy(m_frec.name, kConfigName);
        m_frec.size = kSettingsSize;
        return AskFilseTransfer(flags, COMM_OK);
    case kFlagData: {
        if (m_frec.size > kMaxBlock) return AskFilseTransfer(flags, COMM_TOO_LARGE);
        const int head = int(sizeof(COMM_FileHead));
        const int imageAt = m_type == COMM_LAN ? kFileFrameLan : kUsbFrame;
        const int total = m_type == COMM_LAN
                              ? imageAt + kSettingsSize
                              : imageAt + (kSettingsSize + kUsbFrame - 1) / kUsbFrame * kUsbFrame;
        unsigned char* buf = SendBuff();
        std::memset(buf, 0, size_t(total));
        COMM_FileRecord rec = m_frec;
        rec.CMDFlags = flags;
        rec.state = COMM_OK;
        rec.size = kSettingsSize;
        std::memcpy(buf + head, &rec, sizeof rec);
        // Stamped with its own check word, whether or not the last change is saved yet.
        m_host->OnGui([&](RemoteFace& f) { f.TakeSettings(buf + imageAt); });
        COMM_FileHead h = m_fhead;
        h.ecc = CalcEcc(buf + head, uint32_t(imageAt - head + kSettingsSize), 0);
        std::memcpy(buf, &h, sizeof h);
        return write(buf, total) == total ? 1 : 0;
    }
    case kFlagEnd: return AskFilseTransfer(flags, COMM_OK);
    default: return AskFilseTransfer(flags, COMM_FAIL);
    }
}

int CComm::FilsedDataPreproccess(const char* data, uint32_t n) {
    const uint32_t lackBlock = uint32_t(m_block.size()) - m_blockPos;
    const uint32_t lackFile = m_totalSize > m_received ? m_totalSize - m_received : 0;
    const bool taken = m_rx.BlockTaken();
    const uint32_t got = n;
    if (m_type == COMM_LAN) {
        if (n > lackBlock || (taken && n > lackFile)) {
            m_rx.CutShort();
            AskFilseTransfer(2, COMM_OVERRUN);
            return 0;
        }
    } else {
        n = std::min(n, taken ? std::min(lackBlock, lackFile) : lackBlock);
    }
    // USB chunks are whole transfers, padding included; a TCP stream is cut
    // anywhere, so there the word check runs over the block once it is whole.
    const char* at = data ? data : m_block.constData() + m_blockPos;
    if (m_type == COMM_USB) m_runEcc = CalcEcc(reinterpret_cast<const unsigned char*>(at), got, m_runEcc);
    if (data) std::memcpy(m_block.data() + m_blockPos, data, n);
    m_blockPos += n;
    if (taken) m_received += n;
    if (m_blockPos < uint32_t(m_block.size())) return -1;
    m_rx.Complete();
    if (m_type == COMM_LAN)
        m_runEcc = CalcEcc(reinterpret_cast<const unsigned char*>(m_block.constData()), uint32_t(m_block.size()), m_runEcc);
    if (!taken) {
        AskFilseTransfer(2, m_rx.BlockAnswer());
        return 0;
    }
    if (m_runEcc != m_blockEcc) {
        m_received -= uint32_t(m_block.size());
        m_fhead.ecc = m_runEcc;
        AskFilseTransfer(2, COMM_ECC, true);
        return 0;
    }
    return 1;
}

int CComm::FilseTransfer(const char* data, uint32_t n) {
    if (FilsedDataPreproccess(data, n) <= 0) return 1;
    return m_start.dest == kDestLoad ? LoadBlock() : StoreBlock();
}

int CComm::BlockDone() {
    m_consumed = m_received;
    ++m_expectFrame;
    return (m_blockFlags & 1) ? AskFilseTransfer(2, COMM_OK) : 1;
}

int CComm::LoadBlock() {
    const QString name = QString::fromLatin1(m_start.name, int(strnlen(m_start.name, sizeof m_start.name)));
    if (Has(name, ".ddf")) {
        bool ok = false;
        int top = 0;
        m_host->OnGui([&](RemoteFace& f) {
            ok = f.LoadDigitalPattern(m_block, name);
            if (ok) f.PcLinkTakePattern();
            top = f.TopChannel();
        });
        // A refused pattern changes nothing anywhere.
        if (!ok) return AskFilseTransfer(2, COMM_FAIL);
        // A message box up now would swallow the Digital key.
        Queued([top](RemoteFace& f) { f.KeyAfterDialog(top == CH_DIGITAL ? KEY_IDLE : KEY_DIGITAL); });
        return BlockDone();
    }
    if (Has(name, ".set")) {
        m_setImage = m_block;
        return BlockDone();
    }
    if (!Has(name, ".bsv")) return AskFilseTransfer(2, COMM_LOAD_TYPE);
    return LoadWaveBlock(name);
}

// Each block goes to the wave reader as it comes; the channel takes the wave
// (its tables, length and file record) only once the whole of it has loaded.
int CComm::LoadWaveBlock(const QString& name) {
    const RemoteWaveStream::State now = m_wave.Now();
    if (now == RemoteWaveStream::State::kDone) return BlockDone();  // bytes after the wave's samples
    if (now == RemoteWaveStream::State::kFailed) return AskFilseTransfer(2, COMM_OVERRUN);
    const CH_Num ch = CH_Num(m_start.ch);
    const bool carrier = m_start.mod == 0;
    RemoteWaveStream::Result r = RemoteWaveStream::Result::kBusy;
    // On the GUI thread: the wave's tables and its records change together.
    const auto take = [&](RemoteFace& f) {
        if (r == RemoteWaveStream::Result::kComplete) f.PcLinkTakeStreamedWave(ch, carrier, name, m_wave.Loaded());
    };
    if (now == RemoteWaveStream::State::kIdle) {
        if (!RemoteFace::IsWaveHead(m_block)) return AskFilseTransfer(2, COMM_FILE_KIND);
        if (m_start.ch > CH2) return AskFilseTransfer(2, COMM_FILE_CH);
        // A refused start leaves its size behind, and its blocks may still come.
        if (m_totalSize > kMaxWaveFile) return AskFilseTransfer(2, COMM_TOO_LARGE);
        m_host->OnGui([&](RemoteFace& f) {
            r = m_wave.Begin(m_block, m_totalSize, ch, carrier);
            take(f);
        });
    } else {
        const bool last = m_received >= m_totalSize;
        // Most blocks only fill the reader's frame buffer: taken here, they
        // spare the USB reader two thread wake-ups a block. A block that
        // writes the FPGA or completes the wave goes to the GUI thread.
        if (m_wave.OnlyBuffers(m_block.size(), last)) {
            r = m_wave.Feed(m_block.constData(), m_block.size(), last);
        } else {
            m_host->OnGui([&](RemoteFace& f) {
                r = m_wave.Feed(m_block.constData(), m_block.size(), last);
                take(f);
            });
        }
    }
    switch (r) {
    case RemoteWaveStream::Result::kMore: return BlockDone();
    case RemoteWaveStream::Result::kComplete: break;
    case RemoteWaveStream::Result::kBadHead: return AskFilseTransfer(2, COMM_FILE_KIND);
    case RemoteWaveStream::Result::kBusy: return AskFilseTransfer(2, COMM_FAIL);
    case RemoteWaveStream::Result::kShort: return AskFilseTransfer(2, COMM_OVERRUN);
    }
    if (r != RemoteWaveStream::Result::kComplete) return AskFilseTransfer(2, COMM_OVERRUN);
    m_waveShown = carrier ? kShowArb : kShowRepaint;
    return BlockDone();
}

void CComm::ShowLoadedWave() {
    const WaveShow show = std::exchange(m_waveShown, kShowNothing);
    if (show == kShowNothing) return;
    if (show == kShowArb) Queued([](RemoteFace& f) { f.Key(KEY_ARB); });
    Queued([](RemoteFace& f) { f.UpdateUI(); });
}

int CComm::StoreBlock() {
    if (m_start.dest > kDestDisk) return AskFilseTransfer(2, COMM_OK);
    if (m_start.dest == kDestDisk && RemoteFace::UsbDiskPath().isEmpty()) return AskFilseTransfer(2, COMM_LOAD_TYPE);
    const QString name = QString::fromLatin1(m_start.name, int(strnlen(m_start.name, sizeof m_start.name)));
    if (!IsPlainFileName(name)) return AskFilseTransfer(2, COMM_FILE_KIND);
    const QString path = m_start.dest == kDestFirmware ? TargetPath() : TargetPath() + "T";
    const bool first = uint32_t(m_block.size()) == m_received;
    if (first) {
        qDebug() << "remove file :" << path;
        QFile::remove(Host(path));
    }
    if (m_start.dest == kDestFirmware) qDebug() << "sDir :" << path;
    if (!AppendBlock(path, m_block, first)) {
        qDebug() << "open file (" << path << ") erro!";
        return AskFilseTransfer(2, COMM_FAIL);
    }
    ++m_expectFrame;
    m_consumed = m_received;
    return AskFilseTransfer(2, COMM_OK);
}

int CComm::EndFrame() {
    const QString name = QString::fromLatin1(m_start.name, int(strnlen(m_start.name, sizeof m_start.name)));
    // A wave that has not loaded whole by its end frame did not load.
    const bool waveLeft = m_start.dest == kDestLoad && IsWave(name) && m_wave.Now() != RemoteWaveStream::State::kDone;
    // Answered before the screen takes the wave: the LAN engine shares the
    // GUI thread, where the PC would wait for the refresh.
    const WaveShow show = std::exchange(m_waveShown, kShowNothing);
    CloseTransfer();
    if (m_start.dest == kDestFirmware) return FirmwareEnd();
    if (m_start.dest == kDestStore || m_start.dest == kDestDisk) return StoredEnd();
    if (!Has(name, ".set")) {
        const int r = AskFilseTransfer(2, waveLeft ? COMM_OVERRUN : COMM_OK);
        m_waveShown = show;
        ShowLoadedWave();
        return r;
    }
    bool taken = false;
    m_host->OnGui([&](RemoteFace& f) {
        taken = f.PcLinkLoadSettings(
            m_setImage.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(m_setImage.constData()),
            int(std::min<uint32_t>(m_totalSize, uint32_t(m_setImage.size()))));
    });
    if (taken) Queued([](RemoteFace& f) { f.InitUI(0); });
    Queued([](RemoteFace& f) { f.Key(KEY_IDLE); });
    return AskFilseTransfer(AnswerFlags(m_frec.CMDFlags), taken ? COMM_OK : COMM_FILE_KIND);
}

int CComm::StoredEnd() {
    const QString name = QString::fromLatin1(m_start.name, int(strnlen(m_start.name, sizeof m_start.name)));
    if (!IsPlainFileName(name)) return AskFilseTransfer(2, COMM_FILE_KIND);
    if (m_start.dest == kDestDisk && RemoteFace::UsbDiskPath().isEmpty()) return AskFilseTransfer(2, COMM_LOAD_TYPE);
    const QString path = TargetPath();
    if (SafeFile::Publish(HostFile(path + "T"), HostFile(path)) != SafeFile::kDone)
        return AskFilseTransfer(2, COMM_FAIL);
    if (Has(name, ".ddf") && QFileInfo(Host(path)).size() != qint64(m_totalSize))
        return AskFilseTransfer(2, COMM_FAIL);
    return AskFilseTransfer(2, COMM_OK);
}

// The package is checked whole before anything of it is written or run; only
// the update's own files are removed.
bool updateApp(const QString& tempFile) {
    CommandRunner::Run({"ls", "-l", "/tmp/"});
    QFile::remove(Root::Path(QString(kFirmwareGz)));
    if (::rename(HostFile(tempFile).c_str(), HostFile(QString(kFirmwareGz)).c_str()) != 0)
        return false;
    const FirmwarePackage::Result r =
        FirmwarePackage::Unpack(Root::Path(QString(kFirmwareGz)), Root::Path(QString(kTmp)), kUpdateFolder);
    CommandRunner::Run({"sync"});
    if (r != FirmwarePackage::kUnpacked) {
        qDebug() << "firmware package refused:" << int(r);
        return false;
    }
    const UpdateSignature::Result s = UpdateSignature::VerifyFile(kUpdateScript);
    if (s != UpdateSignature::kValid) {
        qDebug() << "firmware update refused:" << UpdateSignature::Text(s);
        return false;
    }
    return true;
}

namespace {

void RemoveUpdateFiles(const QString& tempFile) {
    QFile::remove(Root::Path(tempFile));
    QFile::remove(Root::Path(QString(kFirmwareGz)));
    QDir(Root::Path(QString("%1/%2").arg(kTmp, kUpdateFolder))).removeRecursively();
}

}  // namespace

int CComm::FirmwareEnd() {
    const QString temp = TargetPath();
    if (!updateApp(temp)) {
        RemoveUpdateFiles(temp);
        return AskFilseTransfer(2, COMM_FILE_KIND);
    }
    const int r = AskFilseTransfer(2, COMM_OK);
    // The answer must reach the PC before the script and the restart.
    if (m_flush) m_flush(kFinalAnswerWaitMs);
    CommandRunner::Run({"sh", kUpdateScript});
    CommandRunner::Run({"sync"});
    RemoveUpdateFiles(temp);
    CommandRunner::Run({"reboot"});
    return r;
}

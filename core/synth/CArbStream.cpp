#include "core/synth/CArbStream.h"

#include "Param/menu/GlobalMethod.h"
#include "core/synth/CArbReader.h"
#include "core/hw/CSetParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/WaveMemLayout.h"

#include <QBuffer>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kStreamRecordBytes = 3;
constexpr int kStreamReadBytes = 192;  // 64 packed records
constexpr int kStreamTable2k = 2048;
constexpr int kStreamTable16k = 16384;

}  // namespace

CArbStream::~CArbStream() { Abandon(); }

short* CArbStream::Table16k() const { return m_carrier ? CArbReader::ScratchTable16k() : nullptr; }
short* CArbStream::Table2k() const { return m_carrier ? nullptr : CArbReader::ScratchTable2k(); }

CArbStream::Result CArbStream::Begin(const QByteArray& first, qint64 fileBytes, CH_Num ch, bool carrier) {
    Reset();
    if (ch != CH1 && ch != CH2) return kBadHead;
    QByteArray bytes = QByteArray::fromRawData(first.constData(), first.size());
    QBuffer head(&bytes);
    if (!head.open(QIODevice::ReadOnly)) return kBadHead;
    ArbParam p{};
    if (!CArbReader::LoadArbHead(head, p)) return kBadHead;
    const int at = int(head.pos());
    // What the declared file can hold at most: its count, or it is refused
    // before the first DDR write.
    const qint64 data = fileBytes - at;
    const qint64 most = p.packed ? data / kStreamRecordBytes * 256 : data / 2;
    if (most < p.count) return kShort;
    if (!CArbReader::TakeLoader()) return kBusy;
    m_p = p;
    m_ch = ch;
    m_carrier = carrier;
    m_carryLen = 0;
    m_state = kRunning;
    if (m_carrier) CSetParam::SetDDRWaveDataPrepare(ch);
    return Feed(first.constData() + at, first.size() - at, first.size() >= fileBytes);
}

CArbStream::Result CArbStream::Feed(const char* data, int n, bool last) {
    if (m_state != kRunning) return m_state == kDone ? kComplete : kShort;
    Result r = Take(data, n);
    // The last bytes may wait in the frame buffer as the whole rest of the wave.
    if (r == kMore && last && Frames(nullptr, 0) == 0) r = kComplete;
    if (r == kComplete) {
        Finish();
    } else if (r != kMore || last) {
        Abandon();
        r = kShort;
    }
    return r;
}

bool CArbStream::OnlyBuffers(int n, bool last) const {
    // Packed records go through the expansion buffer; the frame loader writes
    // the DDR once the frame buffer is full or holds the rest of the wave.
    if (m_state != kRunning || m_p.packed || last || n < 0) return false;
    const qint64 need = (qint64(m_p.count) - m_p.loaded) * 2 - m_p.bufferFill;
    return m_p.bufferFill + qint64(n) < qint64(ARB_FRAME_POINTS) * 2 && qint64(n) < need;
}

CArbStream::Result CArbStream::Take(const char* data, int n) {
    if (!m_p.packed) {
        const int r = Frames(data, n);
        return r > 0 ? kMore : r == 0 ? kComplete : kShort;
    }
    short* out = CArbReader::MemoryExpandBuffer();
    char piece[sizeof m_carry + kStreamReadBytes];
    while (n > 0) {
        int len = m_carryLen;
        std::memcpy(piece, m_carry, size_t(len));
        const int take = std::min(n, kStreamReadBytes);
        std::memcpy(piece + len, data, size_t(take));
        len += take;
        data += take;
        n -= take;
        const int whole = len / kStreamRecordBytes * kStreamRecordBytes;
        m_carryLen = len - whole;
        std::memcpy(m_carry, piece + whole, size_t(m_carryLen));
        const int samples = CArbReader::ExpandRecords(piece, whole, out);
        const int r = Frames(reinterpret_cast<const char*>(out), samples * 2);
        if (r <= 0) return r == 0 ? kComplete : kShort;
    }
    return kMore;
}

// The frame loader over one piece of samples, until it has taken them all:
// > 0 while the wave expects more, 0 complete, < 0 refused.
int CArbStream::Frames(const char* bytes, int n) {
    QByteArray raw = QByteArray::fromRawData(bytes ? bytes : "", n);
    QBuffer dev(&raw);
    if (!dev.open(QIODevice::ReadOnly)) return -1;
    while (true) {
        const qint64 left = dev.bytesAvailable();
        const int loaded = m_p.loaded;
        const int r = CArbReader::LoadArbDataOneFrame(dev, m_ch, Table16k(), Table2k(), m_p, false);
        if (r <= 0) return r;
        // Nothing more taken: the frame waits for the next piece.
        if (dev.bytesAvailable() == left && m_p.loaded == loaded) return r;
    }
}

void CArbStream::Finish() {
    if (m_carrier) CSetParam::SetDDRWaveDataFinish(m_ch);
    short* mem = CWaveGreate::GetWaveMem(m_ch);
    if (m_carrier) {
        std::memcpy(mem + WM_ARB, Table16k(), kStreamTable16k * sizeof(short));
    } else {
        GlobalMethod::Normalize<short>(Table2k(), kStreamTable2k, -MOD_FULL_SCALE, MOD_FULL_SCALE);
        std::memcpy(mem + WM_MOD_ARB, Table2k(), kStreamTable2k * sizeof(short));
    }
    CArbReader::ReleaseLoader();
    m_state = kDone;
}

void CArbStream::Abandon() {
    if (m_state != kRunning) return;
    if (m_carrier) {
        // A wave that did not arrive whole sets no ratio.
        CSetParam::DDRCount = 0;
        CSetParam::SetDDRWaveDataFinish(m_ch);
    }
    CArbReader::ReleaseLoader();
    m_state = kFailed;
}

void CArbStream::Reset() {
    Abandon();
    m_state = kIdle;
    m_carryLen = 0;
}

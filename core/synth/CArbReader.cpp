/*
 * Loads an arbitrary wave: a short text header, then 16-bit samples, plain or packed as value and
 * repeat count. LoadArb takes the loading flag, reads the header, checks that the device holds
 * enough data, then calls LoadArbDataOneFrame until the wave is complete. Each frame goes through
 * DataBuff to the channel's DDR and is resampled into the scratch tables, which are copied to the
 * caller at the end. ArbParam carries the state from frame to frame, so one object must serve a
 * whole load. Code that calls the frame loader directly, as CArbStream does, must first hold the
 * same flag through TakeLoader.
 */
#include "core/synth/CArbReader.h"

#include "Param/menu/GlobalMethod.h"
#include "Param/menu/GlobalResample.h"
#include "Param/menu/MenuDialogs.h"
#include "Param/menu/MenuProgress.h"
#include "Param/menu/MenuRegistry.h"
#include "core/hw/CSetParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/WaveMemLayout.h"
#include "platform/seams/Clock.h"
#include "platform/seams/RegularFile.h"
#include "platform/seams/Root.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

// Filled by byte offset (bufferFill) and, on a carrier load, scaled in place, so after a frame is
// handled it no longer holds the file's values.
short DataBuff[ARB_FRAME_POINTS];

namespace {

constexpr int kFrameBytes = ARB_FRAME_POINTS * 2;
constexpr int kTable16k = 16384;
constexpr int kTable2k = 2048;
constexpr int kMinPoints = 9;
constexpr int kBlockPoints = 64;          // long waves are cut to whole blocks
constexpr double kNoScale = 524288.0;     // no 16-bit value: MAX and MIN not given
constexpr int kHeadLines = 10;
constexpr qint64 kLineMax = 120;          // 119 bytes and the terminator
constexpr int kRecordBytes = 3;
// 64 records of at most 256 repeats give 16384 samples, exactly one expansion buffer. CArbStream
// depends on this size too: 2 carried bytes and a 192-byte piece make 194 bytes, still 64 whole
// records.
constexpr int kRecordsPerRead = 64;

// One expansion buffer per device kind: 64 records of 256 repeats.
short ExpandFile[kRecordsPerRead * 256];
short ExpandMemory[kRecordsPerRead * 256];
// The general template has no body, so a load from a device type other than QFile or QBuffer does
// not link.
template <typename T>
short* ExpandBuffer();
template <>
short* ExpandBuffer<QFile>() { return ExpandFile; }
template <>
short* ExpandBuffer<QBuffer>() { return ExpandMemory; }

// Scratch tables: the caller's tables change only after a whole load.
short Scratch16k[kTable16k];
short Scratch2k[kTable2k];

// DataBuff and the expansion buffers are single: a load that would overlap
// another (a remote load reaching the GUI thread while the progress box lets
// events run, or while a PC-link wave arrives block by block) is refused.
std::atomic<bool> gLoading{false};
// Holds the loading flag for one scope. exchange returns the former value, so testing and taking
// the flag are a single step and two loads cannot both get it.
class LoadGuard {
public:
    LoadGuard() : held_(!gLoading.exchange(true)) {}
    ~LoadGuard() {
        // A refused guard must leave the flag alone, or it would free the reader under the load
        // that is still running.
        if (held_) gLoading = false;
    }
    bool held() const { return held_; }

private:
    bool held_;
};

QString HostPath(const QString& path) { return Root::Path(Root::BoardPath(path)); }

// A repeat byte of 0 stands for 256, so a record yields at least one sample.
int RepeatOf(uint8_t r) { return r == 0 ? 256 : r; }

// Expands whole records; returns the samples written.
int Expand(const char* records, int bytes, short* out) {
    int n = 0;
    // A cut record at the end is ignored: 8 bytes give two records and the last 2 bytes are left
    // out.
    for (int i = 0; i + kRecordBytes <= bytes; i += kRecordBytes) {
        short s;
        // Records are 3 bytes long, so a sample may lie at an odd address; memcpy reads it without
        // needing alignment.
        std::memcpy(&s, records + i, 2);
        const int r = RepeatOf(uint8_t(records[i + 2]));
        for (int k = 0; k < r; ++k) out[n++] = s;
    }
    return n;
}

// One pass over the packed records from the device's position: true when
// they expand to at least count points. The position is restored.
bool PackedHolds(QIODevice& device, qint64 count) {
    const qint64 start = device.pos();
    qint64 points = 0;
    char block[kRecordsPerRead * kRecordBytes * 64];
    // A read may end inside a record. Its first one or two bytes are moved to the front of the
    // block and the next read continues behind them: 100 bytes give 33 records and a carry of 1.
    qint64 carry = 0;
    while (points < count) {
        const qint64 got = device.read(block + carry, qint64(sizeof block) - carry);
        if (got <= 0) break;
        const qint64 have = carry + got;
        const qint64 whole = have / kRecordBytes * kRecordBytes;
        for (qint64 i = 0; i < whole; i += kRecordBytes) points += RepeatOf(uint8_t(block[i + 2]));
        carry = have - whole;
        std::memmove(block, block + whole, size_t(carry));
    }
    device.seek(start);
    return points >= count;
}

// Lets the frame loader cast MAX and MIN to short without loss. kNoScale lies outside the range
// and fails here, so a missing line is refused like a bad one.
bool WholeShort(double v) { return v == std::trunc(v) && v >= -32768 && v <= 32767; }

void Blank(ArbParam& p) {
    std::memset(&p, 0, sizeof p);
    p.maximum = kNoScale;
    p.minimum = kNoScale;
}

}  // namespace

// True when the caller now owns the reader. Each successful take needs one ReleaseLoader;
// releasing after a refused take would free another load's buffers.
bool CArbReader::TakeLoader() { return !gLoading.exchange(true); }
void CArbReader::ReleaseLoader() { gLoading = false; }
short* CArbReader::ScratchTable16k() { return Scratch16k; }
short* CArbReader::ScratchTable2k() { return Scratch2k; }
short* CArbReader::MemoryExpandBuffer() { return ExpandMemory; }
int CArbReader::ExpandRecords(const char* records, int bytes, short* out) { return Expand(records, bytes, out); }

// ---- header ----

bool CArbReader::RemoveMatchingStr(QString& line, QString& key) {
    const int at = line.indexOf(key);
    if (at < 0) return false;
    line.remove(at, key.size());
    return true;
}

// Kept as part of the class's interface; nothing in the program calls it.
bool CArbReader::GetValueFromFile(QString line, QString key, int& value) {
    if (!RemoveMatchingStr(line, key)) return false;
    value = line.trimmed().toInt(nullptr, 10);
    return true;
}

// Both strings are copies, so the caller's stay intact. Text that is no number reads as 0 and
// still returns true; false means the key is not in the line.
bool CArbReader::GetValueFromFile(QString line, QString key, double& value) {
    if (!RemoveMatchingStr(line, key)) return false;
    value = line.trimmed().toDouble();
    return true;
}

namespace {

// The values index kKeys, and the first key found in a line wins. "MVPP:" contains "VPP:", so MVPP
// has to stay before VPP. KEYS is both the count and the "no key found" result.
enum HeadKey { MVPP, VPP, OFFSET, HIGH, LOW, FREQUENCY, PERIOD, RATE, MAXK, MINK, ZIP, DATA, KEYS };
const char* const kKeys[KEYS] = {"MVPP:",    "VPP:",    "OFFSET:",      "HIGH LEVEL:", "LOW LEVEL:", "FREQUENCY:",
                                 "PERIOD:",  "SAMPLE RATE:", "MAX:",    "MIN:",        "ZIP:",       "[DATA]:"};

// The number after a key: finite, or the header is refused.
bool Number(const QString& line, const char* key, double& v) {
    CArbReader::GetValueFromFile(line, QString(key), v);
    return std::isfinite(v);
}

}  // namespace

template <typename T>
bool CArbReader::LoadArbHead(T& device, ArbParam& p) {
    device.reset();
    // readLine returns at most 119 bytes, so a longer line comes back in parts, and each part
    // counts as a header line.
    const QByteArray first = device.readLine(kLineMax);
    if (!first.contains("[HEAD]:")) return false;
    // Cleared only after the mark is found: a file without it leaves the caller's parameters as
    // they were.
    Blank(p);
    // [DATA]: must come within ten lines after the first one. Lines with an unknown key are
    // skipped but still count.
    for (int i = 0; i < kHeadLines; ++i) {
        if (device.atEnd()) return false;
        const QString line = QString::fromLatin1(device.readLine(kLineMax));
        int key = 0;
        while (key < KEYS && !line.contains(QLatin1String(kKeys[key]))) ++key;
        double v = 0;
        switch (key) {
        case KEYS:
            continue;
        case DATA: {
            QString rest = line;
            QString k(kKeys[DATA]);
            RemoveMatchingStr(rest, k);
            bool ok = false;
            const int n = rest.trimmed().toInt(&ok, 10);
            if (!ok || n < kMinPoints || n > ARB_MAX_POINTS) return false;
            // Applied at the [DATA]: line, so a sample rate overrides a FREQUENCY or PERIOD given
            // earlier: 1000000 samples per second over 1000 points give 1000 Hz.
            if (p.sampleRate > 0) p.frequency = p.sampleRate / n;
            // A wave of 20000 points is cut to 19968, which is 312 blocks of 64. Waves up to 16384
            // points keep their count, and the frame loader repeats them to fill the blocks.
            p.count = n > kTable16k ? n - n % kBlockPoints : n;
            p.fileScale = false;
            if (n > ARB_PROGRESS_FROM) {
                // A wave longer than one frame cannot be scaled by each frame's own extremes, as a
                // quiet frame would be stretched to full scale. The header must give both limits,
                // and before the [DATA]: line.
                if (!WholeShort(p.maximum) || !WholeShort(p.minimum)) return false;
                p.fileScale = true;
            }
            // The device now stands at the first sample byte, where the size checks and the frame
            // loader go on.
            return true;
        }
        default:
            if (!Number(line, kKeys[key], v)) return false;
            break;
        }
        switch (key) {
        case MVPP: p.Vpp = v / 100; break;
        case VPP: p.Vpp = v; break;
        case OFFSET: p.offset = v; break;
        case HIGH: p.high = v; break;
        case LOW: p.low = v; break;
        case FREQUENCY: p.frequency = v; break;
        case PERIOD:
            // The frequency is the reciprocal, so a zero period, or one whose text reads as 0,
            // refuses the header.
            if (v == 0) return false;
            p.frequency = 1 / v;
            break;
        case RATE: p.sampleRate = v; break;
        case MAXK: p.maximum = v; break;
        case MINK: p.minimum = v; break;
        case ZIP: p.packed = v != 0; break;
        default: break;
        }
    }
    return false;
}

// ---- frames ----

template <typename T>
int CArbReader::LoadArbDataOneFrame(T& device, CH_Num ch, short* t16k, short* t2k, ArbParam& p, bool) {
    // Returns -1 on failure, 0 when the wave is complete and a positive value while something is
    // missing. That value counts bytes at one exit and points at the other, so callers should test
    // only its sign.
    const qint64 avail = device.bytesAvailable();
    if (avail < 0 || avail + p.count <= 0) return -1;
    if (p.count <= 0 || p.loaded >= p.count) return 0;
    const qint64 space = kFrameBytes - p.bufferFill;
    // Bytes of the wave not yet in the buffer; limiting the read to it keeps anything behind the
    // wave out.
    const qint64 need = (qint64(p.count) - p.loaded) * 2 - p.bufferFill;
    const qint64 want = std::max<qint64>(0, std::min({avail, space, need}));
    const qint64 got = want > 0 ? device.read(reinterpret_cast<char*>(DataBuff) + p.bufferFill, want) : 0;
    if (got < 0) return -1;
    p.bufferFill += int(got);
    // A frame is handled once the buffer is full or holds the rest of the wave. Until then the
    // bytes stay in DataBuff and bufferFill marks where the next call goes on.
    if (need > got && space > got) return int(need - got);

    const int n = p.bufferFill / 2;
    if (n > 0) {
        if (t16k) {
            if (p.fileScale)
                GlobalMethod::NormalizeMultiple<short>(DataBuff, n, -WAVE_FULL_SCALE, WAVE_FULL_SCALE,
                                                       short(p.minimum), short(p.maximum));
            else
                GlobalMethod::Normalize<short>(DataBuff, n, -WAVE_FULL_SCALE, WAVE_FULL_SCALE);
            // From 16384 points up the table is picked across frames, with cursor16k keeping the
            // place. Shorter waves lie in one frame and are sampled in one step.
            if (p.count > kTable16k - 1)
                GlobalMethod::SampleMultiple<short>(t16k, p.cursor16k, kTable16k, DataBuff, p.total, n, p.count,
                                                    ARB_FRAME_POINTS);
            else
                GlobalMethod::SampleLine<short>(t16k, kTable16k, DataBuff, std::min(n, p.count));
            if (n == p.count && p.count <= kTable16k - 1 && p.count % kBlockPoints != 0) {
                // The DDR plays whole 64-point blocks: repeat the wave until it fills them.
                const int times = kBlockPoints / GlobalMethod::gcd(kBlockPoints, p.count % kBlockPoints);
                // For 100 points, 100 % 64 is 36 and its gcd with 64 is 4, so 16 copies are sent:
                // 1600 points, or 25 whole blocks.
                for (int i = 0; i < times; ++i) CSetParam::SetDDRData(ch, DataBuff, n);
            } else {
                CSetParam::SetDDRData(ch, DataBuff, n);
            }
        }
        // Without a 16k table the samples here are still unscaled; the finished table is
        // normalized at the end of the load.
        if (t2k) {
            if (p.count < kTable2k)
                GlobalMethod::SampleLine<short>(t2k, kTable2k, DataBuff, std::min(n, p.count));
            else
                GlobalMethod::SampleMultiple<short>(t2k, p.cursor2k, kTable2k, DataBuff, p.total, n, p.count,
                                                    ARB_FRAME_POINTS);
        }
    }
    // Advanced after the sampling calls, which need total as this frame's offset in the wave.
    p.total += n;
    p.loaded += n;
    p.bufferFill = 0;

    // What the device still holds of this wave begins the next frame.
    const qint64 rest = std::min(device.bytesAvailable(), (qint64(p.count) - p.loaded) * 2);
    if (rest >= 1 && rest <= kFrameBytes - 1) {
        const qint64 r = device.read(reinterpret_cast<char*>(DataBuff), rest);
        if (r < 0) return -1;
        p.bufferFill = int(r);
    }
    // Still positive when the read above fetched the whole rest: one more call, even with an empty
    // device, is needed to handle it.
    return p.loaded < p.count ? p.count - p.loaded : 0;
}

// ---- whole loads ----

template <typename T>
int CArbReader::LoadArb(T& device, CH_Num ch, short* t16k, short* t2k, ArbParam& p) {
    LoadGuard guard;
    // Busy, a refused header and too little data all return 0 before anything is written to the
    // DDR.
    if (!guard.held()) return 0;
    if (!LoadArbHead(device, p)) return 0;
    if (p.packed) {
        // The size of packed data does not tell its number of points, so the repeats are summed
        // first.
        if (!PackedHolds(device, p.count)) return 0;
    } else if (device.bytesAvailable() < qint64(p.count) * 2) {
        return 0;
    }

    short* s16 = t16k ? Scratch16k : nullptr;
    short* s2 = t2k ? Scratch2k : nullptr;
    // The progress box only for a wave long enough to show it: a hidden box
    // takes no values, and making one for each short load costs more than the load.
    std::unique_ptr<MenuProgress> bar;
    if (p.count > ARB_PROGRESS_FROM) {
        bar = MenuRegistry::Dialogs().Progress("loading...");
        bar->Show();
        bar->SetValue(1);
        Clock::SleepMs(ARB_PROGRESS_SHOW_MS);
    }
    const auto progress = [&] {
        // Stops at 99 until the load has ended. The product is 64 bits wide because 67108864 * 99
        // does not fit an int.
        if (bar) bar->SetValue(int(qint64(p.loaded) * 99 / p.count));
    };
    // Opens the DDR upload; each path from here must reach SetDDRWaveDataFinish. A load without a
    // 16k table leaves the DDR alone.
    if (s16) CSetParam::SetDDRWaveDataPrepare(ch);
    int r = 1;
    if (p.packed) {
        short* out = ExpandBuffer<T>();
        char records[kRecordsPerRead * kRecordBytes];
        while (r > 0) {
            const qint64 got = device.read(records, sizeof records);
            if (got <= 0) break;
            const int n = Expand(records, int(got), out);
            QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(out), n * 2);
            QBuffer frame(&bytes);
            frame.open(QIODevice::ReadOnly);
            // One call takes the whole piece: at most 32768 bytes, so what does not fit this frame
            // is read as the start of the next. Samples beyond the count are dropped.
            r = LoadArbDataOneFrame(frame, ch, s16, s2, p, false);
            progress();
        }
        // The records that completed a frame may have left the whole rest of
        // the wave behind it in the frame buffer.
        if (r > 0) {
            QBuffer none;
            none.open(QIODevice::ReadOnly);
            r = LoadArbDataOneFrame(none, ch, s16, s2, p, false);
        }
    } else {
        while (r > 0) {
            r = LoadArbDataOneFrame(device, ch, s16, s2, p, false);
            progress();
        }
    }
    if (bar) {
        if (bar->IsVisible()) Clock::SleepMs(ARB_PROGRESS_END_MS);
        bar->SetValue(100);
    }

    // Compares the counts instead of r, which covers both an early end of the data and a failed
    // read.
    const bool whole = p.loaded == p.count;
    if (s16) {
        // A wave that did not arrive whole sets no ratio.
        if (!whole) CSetParam::DDRCount = 0;
        CSetParam::SetDDRWaveDataFinish(ch);
    }
    if (!whole) return 0;
    // Scaled once over the whole table, so the extremes are those of the wave and not of one
    // frame.
    if (s2) GlobalMethod::Normalize<short>(s2, kTable2k, -MOD_FULL_SCALE, MOD_FULL_SCALE);
    // Copies whole tables: the caller must provide 16384 and 2048 samples.
    if (t16k) std::memcpy(t16k, s16, sizeof Scratch16k);
    if (t2k) std::memcpy(t2k, s2, sizeof Scratch2k);
    return p.loaded;
}

// The template bodies exist only here, so each device type used elsewhere needs its instantiation
// in this list.
template int CArbReader::LoadArb<QFile>(QFile&, CH_Num, short*, short*, ArbParam&);
template int CArbReader::LoadArb<QBuffer>(QBuffer&, CH_Num, short*, short*, ArbParam&);
template bool CArbReader::LoadArbHead<QFile>(QFile&, ArbParam&);
template bool CArbReader::LoadArbHead<QBuffer>(QBuffer&, ArbParam&);
template int CArbReader::LoadArbDataOneFrame<QFile>(QFile&, CH_Num, short*, short*, ArbParam&, bool);
template int CArbReader::LoadArbDataOneFrame<QBuffer>(QBuffer&, CH_Num, short*, short*, ArbParam&, bool);

int CArbReader::SetArbToPFGA(const QString& path, CH_Num ch, ArbParam& p, short* t16k, short* t2k) {
    QFile file;
    if (!RegularFile::Open(file, HostPath(path))) return 0;
    const int n = LoadArb(file, ch, t16k, t2k, p);
    file.close();
    return n;
}

int CArbReader::SetArbToPFGA(QByteArray& data, CH_Num ch, bool carrier, bool) {
    // Checked first because GetWaveMem maps whatever is not CH1 to the second channel's memory.
    if (ch != CH1 && ch != CH2) return 0;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return 0;
    ArbParam p;
    Blank(p);
    short* mem = CWaveGreate::GetWaveMem(ch);
    // The null table selects the path: with no 16k table, the modulating wave does not touch the
    // DDR.
    return LoadArb(buffer, ch, carrier ? mem + WM_ARB : nullptr, carrier ? nullptr : mem + WM_MOD_ARB, p);
}

// Applies the same header and size tests as LoadArb but uses none of the shared buffers, so it
// needs no loading flag.
bool CArbReader::CheckArb(QFileInfo info) {
    QFile file;
    if (!RegularFile::Open(file, HostPath(info.filePath()))) return false;
    ArbParam p;
    bool ok = LoadArbHead(file, p);
    if (ok) ok = p.packed ? PackedHolds(file, p.count) : file.bytesAvailable() >= qint64(p.count) * 2;
    file.close();
    return ok;
}

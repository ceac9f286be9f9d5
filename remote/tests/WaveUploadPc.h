#pragma once
// A PC that uploads a long ".bsv" wave with command 13 over a connected
// socket (TCP, or the USB node stand-in's packets), making each block as it
// goes: the PC holds one block, never the whole file. For the tests and the
// benchmarks.
#include "remote/tests/Cmd13Frames.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>
#include <sys/socket.h>

// An unpacked wave whose head names its extremes: sample i is
// (i * step) % 32000 - 16000, so its bytes repeat with one period of samples.
class LongWave {
public:
    LongWave(int points, int step) : points_(points), step_(step) {
        head_ = "[HEAD]: long\r\nMAX:16000\r\nMIN:-16000\r\n[DATA]:" + QByteArray::number(points) + "\r\n";
        const int period = 32000 / std::gcd(step, 32000);
        period_.resize(2 * period);
        for (int i = 0; i < period; ++i) {
            const short s = Sample(i);
            std::memcpy(period_.data() + 2 * i, &s, 2);
        }
    }
    int Points() const { return points_; }
    int Step() const { return step_; }
    qint64 Size() const { return head_.size() + 2 * qint64(points_); }
    short Sample(qint64 i) const { return short((i * step_) % 32000 - 16000); }
    // The file's bytes [at, at + n).
    QByteArray Bytes(qint64 at, int n) const {
        QByteArray b(n, '\0');
        const qint64 end = at + n, head = head_.size();
        if (at < head) std::memcpy(b.data(), head_.constData() + at, size_t(std::min(end, head) - at));
        for (qint64 pos = std::max(at, head); pos < end;) {
            const qint64 in = (pos - head) % period_.size();
            const qint64 k = std::min<qint64>(end - pos, period_.size() - in);
            std::memcpy(b.data() + (pos - at), period_.constData() + in, size_t(k));
            pos += k;
        }
        return b;
    }
    QByteArray Whole() const { return Bytes(0, int(Size())); }

private:
    QByteArray head_, period_;
    int points_, step_;
};

namespace wave_upload {

inline bool SendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Over USB one transfer per 512-byte packet.
inline bool SendFrames(int fd, bool usb, const QByteArray& b) {
    if (!usb) return SendAll(fd, b.constData(), size_t(b.size()));
    for (int i = 0; i < b.size(); i += kUsbFrame)
        if (::send(fd, b.constData() + i, size_t(std::min(kUsbFrame, b.size() - i)), MSG_NOSIGNAL) <= 0) return false;
    return true;
}

// The record's state of the next answer; -1000 when none came.
inline int AnswerState(int fd, bool usb) {
    QByteArray a(usb ? kUsbFrame : kFileFrameLan, '\0');
    if (usb) return ::recv(fd, a.data(), size_t(a.size()), 0) >= 24 ? Cmd13State(a) : -1000;
    for (int got = 0; got < a.size();) {
        const ssize_t n = ::recv(fd, a.data() + got, size_t(a.size() - got), 0);
        if (n <= 0) return -1000;
        got += int(n);
    }
    return Cmd13State(a);
}

}  // namespace wave_upload

// A data frame and its block as they go over the link, without a copy of
// the block: its check word runs over the block, and over USB over the
// zeros that pad its last packet.
inline bool SendBlock(int fd, bool usb, const Transfer& d, const QByteArray& block, bool rightEcc) {
    using namespace wave_upload;
    QByteArray frame = Cmd13Frame(d, usb);
    uint32_t ecc;
    std::memcpy(&ecc, frame.constData() + 8, 4);
    const int even = block.size() / 2 * 2;
    ecc = CComm::CalcEcc(reinterpret_cast<const unsigned char*>(block.constData()), uint32_t(even), ecc);
    const int whole = usb ? block.size() / kUsbFrame * kUsbFrame : block.size();
    QByteArray tail = block.mid(whole);
    if (usb && !tail.isEmpty()) tail.append(QByteArray(kUsbFrame - tail.size(), '\0'));
    const QByteArray after = QByteArray(block.constData() + even, block.size() - even) +
                             QByteArray(usb ? tail.size() - (block.size() - whole) : 0, '\0');
    ecc = CComm::CalcEcc(reinterpret_cast<const unsigned char*>(after.constData()), uint32_t(after.size()), ecc);
    if (!rightEcc) ecc ^= 1;
    std::memcpy(frame.data() + 8, &ecc, 4);
    if (!SendFrames(fd, usb, frame)) return false;
    for (int at = 0; at < whole; at += usb ? kUsbFrame : whole)
        if (!SendAll(fd, block.constData() + at, size_t(usb ? kUsbFrame : whole))) return false;
    return SendFrames(fd, usb, tail);
}

// The whole upload, every frame answered 0; started() runs once the start
// frame is answered. badBlock >= 0: that block goes first with a wrong check
// word, must be answered -99, and is sent again. false on any other answer.
inline bool UploadWave(int fd, bool usb, const LongWave& w, int blockBytes, const std::function<void()>& started = {},
                       int badBlock = -1, int ch = 0) {
    using namespace wave_upload;
    const char* name = "long.bsv";
    auto answered = [&](int want) { return AnswerState(fd, usb) == want; };
    if (!SendFrames(fd, usb, Cmd13Frame(Transfer{kFlagStart, name, uint32_t(w.Size()), 0, 0, ch}, usb)) ||
        !answered(0))
        return false;
    if (started) started();
    uint32_t k = 0;
    for (qint64 at = 0; at < w.Size(); at += blockBytes, ++k) {
        const QByteArray block = w.Bytes(at, int(std::min<qint64>(blockBytes, w.Size() - at)));
        const Transfer d{kFlagData, name, uint32_t(block.size()), 0, k, ch};
        if (int(k) == badBlock && !(SendBlock(fd, usb, d, block, false) && answered(COMM_ECC))) return false;
        if (!(SendBlock(fd, usb, d, block, true) && answered(0))) return false;
    }
    return SendFrames(fd, usb, Cmd13Frame(Transfer{kFlagEnd, name, 0, 0, 0, ch}, usb)) && answered(0);
}

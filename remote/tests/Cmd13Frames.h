#pragma once
// Command-13 frames as a PC builds them, for the tests and the benchmarks.
#include "remote/pclink/CComm.h"
#include "remote/pclink/CommRecords.h"

#include <QByteArray>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

struct Transfer {
    uint32_t flags = kFlagStart;
    std::string name;
    uint32_t size = 0;
    int dest = 0;
    uint32_t frame = 0;
    int ch = 0;
    int mod = 0;
};

// The state field of an answer's record; INT32_MIN for an answer too short
// to hold one.
inline int32_t Cmd13State(const QByteArray& answer) {
    constexpr int at = int(sizeof(COMM_FileHead) + offsetof(COMM_FileRecord, state));
    int32_t s = INT32_MIN;
    if (answer.size() >= at + 4) std::memcpy(&s, answer.constData() + at, 4);
    return s;
}

// A block as it goes over the link: over USB its last chunk padded to 512.
inline QByteArray Cmd13Padded(const QByteArray& block, bool usb) {
    if (!usb) return block;
    return block + QByteArray((kUsbFrame - block.size() % kUsbFrame) % kUsbFrame, '\0');
}

// The frame; its head's check word is the record's, continued over the
// block that follows.
inline QByteArray Cmd13Frame(const Transfer& t, bool usb, const QByteArray& block = {}, bool rightEcc = true) {
    COMM_FileRecord rec{};
    rec.CMDFlags = t.flags;
    rec.frame = t.frame;
    rec.size = t.size;
    rec.ch = uint8_t(t.ch);
    rec.mod = uint8_t(t.mod);
    std::strncpy(rec.name, t.name.c_str(), sizeof rec.name - 1);
    rec.dest = uint8_t(t.dest);
    unsigned char raw[kUsbFrame - 12] = {};
    std::memcpy(raw, &rec, sizeof rec);
    const QByteArray body(reinterpret_cast<const char*>(raw), (usb ? kUsbFrame : kFileFrameLan) - 12);
    uint32_t ecc = CComm::CalcEcc(reinterpret_cast<const unsigned char*>(body.constData()), uint32_t(body.size()), 0);
    if (!block.isEmpty()) {
        const QByteArray b = Cmd13Padded(block, usb);
        ecc = CComm::CalcEcc(reinterpret_cast<const unsigned char*>(b.constData()), uint32_t(b.size()), ecc);
    }
    COMM_FileHead head{kCommMagic, CMD_FILE_TRANSFER, 0x1234, rightEcc ? ecc : ecc ^ 1};
    return QByteArray(reinterpret_cast<const char*>(&head), sizeof head) + body;
}

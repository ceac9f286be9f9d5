// The digital output's data words and its ".ddf" pattern loaders.
#include "functions/digital/CDigital.h"

#include "Param/data/CData.h"
#include "core/hw/CSetParam.h"
#include "core/record/HWinfo.h"
#include "functions/digital/DdfFile.h"
#include "platform/seams/RegularFile.h"
#include "platform/seams/Root.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

// The values of HWinfo.UartParity that add a parity bit; any other value sends the bytes as they
// are.
constexpr int kParityOdd = 1;
constexpr int kParityEven = 2;
constexpr int kDataUartBitsBase = 4;
// Parity travels in bit 8, just above the data byte.
constexpr int kParityBit = 0x100;
constexpr int kI2c7BitMin = 8;
constexpr int kI2c7BitMax = 112;
constexpr int kI2c10BitMax = 1023;
constexpr unsigned short kI2c10BitHead = 0xF0;  // 11110, address bits 9-8, write

int UartWords(const unsigned char* bytes, int n, unsigned short* words) {
    const int parity = HWinfo.UartParity;
    const unsigned char mask = (unsigned char)((1u << (kDataUartBitsBase + HWinfo.UartDataBits)) - 1);
    for (int i = 0; i < n; ++i) {
        if (parity != kParityOdd && parity != kParityEven) {
            words[i] = bytes[i];
            continue;
        }
        // Bits above the chosen data bits are dropped first, or they would count towards the
        // parity.
        const unsigned char b = bytes[i] & mask;
        const bool odd = CDigital::Cnt1IsOdd(b) != 0;
        // The bit makes the total of ones odd or even. 0x41 has two ones, so with 8 data bits odd
        // parity gives 0x141 and even parity gives 0x041.
        const bool bit = parity == kParityOdd ? !odd : odd;
        words[i] = (unsigned short)(b | (bit ? kParityBit : 0));
    }
    return n;
}

// The address word(s), then as many data bytes as the buffer still holds.
int I2cWords(CParam* addrItem, const unsigned char* bytes, int n, unsigned short* words) {
    const bool tenBit = HWinfo.I2cAddrFormat != 0;
    // The limits must match the address format before CheckRange runs, and the address is read
    // from the record only after that: 0 to 1023 for ten bits, 8 to 112 for seven.
    if (CData* data = addrItem->GetData())
        data->Set(tenBit ? 0 : kI2c7BitMin, tenBit ? kI2c10BitMax : kI2c7BitMax, -1, -1);
    addrItem->CheckRange();
    const int address = HWinfo.I2cAddress;
    int k = 0;
    if (tenBit) {
        // Shifting by 7 puts address bits 9-8 at bits 2-1. Address 0x2A5 gives 0xF4 here and 0xA5
        // in the next word.
        words[k++] = (unsigned short)(kI2c10BitHead | ((address >> 7) & 0x06));
        words[k++] = (unsigned short)(address & 0xFF);
    } else {
        // The shift leaves bit 0 at zero, which marks a write: 0x50 becomes 0xA0.
        words[k++] = (unsigned short)(address << 1);
    }
    // With 1024 data bytes and a ten-bit address, only the first 1022 bytes fit.
    const int room = std::min(n, CDigital::kWords - k);
    for (int i = 0; i < room; ++i) words[k++] = bytes[i];
    return k;
}

}  // namespace

// The caller's buffer must hold kWords words; the return value is how many of them to send.
int CDigital::BuildWords(unsigned short* words) {
    const unsigned char* bytes = DataBytes();
    // dataLength is a public field, so it is held to 0 to 1024 before it is used as a count.
    const int n = std::max(0, std::min(dataLength, int(kDataBytes)));
    switch (Mode()) {
    case UART: return UartWords(bytes, n, words);
    case I2C: return I2cWords(m_addr, bytes, n, words);
    case SPI:
        for (int i = 0; i < n; ++i) words[i] = bytes[i];
        return n;
    default:
        // Two bytes share a word here. Clearing first gives an odd last byte a zero partner: 5
        // bytes make 3 words.
        std::fill(words, words + kWords, 0);
        std::memcpy(words, bytes, size_t(n));
        return (n + 1) / 2;
    }
}

// Pattern files ------------------------------------------------------------------

template <class Device>
RUN_INFO CDigital::LoadDArbDataT(Device& device, QString name) {
    _DArbWaveData* rec = DArbWave;
    if (!rec) {
        qWarning().noquote() << "ddf" << name << "refused: no digital panel";
        return RUN_LOAD_REFUSED;
    }
    // Never more than a whole file's worth is read.
    const QByteArray image = device.read(qint64(DdfFile::kMaxFile) + 1);
    DDF_HEAD head;
    const DdfFile::Check check =
        DdfFile::CheckImage(reinterpret_cast<const unsigned char*>(image.constData()), size_t(image.size()),
                            size_t(rec->capacity) * 2, head);
    // Refusal comes before the first write to the record, so the earlier pattern stays whole.
    if (check != DdfFile::kAccepted) {
        qWarning().noquote() << "ddf" << name << "refused:" << DdfFile::CheckName(check);
        return RUN_LOAD_REFUSED;
    }
    unsigned char* buffer = reinterpret_cast<unsigned char*>(rec->buffer);
    // The whole buffer is cleared, because the preview draws its full capacity and would otherwise
    // show the tail of a longer pattern.
    std::memset(buffer, 0, size_t(rec->capacity) * 2);
    std::memcpy(buffer, image.constData() + DdfFile::kHeadSize, head.dataLength);
    rec->fileName = name;
    *rec->length = int(head.dataLength);
    rec->mask = int(head.channelMask);
    rec->loaded = 1;
    CSetParam::WriteDArb(rec->buffer, (*rec->length + 1) / 2);
    return RUN_OK;
}

// The template's body is in this file, so the two device types in use are instantiated here for
// other files to link to.
template RUN_INFO CDigital::LoadDArbDataT<QFile>(QFile&, QString);
template RUN_INFO CDigital::LoadDArbDataT<QBuffer>(QBuffer&, QString);

RUN_INFO CDigital::LoadDArbData(QFile& file, QString name) { return LoadDArbDataT(file, name); }
RUN_INFO CDigital::LoadDArbData(QBuffer& buffer, QString name) { return LoadDArbDataT(buffer, name); }

RUN_INFO CDigital::LoadDArbFile(QString path) {
    QFile file;
    if (!RegularFile::Open(file, Root::Path(path))) {
        qWarning().noquote() << "ddf" << path << "refused: cannot be opened";
        return RUN_LOAD_REFUSED;
    }
    const RUN_INFO r = LoadDArbData(file, QFileInfo(path).fileName());
    file.close();
    return r;
}

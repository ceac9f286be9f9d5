/*
 * Builds the digital panel's items, keeps its soft-key list in step with the chosen type and send
 * mode, and passes settings and data words to the FPGA. A table of record fields and register
 * writers lets the same code serve all four types. The typed text is converted into bytes in
 * m_words, and BuildWords makes the words to write from those. A key press normally changes an
 * item first and then runs SetParamAll, which rebuilds the list and rewrites the settings; data
 * words go out separately through SetParamDatas.
 */
#include "functions/digital/CDigital.h"

#include "Param/menu/CDirectory.h"
#include "Param/dialogs/CKeyBoard.h"
#include "Param/items/CNullButton.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamLabel.h"
#include "Param/items/CParamNum.h"
#include "Param/items/CParamStr.h"
#include "Param/menu/CHostWindow.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/texts/TextSlots.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfoCheck.h"
#include "functions/digital/CDArbStr.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaReg.h"
#include "platform/seams/FpgaTransaction.h"

#include <algorithm>
#include <iterator>

// Null until a panel is constructed, and null again once the panel whose record it points to is
// destroyed.
_DArbWaveData* CDigital::DArbWave = nullptr;

namespace {


// What the four types write, in HWinfo fields and register writers.
struct TypeRow {
    // Pointers to members, so HWinfo.*row.sendMode reads the record as it stands at the time of
    // use.
    int HWinfoRecord::*sendMode;
    double HWinfoRecord::*sendTime;
    void (*rate)(double);
    void (*time)(double);
    void (*trigMode)(bool);
    void (*write)(unsigned short*, int);
    unsigned sendReg;
    bool patternOut;  // the pattern output enable while this type sends
};
// The rows stand in DigitMode order because Row() indexes by the mode. The last row pulses the
// same send register as the UART row and is the only one that turns the pattern output on.
const TypeRow kTypes[] = {
    {&HWinfoRecord::UartSendMode, &HWinfoRecord::UartInterval, CSetParam::SetUartBandRate,
     CSetParam::SetUartTrigTime, CSetParam::SetUartTrigMode, CSetParam::WriteUart, FpgaReg::UartSend, false},
    {&HWinfoRecord::I2cSendMode, &HWinfoRecord::I2cInterval, CSetParam::SetI2CBandRate, CSetParam::SetI2CTrigTime,
     CSetParam::SetI2CTrigMode, CSetParam::WriteI2C, FpgaReg::I2cSend, false},
    {&HWinfoRecord::SpiSendMode, &HWinfoRecord::SpiInterval, CSetParam::SetSPIBandRate, CSetParam::SetSPITrigTime,
     CSetParam::SetSPITrigMode, CSetParam::WriteSPI, FpgaReg::SpiSend, false},
    {&HWinfoRecord::DArbSendMode, &HWinfoRecord::DArbInterval, CSetParam::SetDArbBandRate,
     CSetParam::SetDArbTrigTime, CSetParam::SetDArbTrigMode, CSetParam::WriteDArb, FpgaReg::UartSend, true},
};

// Any type value past the list acts as DArb.
const TypeRow& Row(int mode) { return kTypes[mode >= CDigital::UART && mode < CDigital::DArb ? mode : CDigital::DArb]; }

// Entry i is labelled with text kBaudText + i, so 9600 at index 3 uses text 56. A rate inserted
// here needs its text inserted at the same place.
constexpr int kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 56700, 115200, 230400, 460800, 921600};
constexpr int kBaudText = 53;  // CLan::MStr of the first rate
constexpr int kManual = 1;
// The Type item takes position 0 and each type's list starts at 1, with the send mode as its
// fourth entry. A list that breaks this order breaks the F6 test in Onkey.
constexpr int kSendModePos = 4;
constexpr int kSendPulseUs = 10;
// The data-bits choice is stored as an offset from 4: choice 0 means 4 bits and choice 4 means 8.
constexpr int kUartBitsBase = 4;

// Every type's send time keeps the range the record gives the UART's.
CParamDouble* SendTime(CH_Num ch, double& field) {
    return new CParamDouble(ch, MenuText(65), field, UINT_PERIOD, 6, HWinfoCheck::kUartInterval.lo,
                            HWinfoCheck::kUartInterval.hi, 0.001);
}
CParamNum* ClockItem(CH_Num ch, int& field, HWinfoCheck::IntRange range) {
    return new CParamNum(ch, MenuText(26), field, UINT_NUM_FREQUENCY, range.lo, range.hi, 10, 1);
}
CParamStr* AutoManual(CH_Num ch, int& field, int autoText) {
    return new CParamStr(ch, MenuText(64), field, 2, ShortText(autoText), ShortText(92));
}

// The real keyboard, run modally over the main window.
void RunKeyBoard(QString& text, int& format, int maxCount, int maxValue) {
    CHostWindow* ui = MenuRegistry::MainUI();
    CKeyBoard kb(ui, CH_DIGITAL, "intput");
    if (ui) ui->update();
    kb.SetDataInfo(text, format, maxCount, maxValue, -1);
    kb.exec();
    // The result of exec() is not looked at: text and format are taken back from the keyboard
    // however it was closed.
    kb.GetDataInfo(text, nullptr, 0, &format, nullptr);
}

}  // namespace

CDigital::KeyBoardFn CDigital::KeyBoardRunner = &RunKeyBoard;

CDigital::CDigital(CH_Num ch, const _MenuTEXT* text, int* sel)
    : CGroupParam(ch, text, sel), QDialog(MenuRegistry::MainUI()), m_label(new QLabel) {
    setWindowFlags(Qt::FramelessWindowHint);
    setFocusPolicy(Qt::NoFocus);
    // The record is built on the panel's own word buffer and length, so a loaded pattern and typed
    // data share the same storage.
    m_record = std::make_unique<_DArbWaveData>(m_words, kDataBytes, dataLength);
    DArbWave = m_record.get();
    dataFormat = 0;
    dataLength = 0;
    m_type = Keep(new CDArbStr(ch, MenuText(103), HWinfo.DigitalType, 4, ShortText(77), ShortText(78), ShortText(79), ShortText(80)));
    m_data = Keep(new CParamLabel(ch, MenuText(107), 0));
    m_send = Keep(new CParamLabel(ch, MenuText(108), 0));
    // Fills SPI's second key, so that data and send mode keep positions 3 and 4 as in the other
    // lists.
    m_blank = Keep(new CNullButton);
    InitUart();
    InitI2C();
    InitSPI();
    InitDArb();
    HOPARA(Uart_Param());
    // The bytes must be loaded and masked before SetParamDatas below builds the words from them.
    LoadTypeData();
    UartDataBitsCheck();
    InitShow();
    SetParamAll();
    SetParamDatas();
}

CDigital::~CDigital() {
    // Cleared only while it still points to this panel's record; a record set by another panel is
    // left alone.
    if (DArbWave == m_record.get()) DArbWave = nullptr;
    // The label starts without a parent and gets one in InitShow's full layout. From then on Qt
    // deletes it with the panel; before that it must be deleted here.
    if (!m_label->parent()) delete m_label;
}

void CDigital::InitUart() {
    const CH_Num ch = CH();
    m_uartClock = Keep(ClockItem(ch, HWinfo.UartClock, HWinfoCheck::kUartClock));
    m_baud = Keep(new CDirectory(ch, MenuText(50), MT_DIRMENU, &HWinfo.UartBaud));
    for (int i = 0; i < int(sizeof kBaudRates / sizeof kBaudRates[0]); ++i)
        m_baud->Add(Keep(new CParamLabel(ch, MenuText(kBaudText + i), kBaudRates[i])), -1);
    m_baud->Add(m_uartClock, -1);
    m_bitType = Keep(new CParamStr(ch, MenuText(104), HWinfo.UartDataBits, 5, ShortText(81), ShortText(82), ShortText(83), ShortText(84), ShortText(85)));
    // The texts are out of number order because the position is the stored value: UartWords takes
    // 1 as odd and 2 as even, and adds no parity bit for 0.
    m_parity = Keep(new CParamStr(ch, MenuText(105), HWinfo.UartParity, 3, ShortText(88), ShortText(86), ShortText(87)));
    m_stopBit = Keep(new CParamStr(ch, MenuText(106), HWinfo.UartStopBits, 2, ShortText(89), ShortText(90)));
    m_uartMode = Keep(AutoManual(ch, HWinfo.UartSendMode, 91));
    m_uartTime = Keep(SendTime(ch, HWinfo.UartInterval));
}

void CDigital::InitI2C() {
    const CH_Num ch = CH();
    m_i2cClock = Keep(ClockItem(ch, HWinfo.I2cClock, HWinfoCheck::kI2cClock));
    m_addrFormat = Keep(new CParamStr(ch, MenuText(109), HWinfo.I2cAddrFormat, 2, ShortText(94), ShortText(95)));
    // These are the record's limits; I2cWords sets narrower or wider ones for the address format
    // whenever it builds the words.
    m_addr = Keep(new CParamNum(ch, MenuText(66), HWinfo.I2cAddress, UINT_NUMBER, HWinfoCheck::kI2cAddress.lo,
                                  HWinfoCheck::kI2cAddress.hi, 10, 1));
    m_i2cMode = Keep(AutoManual(ch, HWinfo.I2cSendMode, 91));
    m_i2cTime = Keep(SendTime(ch, HWinfo.I2cInterval));
}

void CDigital::InitSPI() {
    const CH_Num ch = CH();
    m_spiClock = Keep(ClockItem(ch, HWinfo.SpiClock, HWinfoCheck::kSpiClock));
    m_spiMode = Keep(AutoManual(ch, HWinfo.SpiSendMode, 91));
    m_spiTime = Keep(SendTime(ch, HWinfo.SpiInterval));
}

void CDigital::InitDArb() {
    const CH_Num ch = CH();
    m_darbClock = Keep(ClockItem(ch, HWinfo.DArbClock, HWinfoCheck::kDArbClock));
    m_darbMode = Keep(AutoManual(ch, HWinfo.DArbSendMode, 93));
    m_load = Keep(new CParamLabel(ch, MenuText(130), 0));
    m_darbTime = Keep(SendTime(ch, HWinfo.DArbInterval));
}

// Soft-key lists ---------------------------------------------------------------

void CDigital::AppendSendKey(QVector<CParam*>& list, int sendMode, CParam* sendTime) {
    if (sendMode == kManual)
        list << m_send;
    else if (sendTime)
        list << sendTime;
}

// Rebuilt on every call, since the send mode decides what stands at position 5. Stop bit and
// parity follow at 6 and 7.
QVector<CParam*>& CDigital::Uart_Param() {
    QVector<CParam*>& l = m_lists[UART];
    l.clear();
    l << m_baud << m_bitType << m_data << m_uartMode;
    AppendSendKey(l, HWinfo.UartSendMode, m_uartTime);
    l << m_stopBit << m_parity;
    return l;
}

QVector<CParam*>& CDigital::I2C_Param() {
    QVector<CParam*>& l = m_lists[I2C];
    l.clear();
    l << m_i2cClock << m_addr << m_data << m_i2cMode;
    AppendSendKey(l, HWinfo.I2cSendMode, m_i2cTime);
    l << m_addrFormat;
    return l;
}

QVector<CParam*>& CDigital::SPI_Param() {
    QVector<CParam*>& l = m_lists[SPI];
    l.clear();
    l << m_spiClock << m_blank << m_data << m_spiMode;
    AppendSendKey(l, HWinfo.SpiSendMode, m_spiTime);
    return l;
}

QVector<CParam*>& CDigital::DArb_Param() {
    QVector<CParam*>& l = m_lists[DArb];
    l.clear();
    l << m_darbClock << m_load << m_data << m_darbMode;
    // With no send time to offer, the list has four entries in automatic mode and five in Manual.
    AppendSendKey(l, HWinfo.DArbSendMode, nullptr);
    return l;
}

QVector<CParam*>& CDigital::TypeList(DigitMode mode) {
    switch (mode) {
    case UART: return Uart_Param();
    case I2C: return I2C_Param();
    case SPI: return SPI_Param();
    default: return DArb_Param();
    }
}

// Replaces the panel's children; the items themselves stay owned by m_items. For example, with
// position 6 selected in the UART list, a change to automatic DArb leaves five children (0 to 4),
// so the selection returns to 0.
void CDigital::HOPARA(QVector<CParam*>& list) {
    Children().clear();
    Add(m_type, 0);
    for (int i = 0; i < list.size(); ++i) Add(list[i], i + 1);
    // A shorter list must not leave the selection past its end.
    if (Sel() >= Size()) Sel(0);
}

CDigital::DigitMode CDigital::Mode() const {
    const int t = HWinfo.DigitalType;
    return t >= UART && t <= DArb ? DigitMode(t) : DArb;
}

int CDigital::SendMode(DigitMode mode) const { return HWinfo.*Row(mode).sendMode; }

// Visibility --------------------------------------------------------------------

void CDigital::Show() { show(); }
void CDigital::Hide() { hide(); }
bool CDigital::isHide() const { return isHidden(); }

RUN_INFO CDigital::Execute() {
    if (isHide())
        Hide();
    else
        Show();
    return RUN_OK;
}

int CDigital::SetLineEdit(CMyLineEdit*) { return 0; }

// Settings and data to the FPGA -------------------------------------------------

int CDigital::SetParamAll() {
    const DigitMode mode = Mode();
    // The list comes first because the key just handled may have changed the type or the send
    // mode.
    HOPARA(TypeList(mode));
    const TypeRow& row = Row(mode);
    switch (mode) {
    case UART: row.rate(m_baud->IntValue()); break;
    case I2C: row.rate(HWinfo.I2cClock); break;
    case SPI: row.rate(HWinfo.SpiClock); break;
    default: row.rate(HWinfo.DArbClock); break;
    }
    if (mode == UART) {
        // The raw choices are passed on, not the number of bits: 8 data bits go out as 4.
        CSetParam::SetUartBitType((unsigned char)HWinfo.UartDataBits);
        CSetParam::SetUartParityType((unsigned char)HWinfo.UartParity);
        CSetParam::SetUartStopBitType((unsigned char)HWinfo.UartStopBits);
    }
    row.time(HWinfo.*row.sendTime);
    row.trigMode(HWinfo.*row.sendMode != 0);
    return 0;
}

void CDigital::SetParamDatas() {
    const DigitMode mode = Mode();
    HOPARA(TypeList(mode));
    // Not initialised: only the first n words, which BuildWords fills, are handed to the writer.
    unsigned short words[kWords];
    const int n = BuildWords(words);
    Row(mode).write(words, n);
}

void CDigital::SendSingel(DigitMode mode, bool send) {
    const TypeRow& row = Row(mode);
    // The pulse is one sequence: no other access may land between its halves.
    FpgaTransaction sequence;
    // The output enable is written even when no pulse is asked for.
    CSetParam::SetDArbOE(row.patternOut);
    if (!send) return;
    CSetParam::SetFPGA_reg(CH1, row.sendReg, (unsigned char)1);
    Clock::SleepUs(kSendPulseUs);
    CSetParam::SetFPGA_reg(CH1, row.sendReg, (unsigned char)0);
}

void CDigital::UartDataBitsCheck() {
    if (Mode() != UART) return;
    // For choice 1 the mask is (1 << 5) - 1 = 31, so byte 65 becomes 1. All the bytes are masked,
    // not just the first dataLength, while the text keeps what was typed.
    const unsigned char mask = (unsigned char)((1u << (kUartBitsBase + HWinfo.UartDataBits)) - 1);
    unsigned char* bytes = DataBytes();
    for (int i = 0; i < kDataBytes; ++i) bytes[i] &= mask;
}

int CDigital::Cnt1IsOdd(unsigned char byte) {
    int ones = 0;
    // Each round clears the lowest one bit: 1011 becomes 1010, 1000 and then 0, which is three
    // rounds, so the result is 1.
    for (; byte; byte &= (unsigned char)(byte - 1)) ++ones;
    return ones & 1;
}

// Keys ----------------------------------------------------------------------------

void CDigital::LoadTypeData() {
    // The return value is not needed: a missing or damaged file gives an empty text, and the old
    // format stays.
    m_type->LoadDigitData(m_text, dataFormat);
    // Clears the bytes of the previous, perhaps longer, text before the new ones are converted.
    std::fill(std::begin(m_words), std::end(m_words), 0);
    CKeyBoard::StrToBin(m_text, DataBytes(), kDataBytes, &dataLength, dataFormat);
}

RUN_INFO CDigital::DataKey() {
    const DigitMode mode = Mode();
    // UART limits the value to its data bits, 15 for 4 bits and 255 for 8. I2C and SPI halve the
    // count to 512.
    int maxCount = kDataBytes, maxValue = 255;
    if (mode == UART)
        maxValue = (1 << (kUartBitsBase + HWinfo.UartDataBits)) - 1;
    else if (mode == I2C || mode == SPI)
        maxCount = kDataBytes / 2;
    if (KeyBoardRunner) KeyBoardRunner(m_text, dataFormat, maxCount, maxValue);
    std::fill(std::begin(m_words), std::end(m_words), 0);
    CKeyBoard::StrToBin(m_text, DataBytes(), kDataBytes, &dataLength, dataFormat);
    // The text is saved before the mask is applied to the bytes, and the mask must come before
    // SetParamDatas, which sends those bytes.
    m_type->SaveDigitData(m_text, dataFormat);
    UartDataBitsCheck();
    SetParamDatas();
    // In automatic mode the UART gets one send pulse as soon as new data is in.
    if (mode == UART && HWinfo.UartSendMode == 0) SendSingel(UART, true);
    // The typed data has replaced any loaded pattern in the shared buffer, so the panel goes back
    // to showing text.
    DArbWave->loaded = 0;
    return RUN_OK;
}

RUN_INFO CDigital::Onkey(KBD_KEY key, int) {
    if (key == KEY_NONE) {
        update();
        return RUN_OK;
    }
    RUN_INFO result;
    switch (key) {
    case KEY_F1:
        result = CDirectory::Onkey(key, 1);
        // Must follow the key handling, which may change the type: the file read is that of the
        // type now chosen.
        LoadTypeData();
        break;
    case KEY_F3:
        if (Mode() == DArb) {
            SysParam.StorageKind = STORAGE_DDF;
            SysParam.SetStorage();
            result = RUN_OK;
        } else {
            result = CDirectory::Onkey(key, 1);
        }
        break;
    case KEY_F4:
        result = DataKey();
        break;
    case KEY_F6:
        // In Manual this key sends one pulse and returns early, as no setting has changed. The
        // size test guards the index.
        if (Size() > kSendModePos && (*this)[kSendModePos]->IntValue() == kManual) {
            SendSingel(Mode(), true);
            return RUN_OK;
        }
        result = CDirectory::Onkey(key, 1);
        break;
    default:
        result = CDirectory::Onkey(key, 1);
        break;
    }
    SetParamAll();
    update();
    return result;
}

void CDigital::OpenPanel() {
    SetParamAll();
    SetParamDatas();
    Show();
}
void CDigital::ClosePanel() { Hide(); }

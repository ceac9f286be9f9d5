#pragma once
#include "Param/menu/CGroupParam.h"
#include "functions/digital/DArbWaveData.h"

#include <QDialog>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class CDArbStr;
class CParamLabel;
class CNullButton;
class CDirectory;
class QBuffer;
class QFile;

// The digital-output panel (channel 3): the soft keys of the 16-line output
// that sends UART, I2C or SPI data or plays a parallel pattern, drawn in a
// frameless child of the main window over the lower left of the screen. Its
// items point into the system section of HWinfo; its data text lives in the
// per-type data files of CDArbStr.
class CDigital : public CGroupParam, public QDialog {
public:
    // Fixed to int: any value past DArb acts as DArb.
    enum DigitMode : int { UART = 0, I2C = 1, SPI = 2, DArb = 3 };
    static constexpr int kDataBytes = 1024;
    static constexpr int kWords = 1024;

    CDigital(CH_Num ch, const _MenuTEXT* text, int* sel);
    ~CDigital() override;

    void Show();
    void Hide();
    bool isHide() const;
    // Lays the panel out for its role (top menu or not) and shows or hides it.
    void InitShow() override;
    void OpenPanel() override;
    void ClosePanel() override;

    // The current type's soft keys, then its settings to the FPGA.
    int SetParamAll();
    // The current type's soft keys, then its data words to the FPGA.
    void SetParamDatas();
    // Pattern output enable for the mode and, with send, one send pulse.
    void SendSingel(DigitMode mode, bool send);

    RUN_INFO Execute() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    int SetLineEdit(CMyLineEdit* fields) override;

    // ".ddf" loaders: 0 on success, RUN_LOAD_REFUSED with a diagnostic line
    // on any failure, which leaves the record, the data and the FPGA as they
    // were.
    static RUN_INFO LoadDArbFile(QString path);
    static RUN_INFO LoadDArbData(QFile& file, QString name);
    static RUN_INFO LoadDArbData(QBuffer& buffer, QString name);
    template <class Device>
    static RUN_INFO LoadDArbDataT(Device& device, QString name);

    // The one pattern record, made by the panel.
    static _DArbWaveData* DArbWave;

    // 1 when the byte holds an odd number of one bits.
    static int Cnt1IsOdd(unsigned char byte);
    // Masks the data bytes to the UART data bits (UART type only).
    void UartDataBitsCheck();

    // Pattern preview: one trace per set bit of mask, over count words.
    static void DrawDarb(QWidget& widget, unsigned short* words, int count, unsigned short mask);
    static void DrawDWave(QPainter& painter, unsigned short* words, int count, unsigned short mask, int height,
                          int x0, int base);
    // What DrawDWave draws: 632 columns, each a vertical edge or a point
    // (from == to).
    static QVector<PreviewStroke> DWaveStrokes(const unsigned short* words, int count, unsigned short mask,
                                               int height, int x0, int base);
    // The full layout's title strip: each shown item's soft-key position and
    // cell, in the panel's coordinates.
    struct StripCell {
        int pos;
        QRect cell;
    };
    QVector<StripCell> StripCells();
    // The lines the full layout shows the data text in, for a label font's
    // metrics and the content width.
    static QString FitDataText(QString text, const QFontMetrics& metrics, int width);

    // Runs the data keyboard: edits text and format within the limits (count
    // of values or characters, largest value). Tests may swap it.
    using KeyBoardFn = void (*)(QString& text, int& format, int maxCount, int maxValue);
    static KeyBoardFn KeyBoardRunner;

    // Used by the remote control: the Type item, the format (0-2), the data
    // bytes and their count.
    CDArbStr* TypeItem() const { return m_type; }
    int dataFormat = 0;
    unsigned char* DataBytes() { return reinterpret_cast<unsigned char*>(m_words); }
    int dataLength = 0;
    QString DataText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct TypeItems;
    DigitMode Mode() const;
    void InitUart();
    void InitI2C();
    void InitSPI();
    void InitDArb();
    QVector<CParam*>& Uart_Param();
    QVector<CParam*>& I2C_Param();
    QVector<CParam*>& SPI_Param();
    QVector<CParam*>& DArb_Param();
    QVector<CParam*>& TypeList(DigitMode mode);
    void HOPARA(QVector<CParam*>& list);
    // Position 5: Send in Manual, else the Send Time editor (none for DArb).
    void AppendSendKey(QVector<CParam*>& list, int sendMode, CParam* sendTime);
    void LoadTypeData();
    RUN_INFO DataKey();
    int BuildWords(unsigned short* words);
    void DisplayParam();
    void DisplayActiveParam();
    void DisplayNorParam();
    int SendMode(DigitMode mode) const;

    QRect m_title;
    QRect m_content;
    QLabel* m_label;
    CDArbStr* m_type;
    CParamLabel* m_data;
    CParamLabel* m_send;
    QString m_text;
    unsigned short m_words[kDataBytes / 2] = {};
    CNullButton* m_blank;
    // UART: Clock, Baud Rate, Bit Type, Parity, Stop Bit, Send Mode, Send Time.
    CParam* m_uartClock = nullptr;
    CDirectory* m_baud = nullptr;
    CParam* m_bitType = nullptr;
    CParam* m_parity = nullptr;
    CParam* m_stopBit = nullptr;
    CParam* m_uartMode = nullptr;
    CParam* m_uartTime = nullptr;
    // I2C: Clock, Addr Format, Addr, Send Mode, Send Time.
    CParam* m_i2cClock = nullptr;
    CParam* m_addrFormat = nullptr;
    CParam* m_addr = nullptr;
    CParam* m_i2cMode = nullptr;
    CParam* m_i2cTime = nullptr;
    // SPI: Clock, Send Mode, Send Time.
    CParam* m_spiClock = nullptr;
    CParam* m_spiMode = nullptr;
    CParam* m_spiTime = nullptr;
    // DArb: Clock, Send Mode, Load, Send Time.
    CParam* m_darbClock = nullptr;
    CParam* m_darbMode = nullptr;
    CParam* m_load = nullptr;
    CParam* m_darbTime = nullptr;
    QVector<CParam*> m_lists[4];
    unsigned char m_actSate = 0;
    std::unique_ptr<_DArbWaveData> m_record;
    std::vector<std::unique_ptr<CParam>> m_items;  // every item above, owned here
    template <class Item>
    Item* Keep(Item* item) {
        m_items.emplace_back(item);
        return item;
    }
};

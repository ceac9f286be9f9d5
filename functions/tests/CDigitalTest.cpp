// The digital-output panel on the simulated board: what reaches the FPGA at
// start, the data words of each type, the rates, the send pulse, the keys and
// the pattern preview.
#include "functions/digital/CDigital.h"

#include "Param/menu/CGroupParam.h"
#include "Param/items/CParamStr.h"
#include "Param/menu/MenuRegistry.h"
#include "functions/digital/CDArbStr.h"
#include "functions/tests/PanelFixture.h"
#include "platform/seams/FpgaReg.h"

#include <QImage>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using Writes_t = std::vector<std::pair<unsigned, uint64_t>>;

struct KeyBoardCall {
    int maxCount = -1, maxValue = -1;
    QString typed;  // what the operator leaves in the keyboard
    int format = 0;
    int runs = 0;
};
// One shared record, because the fake keyboard is a free function and has no fixture to write to.
// SetUp resets it, so runs and limits do not carry over between tests.
KeyBoardCall& Call() {
    static KeyBoardCall c;
    return c;
}
// Notes the limits the panel asked for, then answers at once with the prepared text and format, as
// if the operator had typed them and closed the keyboard.
void FakeKeyBoard(QString& text, int& format, int maxCount, int maxValue) {
    KeyBoardCall& c = Call();
    c.maxCount = maxCount;
    c.maxValue = maxValue;
    ++c.runs;
    text = c.typed;
    format = c.format;
}
int PickI2C(QWidget*, int, int, QVector<CMyStr*>&) { return CDigital::I2C; }
int PickFirst(QWidget*, int, int, QVector<CMyStr*>&) { return 0; }

// The panel is not built in SetUp: building it already writes to the board, and one test checks
// exactly those writes. Both hooks are saved, so a test may swap the list opener without putting
// it back.
class Digital : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The panel saves typed data under this directory; the test of typed data reads the file
        // back from there.
        QDir().mkpath(board_.root.file("/home/root"));
        Call() = KeyBoardCall();
        savedRunner_ = CDigital::KeyBoardRunner;
        CDigital::KeyBoardRunner = &FakeKeyBoard;
        savedOpener_ = CParamStr::PopListOpener;
    }
    void TearDown() override {
        CDigital::KeyBoardRunner = savedRunner_;
        CParamStr::PopListOpener = savedOpener_;
        // The global menu pointers are cleared while the panel still exists, so none of them is
        // left pointing at a destroyed one.
        MenuRegistry::SetActiveMenu(nullptr);
        SysParam.SetTopMenu(nullptr);
        // The storage test points this at a group on its own stack, which is gone by now.
        SysParam.pStorage = nullptr;
        panel_.reset();
        // This static pointer outlives the panel; clearing it keeps the next test from starting
        // with the old pattern.
        CDigital::DArbWave = nullptr;
        PanelTest::TearDown();
    }
    CDigital& Make() {
        panel_ = std::make_unique<CDigital>(CH_DIGITAL, Text(4, "Digital"), nullptr);
        return *panel_;
    }
    // The panel holds these bytes, as remote data would leave them.
    void Data(std::vector<int> bytes) {
        std::memset(panel_->DataBytes(), 0, CDigital::kDataBytes);
        for (size_t i = 0; i < bytes.size(); ++i) panel_->DataBytes()[i] = uint8_t(bytes[i]);
        panel_->dataLength = int(bytes.size());
    }
    // The data words of the last block on register 114 and their count.
    std::vector<uint16_t> Words(unsigned dataReg = FpgaReg::DigitalData) {
        long count = -1;
        for (const SimFpga::Access& a : sim().Log())
            if (a.kind == 2 && a.reg == dataReg) count = a.count;
        std::vector<uint16_t> block = sim().Block(0, dataReg, 0);
        if (count >= 0 && size_t(count) < block.size()) block.resize(size_t(count));
        return count < 0 ? std::vector<uint16_t>{} : block;
    }
    Writes_t Regs(std::initializer_list<unsigned> regs) {
        Writes_t out;
        for (const auto& w : Writes())
            for (unsigned r : regs)
                if (w.first == r) out.push_back(w);
        return out;
    }

    std::unique_ptr<CDigital> panel_;
    CDigital::KeyBoardFn savedRunner_ = nullptr;
    CParamStr::PopListOpenerFn savedOpener_ = nullptr;
};

TEST_F(Digital, AFreshStartSendsTheFactoryUartAndNoData) {
    // Cleared before Make, so that the log holds just what building the panel writes.
    sim().ClearLog();
    CDigital& d = Make();
    std::vector<std::string> order;
    for (const SimFpga::Access& a : sim().Log()) {
        if (a.op != SimFpga::WriteOp) continue;
        uint64_t v = 0;
        // The logged bytes come least significant first: 0x10 then 0x27 make 0x2710, the 10000
        // expected on register 203.
        for (size_t i = 0; i < a.bytes.size(); ++i) v |= uint64_t(a.bytes[i]) << (8 * i);
        order.push_back(a.kind == 2 ? "block " + std::to_string(a.reg) + "/" + std::to_string(a.addrReg) + " x" +
                                           std::to_string(a.count)
                                     : std::to_string(a.reg) + "=" + std::to_string(v));
    }
    // The order matters as much as the values: the settings come first, then the data block
    // between 152 = 1 and 152 = 0. The frame is written even though the block has no words.
    const std::vector<std::string> want = {"164=646771", "185=0", "186=0", "187=0", "203=10000",
                                           "202=0",      "152=1", "block 114/155 x0", "152=0"};
    EXPECT_EQ(order, want);
    ASSERT_EQ(d.Size(), 8);
    const char* names[] = {"Type", "Baud Rate", "Bit Type", "Data", "Send Mode", "Send Time", "Stop Bit", "Parity"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(d[i]->GetName(), names[i]) << i;
        EXPECT_EQ(d[i]->RowID(), i) << i;
    }
    EXPECT_EQ(d[1]->IntValue(), 38400);
    EXPECT_TRUE(d.isHide());
}

TEST_F(Digital, UartWordsCarryParityOfTheMaskedByte) {
    CDigital& d = Make();
    struct Case {
        int bits, parity, byte, word;
    };
    // The parity bit sits on bit 8 for seven data bits as well as for eight. 0x41 has two ones, so
    // parity 1 (odd) sets the bit and gives 0x141, while 0x43 with three ones needs none. 0xC1 is
    // first cut to seven bits, 0x41; counting the ones before the cut would give three and set the
    // bit for parity 2.
    const Case cases[] = {
        {3, 1, 0x41, 0x141}, {3, 2, 0x41, 0x041}, {3, 0, 0x41, 0x41}, {3, 2, 0xC1, 0x041},
        {3, 1, 0x43, 0x043}, {4, 2, 0xFF, 0x0FF}, {4, 0, 0xFF, 0xFF},
    };
    HWinfo.DigitalType = CDigital::UART;
    for (const Case& c : cases) {
        HWinfo.UartDataBits = c.bits;
        HWinfo.UartParity = c.parity;
        Data({c.byte, 0});
        sim().ClearLog();
        d.SetParamDatas();
        const std::vector<uint16_t> w = Words();
        ASSERT_EQ(w.size(), 2u) << c.byte;
        EXPECT_EQ(w[0], c.word) << "bits " << c.bits + 4 << " parity " << c.parity << " byte " << c.byte;
    }
}

TEST_F(Digital, TheFactoryFourBitsMaskTypedData) {
    CDigital& d = Make();
    // Format 0 is decimal. Four data bits keep the low nibble: 255 becomes 0x0F and 18, which is
    // 0x12, becomes 0x02.
    Call().typed = "255 18 7";
    Call().format = 0;
    d.Onkey(KEY_F4, 1);
    const std::vector<uint16_t> w = Words();
    EXPECT_EQ(w, (std::vector<uint16_t>{0x0F, 0x02, 0x07}));
}

TEST_F(Digital, I2cAddressesAreNarrowedToTheirFormatAndLeadTheWords) {
    CDigital& d = Make();
    HWinfo.DigitalType = CDigital::I2C;
    struct Case {
        int format, address;
        std::vector<uint16_t> head;
        int stored;
    };
    // Format 0 clamps the address to 8..112 and sends it shifted left by one: 200 becomes 112 and
    // goes out as 0xE0. Format 1 needs two words, 0xF0 with the top two address bits shifted left
    // by one, then the low eight bits: 0x123 gives 0xF2, 0x23.
    const Case cases[] = {
        {0, 0, {0x10}, 8}, {0, 200, {0xE0}, 112}, {0, 0x50, {0xA0}, 0x50}, {1, 0x3FF, {0xF6, 0xFF}, 0x3FF},
        {1, 0x123, {0xF2, 0x23}, 0x123},
    };
    for (const Case& c : cases) {
        HWinfo.I2cAddrFormat = c.format;
        HWinfo.I2cAddress = c.address;
        Data({0xAB, 0xCD});
        sim().ClearLog();
        d.SetParamDatas();
        std::vector<uint16_t> want = c.head;
        want.push_back(0xAB);
        want.push_back(0xCD);
        EXPECT_EQ(Words(), want) << c.address;
        EXPECT_EQ(HWinfo.I2cAddress, c.stored) << "byte 1956 is rewritten";
    }
}

TEST_F(Digital, I2cWordsStopAtTheWordBuffer) {
    CDigital& d = Make();
    HWinfo.DigitalType = CDigital::I2C;
    // As many data bytes as the word buffer has words. The address takes one word in format 0 and
    // two in format 1, so 1023 or 1022 data bytes still fit.
    std::vector<int> full(1024, 0x33);
    for (int format : {0, 1}) {
        HWinfo.I2cAddrFormat = format;
        Data(full);
        sim().ClearLog();
        d.SetParamDatas();
        EXPECT_EQ(Words().size(), 1024u) << "format " << format << ": the last data bytes are not sent";
    }
}

TEST_F(Digital, SpiAndPatternWords) {
    CDigital& d = Make();
    HWinfo.DigitalType = CDigital::SPI;
    Data({1, 2, 3});
    sim().ClearLog();
    d.SetParamDatas();
    EXPECT_EQ(Words(), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_FALSE(Regs({FpgaReg::SpiEnable}).empty());
    HWinfo.DigitalType = CDigital::DArb;
    sim().ClearLog();
    d.SetParamDatas();
    // Pattern bytes are packed two to a word, the first in the low half: 1 and 2 make 0x0201. The
    // odd third byte goes out with a zero high half. SPI above uses a whole word for each byte.
    EXPECT_EQ(Words(FpgaReg::DArbData), (std::vector<uint16_t>{0x0201, 0x0003}));
}

TEST_F(Digital, RatesOfEachType) {
    CDigital& d = Make();
    struct Case {
        int type;
        unsigned reg;
        uint64_t value;
    };
    HWinfo.I2cClock = 100000;
    HWinfo.SpiClock = 1000000;
    HWinfo.DArbClock = 100000;
    // The pattern and the UART share one rate register, whose value grows by about 16.843 per unit
    // of rate: 100000 gives 1684300, 1000 gives 16843 below, and the 38400 baud of a fresh start
    // gives 646771.
    const Case cases[] = {{CDigital::I2C, FpgaReg::I2cBaud, 131},
                          {CDigital::SPI, FpgaReg::SpiBaud, 257},
                          {CDigital::DArb, FpgaReg::UartBaud, 1684300}};
    for (const Case& c : cases) {
        HWinfo.DigitalType = c.type;
        sim().ClearLog();
        d.SetParamAll();
        EXPECT_EQ(Regs({c.reg}), (Writes_t{{c.reg, c.value}})) << c.type;
    }
    HWinfo.DigitalType = CDigital::UART;
    HWinfo.UartBaud = 11;
    HWinfo.UartClock = 1000;
    sim().ClearLog();
    d.SetParamAll();
    EXPECT_EQ(Regs({FpgaReg::UartBaud}), (Writes_t{{FpgaReg::UartBaud, 16843}})) << "entry 11 is the Clock";
}

TEST_F(Digital, SendPulsesTheTypesRegisterForTenMicroseconds) {
    CDigital& d = Make();
    struct Case {
        CDigital::DigitMode mode;
        int oe;
        unsigned reg;
    };
    // UART and the pattern pulse the same register, 170, and differ in what is written to 188
    // beforehand. The value 7 goes the same way as the pattern type.
    const Case cases[] = {{CDigital::UART, 0, 170}, {CDigital::I2C, 0, 171}, {CDigital::SPI, 0, 172},
                          {CDigital::DArb, 1, 170}, {CDigital::DigitMode(7), 1, 170}};
    for (const Case& c : cases) {
        sim().ClearLog();
        d.SendSingel(c.mode, true);
        EXPECT_EQ(Writes(), (Writes_t{{188, uint64_t(c.oe)}, {c.reg, 1}, {c.reg, 0}})) << c.mode;
        const std::vector<SimFpga::Access> log = sim().Log();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[2].timeUs - log[1].timeUs, 10);
        sim().ClearLog();
        // With false the call writes 188 alone, without a pulse.
        d.SendSingel(c.mode, false);
        EXPECT_EQ(Writes(), (Writes_t{{188, uint64_t(c.oe)}}));
    }
}

TEST_F(Digital, SoftKeyFiveSendsInManualAndEditsSendTimeInAuto) {
    CDigital& d = Make();
    MenuRegistry::SetActiveMenu(&d);
    // The mode is changed in the record directly, so SetParamAll has to run before the key is
    // pressed for the panel to take it up. Its own writes are then cleared from the log.
    HWinfo.UartSendMode = 1;
    d.SetParamAll();
    sim().ClearLog();
    EXPECT_EQ(d.Onkey(KEY_F6, 1), RUN_OK);
    EXPECT_EQ(Writes(), (Writes_t{{188, 0}, {170, 1}, {170, 0}})) << "one send and no settings";
    HWinfo.UartSendMode = 0;
    d.SetParamAll();
    sim().ClearLog();
    d.Onkey(KEY_F6, 1);
    EXPECT_TRUE(Regs({170}).empty());
    EXPECT_STREQ(d[d.Sel()]->GetName(), "Send Time");
}

TEST_F(Digital, KeysAreMatchedByCodeOnTheSecondPage) {
    CDigital& d = Make();
    MenuRegistry::SetActiveMenu(&d);
    HWinfo.UartSendMode = 1;
    d.SetParamAll();
    d.Onkey(KEY_PAGE, 1);
    // The second page starts at item 6, Stop Bit. F4 and F6 must still act as the data and send
    // keys, so they may not be looked up by position on the visible page.
    ASSERT_EQ(d.PageStart(), 6);
    Call().typed = "1 2";
    d.Onkey(KEY_F4, 1);
    EXPECT_EQ(Call().runs, 1) << "soft key 3 opens the data keyboard";
    sim().ClearLog();
    d.Onkey(KEY_F6, 1);
    EXPECT_EQ(Regs({170}), (Writes_t{{170, 1}, {170, 0}})) << "soft key 5 sends";
}

TEST_F(Digital, TheKeyboardLimitsFollowTheType) {
    CDigital& d = Make();
    MenuRegistry::SetActiveMenu(&d);
    struct Case {
        int type, bits, count, value;
    };
    // For type 0 the largest value is 2^(bits + 4) - 1, from 15 for setting 0 to 255 for setting
    // 4. The other types take full bytes, and types 1 and 2 allow half as many entries.
    const Case cases[] = {{0, 0, 1024, 15}, {0, 1, 1024, 31}, {0, 2, 1024, 63}, {0, 3, 1024, 127},
                          {0, 4, 1024, 255}, {1, 0, 512, 255}, {2, 0, 512, 255}, {3, 0, 1024, 255}};
    for (const Case& c : cases) {
        HWinfo.DigitalType = c.type;
        HWinfo.UartDataBits = c.bits;
        d.Onkey(KEY_F4, 1);
        EXPECT_EQ(Call().maxCount, c.count) << c.type;
        EXPECT_EQ(Call().maxValue, c.value) << c.type << " " << c.bits;
    }
}

TEST_F(Digital, TypedDataIsSavedSentAndReplacesALoadedPattern) {
    CDigital& d = Make();
    MenuRegistry::SetActiveMenu(&d);
    CDigital::DArbWave->loaded = 1;
    // Eight data bits, since the factory four would cut the typed 34 and 255 down to 2 and 15.
    HWinfo.UartDataBits = 4;
    Call().typed = "0C 22 FF";
    Call().format = 1;
    sim().ClearLog();
    EXPECT_EQ(d.Onkey(KEY_F4, 1), RUN_OK);
    EXPECT_EQ(Words(), (std::vector<uint16_t>{12, 34, 255}));
    EXPECT_EQ(Regs({170}), (Writes_t{{170, 1}, {170, 0}})) << "UART in Auto sends at once";
    EXPECT_EQ(CDigital::DArbWave->loaded, 0);
    // After the two skipped bytes come the format as four bytes, low byte first, and then the text
    // as typed. The literal is split because "\x00" followed directly by "0C" would be read as one
    // longer escape, and the length 12 is given because the zero bytes would otherwise end the
    // string.
    EXPECT_EQ(board_.root.read("/home/root/DArbDATUart.dat").mid(2), QByteArray("\x01\x00\x00\x00" "0C 22 FF", 12));
}

TEST_F(Digital, TypeReloadsTheTextOfTheChosenType) {
    CDigital& d = Make();
    MenuRegistry::SetActiveMenu(&d);
    HWinfo.DigitalType = CDigital::I2C;
    QString text = "AB";
    // The text is stored under the type that is current at this moment, so I2C has to be set
    // before the call and UART only after it.
    d.TypeItem()->SaveDigitData(text, 2);
    HWinfo.DigitalType = CDigital::UART;
    CParamStr::PopListOpener = &PickI2C;
    d.Onkey(KEY_F1, 1);
    EXPECT_EQ(HWinfo.DigitalType, CDigital::I2C);
    EXPECT_EQ(d.DataText(), "AB");
    EXPECT_EQ(d.dataFormat, 2);
    EXPECT_EQ(d.dataLength, 2);
    // Format 2 takes the characters themselves as data: "AB" is two bytes, the second being 'B'.
    EXPECT_EQ(d.DataBytes()[1], 'B');
    EXPECT_STREQ(d[1]->GetName(), "Clock") << "the I2C keys";
}

TEST_F(Digital, LoadOfThePatternTypeOpensTheStorageForPatternFiles) {
    CDigital& d = Make();
    CGroupParam storage(CH_SYSTEM, Text(5, "Storage"), nullptr);
    SysParam.pStorage = &storage;
    MenuRegistry::SetActiveMenu(&d);
    HWinfo.DigitalType = CDigital::DArb;
    d.SetParamAll();
    // Preset to another kind, so that the change to STORAGE_DDF must come from the key press.
    SysParam.StorageKind = STORAGE_BSV;
    EXPECT_EQ(d.Onkey(KEY_F3, 1), RUN_OK);
    EXPECT_EQ(SysParam.StorageKind, STORAGE_DDF);
    EXPECT_EQ(CSysParam::GetTopMenu(), &storage);
    HWinfo.DigitalType = CDigital::UART;
    d.SetParamAll();
    MenuRegistry::SetActiveMenu(&d);
    CParamStr::PopListOpener = &PickFirst;
    SysParam.StorageKind = STORAGE_BSV;
    d.Onkey(KEY_F3, 1);
    EXPECT_EQ(SysParam.StorageKind, STORAGE_BSV) << "Bit Type for the other types";
    SysParam.SetTopMenu(nullptr);  // before the storage stand-in goes
}

TEST_F(Digital, PatternTracesFollowTheMaskedBit) {
    std::vector<unsigned short> words(512, 0);
    // Bit 0 is low in the first half of the pattern and high in the second, so the trace has a
    // single step.
    for (int i = 256; i < 512; ++i) words[size_t(i)] = 0x0001;
    const QVector<PreviewStroke> s = CDigital::DWaveStrokes(words.data(), 512, 0x0001, 10, 28, 100);
    // The 512 words are stretched over 632 columns with one stroke for each column. Low lies on
    // the base line y = 100 and high 10 pixels above it, at 90, because y grows downwards.
    ASSERT_EQ(s.size(), 632);
    EXPECT_EQ(s[0].from, QPoint(28, 100));
    EXPECT_EQ(s[631].from, QPoint(28 + 631, 90));
    int edges = 0;
    // Only a level change gives a stroke with two different ends; a flat column is a single point.
    for (const PreviewStroke& k : s) edges += k.from != k.to;
    EXPECT_EQ(edges, 1);
    for (const PreviewStroke& k : CDigital::DWaveStrokes(words.data(), 512, 0x0002, 10, 28, 100))
        EXPECT_EQ(k.from, QPoint(k.from.x(), 100)) << "another line stays low";
    EXPECT_TRUE(CDigital::DWaveStrokes(words.data(), 0, 1, 10, 28, 100).isEmpty());
}

TEST_F(Digital, ALoadedPatternWithMaskZeroDrawsNoTrace) {
    CDigital& d = Make();
    ui_->show();
    SysParam.SetTopMenu(&d);
    HWinfo.ChOnBits |= 1 << CH_DIGITAL;
    d.InitShow();
    d.Show();
    // Sixteen words low, then sixteen high, in all sixteen bits at once, so a mask with any bit
    // set would have a trace to draw.
    for (int i = 0; i < 512; ++i) CDigital::DArbWave->buffer[i] = (i / 16) % 2 ? 0xFFFF : 0;
    CDigital::DArbWave->loaded = 1;
    auto redPixels = [&](unsigned short mask) {
        CDigital::DArbWave->mask = mask;
        // Grabbing renders the widget as it is now, so the mask set just before takes effect in
        // this picture.
        const QImage shot = d.grab().toImage();
        int red = 0;
        // Counts pure red pixels from row 44 and column 28 on, leaving out what is drawn above and
        // to the left of that area.
        for (int y = 44; y < shot.height(); ++y)
            for (int x = 28; x < shot.width(); ++x) red += shot.pixel(x, y) == QColor(Qt::red).rgb();
        return red;
    };
    EXPECT_EQ(redPixels(0), 0);
    // Proves that the count does find a trace when one is drawn; without it the zero above would
    // show nothing.
    EXPECT_GT(redPixels(1), 100);
}

}  // namespace

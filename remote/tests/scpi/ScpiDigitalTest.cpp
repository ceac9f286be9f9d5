// Digital-output settings, the screen picture and the wave uploads.
#include "core/record/HWinfo.h"
#include "core/record/HWinfoStore.h"
#include "remote/tests/scpi/ScpiWorkerFixture.h"

#include <QImage>

namespace {

// Checks the digital-output settings and the screen picture through the same worker the channel
// commands use. Settings are sent as a set and a query in one message, so the reply shows what was
// really stored, and a few record fields are then read directly. The picture test hands the fake
// window an image, takes the block reply apart and decodes it again.
class ScpiDigitalTest : public ScpiWorkerFixture {
protected:
    void SetUp() override {
        PreSetHWI();
        ScpiWorkerFixture::SetUp();
    }
};

// A refused set does not stop the message: the query after ';' still runs and must give the
// earlier value. A baud rate that is not offered is no error but is replaced, so 57600 reads back
// as 38400 and 1000 as 10.
TEST_F(ScpiDigitalTest, SettingsAsTheTableSays) {
    const struct {
        std::string message;
        std::string reply;
        std::vector<int16_t> errors;
    } cases[] = {
        {"DIG:UART:BAUD 115200;BAUD?\n", "115200\r\n", {}},
        {"DIG:UART:BAUD 57600;BAUD?\n", "38400\r\n", {}},
        {"DIG:UART:BAUD 56700;BAUD?\n", "56700\r\n", {}},
        {"DIG:UART:BAUD 1000;BAUD?\n", "10\r\n", {}},
        {"DIG:UART:BAUD 9600 HZ\n", "", {-109}},
        {"DIG:UART:DAT 9\n", "", {-224}},
        {"DIG:UART:DAT 8;DAT?\n", "8\r\n", {}},
        {"DIG:UART:STOP 2;STOP?\n", "2\r\n", {}},
        {"DIG:UART:STOP 3\n", "", {-224}},
        {"DIG:UART:PAR EVEN;PAR?\n", "EVEN\r\n", {}},
        {"DIG:IIC:CLOC 100kHZ;CLOC?\n", "100000\r\n", {}},
        {"DIG:IIC:CLOC 1 V\n", "", {-109}},
        {"DIG:IIC:ADDR 80;ADDR?\n", "80\r\n", {}},
        // Outside what the record's check takes: refused, the stored value stays.
        {"DIG:IIC:ADDR 99999;ADDR?\n", "80\r\n", {-222}},
        {"DIG:IIC:ADDR -1;ADDR?\n", "80\r\n", {-222}},
        {"DIG:IIC:ADDR 1023;ADDR?\n", "1023\r\n", {}},
        {"DIG:SPI:CLOC 5;CLOC?\n", "1000000\r\n", {-222}},
        {"DIG:SPI:CLOC 40MHZ;CLOC?\n", "40000000\r\n", {}},
        {"DIG:IIC:CLOC 0;CLOC?\n", "100000\r\n", {-222}},
        {"DIG:IIC:CLOC 3e9;CLOC?\n", "100000\r\n", {-222}},
        {"DIG:AS OFF;AS?\n", "0\r\n", {}},
        {"DIG:AS:INT 2mS;INT?\n", "2.000000e-03 \r\n", {}},
        // The UART's send interval is 1 ms to 10 s.
        {"DIG:AS:INT -1;INT?\n", "2.000000e-03 \r\n", {-222}},
        {"DIG:AS:INT 100;INT?\n", "2.000000e-03 \r\n", {-222}},
        {"DIG:AS:INT 0.9mS;INT?\n", "2.000000e-03 \r\n", {-222}},
        {"DIG:AS:INT 10;INT?\n", "1.000000e+01 \r\n", {}},
        {"DIG:AS:INT 1mS;INT?\n", "1.000000e-03 \r\n", {}},
        {"DIG:AS:INT 2mS;INT?\n", "2.000000e-03 \r\n", {}},
        {"DIG?\n", "0\r\n", {}},
    };
    // Errors are cleared per row but the record is not. The refused address rows expect the 80
    // stored just before them, and the refused intervals expect the earlier 2 mS.
    for (const auto& c : cases) {
        ScpiClearErrors();
        EXPECT_EQ(Send(c.message), c.reply) << c.message;
        EXPECT_EQ(ScpiErrors(), c.errors) << c.message;
    }
    // The fields hold codes, not the numbers sent: 8 data bits are kept as 4, and sending switched
    // OFF is kept as 1 although the query answers 0.
    EXPECT_EQ(HWinfo.UartBaud, 11);
    EXPECT_EQ(HWinfo.UartDataBits, 4);
    EXPECT_EQ(HWinfo.UartSendMode, 1);
    EXPECT_EQ(HWinfo.UartInterval, 0.002);
}

TEST_F(ScpiDigitalTest, TheScreenComesAsAPngBlock) {
    host.screen = QImage(800, 480, QImage::Format_RGB32);
    // Red shows a swap of the red and blue channels; a grey would look the same either way.
    host.screen.fill(Qt::red);
    const std::string reply = Send("DISP:DATA?\n");
    // Guards the indexing and the length parsing below, which need a reply of some size.
    ASSERT_GT(reply.size(), 20u);
    ASSERT_EQ(reply[0], '#');
    // The block head is '#', one digit giving the number of length digits, then the length. For
    // 1234 bytes it would be "#41234": digits is 4, the data starts at 6, and the reply is 2 + 4 +
    // 1234 + 2 = 1242 bytes with its line end.
    const size_t digits = size_t(reply[1] - '0');
    const size_t len = std::stoul(reply.substr(2, digits));
    ASSERT_EQ(reply.size(), 2 + digits + len + 2);
    const std::string png = reply.substr(2 + digits, len);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    QImage back;
    ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "png"));
    // Drawn colours are stored with red and blue swapped.
    EXPECT_EQ(back.pixelColor(10, 10), QColor(Qt::blue));
}

}  // namespace

// The PC-link engine against a recording main window: frames in, answer
// bytes out.
#include "FakeCommHost.h"
#include "core/record/CRC.h"
#include "core/state/CSysParam.h"
#include "core/record/StorePaths.h"
#include "platform/seams/Clock.h"
#include "remote/pclink/CComm.h"
#include "testsupport/SimBoard.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

// Lays out one link frame: five 16-bit little-endian words (magic, command, channel, address,
// length) and the data from byte 10, in a zero-filled buffer of the transport's frame size.
// Address 0x8009 becomes the bytes 09 80. Data that runs past the end makes the array grow, so the
// final cut brings it back to the frame size. The length word stays 0 unless a test passes it,
// whatever the data holds.
QByteArray Frame(int cmd, int ch, int addr, const QByteArray& data = {}, int len = 0, int size = kLanFrame) {
    QByteArray f(size, '\0');
    auto put16 = [&f](int at, int v) {
        f[at] = char(v & 0xFF);
        f[at + 1] = char(v >> 8 & 0xFF);
    };
    put16(0, kCommMagic);
    put16(2, cmd);
    put16(4, ch);
    put16(6, addr);
    put16(8, len);
    f.replace(10, data.size(), data);
    return f.left(size);
}

// The raw eight bytes of the value, in the host's own byte order, as a parameter write carries
// them.
QByteArray Double(double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }

// An answer keeps the first eight bytes of its request and puts a signed 16-bit state at byte 8,
// where a request has its length word. The copy avoids an unaligned read through a cast pointer.
int16_t State(const QByteArray& answer) {
    int16_t s = 0;
    std::memcpy(&s, answer.constData() + 8, 2);
    return s;
}

// Holds one engine between two recorders: the fake host notes what the engine asks of the main
// window, and sends collects each piece it hands to the transport. The host is declared before the
// engine because the engine keeps a pointer to it and has to be destroyed first.
class CCommTest : public ::testing::Test {
protected:
    void SetUp() override { Make(COMM_LAN, kLanFrame); }
    // Replaces the engine, so a test can switch from the LAN setup to USB midway. The bound sender
    // records the full piece even when sendLimit makes it report fewer bytes as sent. Pieces
    // recorded from the former engine are dropped, so counts start at zero again.
    void Make(CommType type, int frame) {
        comm = std::make_unique<CComm>(&host, type, frame);
        comm->Bind([this](const unsigned char* p, int n) {
            sends.emplace_back(reinterpret_cast<const char*>(p), n);
            return sendLimit < 0 ? n : std::min(n, sendLimit);
        });
        sends.clear();
    }
    // Taking the chunk by value lets tests pass temporaries and use the same frame again
    // afterwards.
    int Feed(QByteArray chunk) { return comm->CommOpt(chunk); }

    Clock::ScopedVirtual clock_;
    SimBoard board_;
    FakeCommHost host;
    std::unique_ptr<CComm> comm;
    std::vector<QByteArray> sends;
    // Negative means that a piece is reported as sent whole; otherwise it is the highest count the
    // sender admits to.
    int sendLimit = -1;
};

TEST_F(CCommTest, ReadOfTheFrequencyAnswersTheDoubleInOneFrame) {
    EXPECT_EQ(Feed(Frame(CMD_READ, 0, 0x8009)), 1);
    ASSERT_EQ(sends.size(), 1u);
    const QByteArray& a = sends[0];
    ASSERT_EQ(a.size(), 64);
    // The request's head comes back unchanged: magic, command 5, channel 0, address 0x8009 with
    // its low byte first.
    EXPECT_EQ(a.left(8), QByteArray::fromHex("aa55050000000980"));
    EXPECT_EQ(State(a), 0);
    double v = 0;
    std::memcpy(&v, a.constData() + 10, 8);
    EXPECT_EQ(v, 1000);
    // 10 head bytes and 8 of the double leave 46 bytes of the 64, which have to be zero and not
    // remains of an earlier answer.
    EXPECT_EQ(a.mid(18), QByteArray(46, '\0'));
    EXPECT_TRUE(host.Called("read 0 32777"));
    const std::vector<std::string> c = host.Calls();
    EXPECT_EQ(c.front(), "lock 2 15000");
    EXPECT_EQ(c.back(), "release 2 15000") << "the panel is released after the chunk";

    // The same request over USB differs in the frame size alone: the answer is filled up to 512
    // bytes.
    Make(COMM_USB, kUsbFrame);
    EXPECT_EQ(Feed(Frame(CMD_READ, 0, 0x8009, {}, 0, kUsbFrame)), 1);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].size(), 512);
    EXPECT_EQ(sends[0].left(8), QByteArray::fromHex("aa55050000000980"));
}

TEST_F(CCommTest, AFrameWithoutTheMagicComesBackAsItCame) {
    QByteArray f = Frame(CMD_READ, 0, 0x8009);
    // Spoils the low byte of the magic and leaves a frame that would otherwise be a valid read, so
    // the echo can come from the magic check alone.
    f[0] = 0x12;
    Feed(f);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0], f);
    Feed(QByteArray::fromHex("0102030405"));  // short: zero-filled, nothing read past it
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1], QByteArray::fromHex("0102030405") + QByteArray(59, '\0'));
}

TEST_F(CCommTest, APanelHeldByTheOtherLinkAnswersBusyAndDoesNothing) {
    host.canLock = false;
    // Busy is an answered outcome, so the call still returns 1; the refusal shows in the state
    // word.
    EXPECT_EQ(Feed(Frame(CMD_WRITE, 0, 0x8009, Double(5))), 1);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(State(sends[0]), COMM_BUSY);
    for (const std::string& c : host.Calls()) EXPECT_NE(c.rfind("write", 0), 0u) << c;
    // The panel can be locked again here, which leaves the keyboard lock as the sole cause of the
    // second busy answer.
    host.canLock = true;
    host.keyBoardLocked = true;
    // The explicit length is needed because the key code, 0x47 or 71 as a 32-bit little-endian
    // number, contains zero bytes that would end a C string.
    Feed(Frame(CMD_KEY, 0, 0, QByteArray("\x47\0\0\0", 4)));
    EXPECT_EQ(State(sends.back()), COMM_BUSY);
    EXPECT_FALSE(host.Called("key 71"));
}

TEST_F(CCommTest, KeysAndKeyLocks) {
    Feed(Frame(CMD_KEY, 0, 0, QByteArray("\x47\0\0\0", 4)));
    EXPECT_EQ(State(sends.back()), 0);
    EXPECT_TRUE(host.Called("key 71")) << "the key goes to the main window, queued";
    host.Clear();
    // Text behind the four bytes of the key code turns the command from a key press into a lock
    // request, so the key itself must not reach the main window.
    Feed(Frame(CMD_KEY, 0, 0, QByteArray("\x47\0\0\0LOCK", 8)));
    EXPECT_EQ(State(sends.back()), 0);
    EXPECT_TRUE(host.Called("SetKeyLocalTimer 4294967295"));
    EXPECT_TRUE(host.Called("SetRealKeyLock 71 on"));
    EXPECT_FALSE(host.Called("key 71"));
    host.Clear();
    Feed(Frame(CMD_KEY, 0, 0, QByteArray("\x47\0\0\0unlock", 10)));
    EXPECT_TRUE(host.Called("SetKeyLocalTimer 0"));
    EXPECT_TRUE(host.Called("SetRealKeyLock 71 off"));
    Feed(Frame(CMD_KEY, 0, 0, QByteArray("\x47\0\0\0lock?", 9)));
    EXPECT_EQ(State(sends.back()), 1);
    // A text that fills its 50 bytes without a terminator is still compared.
    Feed(Frame(CMD_KEY, 0, 0, QByteArray("\x47\0\0\0", 4) + QByteArray(50, 'x')));
    EXPECT_EQ(State(sends.back()), 0);
}

TEST_F(CCommTest, SerialNumberIsStoredAndTheCalibrationFileRewritten) {
    // The number lives in static storage and is written to the calibration file as well, so the
    // test checks both places after a good write.
    SysParam.Init();
    Feed(Frame(CMD_WRITE, 0, 0x800, "AB-1"));
    EXPECT_EQ(State(sends.back()), 0);
    EXPECT_STREQ(CSysParam::GetSN(), "AB-1");
    EXPECT_TRUE(board_.root.read(StorePaths::CalFile).startsWith("[SN:AB-1]"));
    // A space, a semicolon and an empty text are each refused, and the number stored before must
    // survive each refusal.
    for (const QByteArray& bad : {QByteArray("a b"), QByteArray("x;reboot"), QByteArray()}) {
        Feed(Frame(CMD_WRITE, 0, 0x800, bad));
        EXPECT_EQ(State(sends.back()), COMM_FAIL) << bad.constData();
        EXPECT_STREQ(CSysParam::GetSN(), "AB-1");
    }
    Feed(Frame(CMD_WRITE, 0, 0x800, QByteArray(40, 'Z')));
    EXPECT_EQ(State(sends.back()), 0);
    EXPECT_EQ(std::string(CSysParam::GetSN()), std::string(31, 'Z')) << "cut to 31 characters";
    // A calibration folder that cannot be written: refused, the number stays.
    ASSERT_TRUE(QDir(board_.root.file("/AppData")).removeRecursively());
    // A plain file now stands where the folder was, so no path below it can be created. This comes
    // last because the board's storage is unusable for later writes. The expected state differs
    // from that of a bad text: the number was acceptable but could not be saved.
    board_.root.write("/AppData", "not a folder");
    Feed(Frame(CMD_WRITE, 0, 0x800, "CD-2"));
    EXPECT_EQ(State(sends.back()), COMM_PARAM_REFUSED);
    EXPECT_EQ(std::string(CSysParam::GetSN()), std::string(31, 'Z'));
}

TEST_F(CCommTest, SpecialReads) {
    Feed(Frame(CMD_READ, 0, 0x903));
    // Nine characters of version text and the zero that ends them.
    EXPECT_EQ(sends.back().mid(10, 10), QByteArray("1.01.0712") + '\0');
    host.sysInfo = QStringList{"MODEL X", "", "", "", "tail"};
    CSysParam::SetSN("SN9");
    Feed(Frame(CMD_READ, 0, 0x902));
    // The text joins the first and last system entries with a percent sign and appends #SN and the
    // serial number. That makes 7 + 1 + 4 + 3 + 3 = 18 characters, so the 23 bytes compared end in
    // five zeros.
    EXPECT_EQ(sends.back().mid(10, 23), QByteArray("MODEL X%tail#SNSN9") + QByteArray(5, '\0'));
    // 60 characters in the first entry already exceed the 64 - 10 = 54 data bytes, so neither the
    // separator nor the serial number fits, and no terminator either.
    host.sysInfo = QStringList{QString(60, 'M'), "", "", "", "t"};
    Feed(Frame(CMD_READ, 0, 0x902));
    EXPECT_EQ(sends.back().mid(10), QByteArray(54, 'M')) << "cut to the 54 data bytes";
    Feed(Frame(CMD_READ, 0, 0x803));
    // Byte 13 is the fourth data byte, as the data starts at byte 10.
    EXPECT_EQ(sends.back().at(13), 1);
    // The serial number is static and outlives the fixture; without this the next test would start
    // with it.
    CSysParam::SetSN("");
}

// Refused heads answer on their own head; the engine carries nothing out.
TEST_F(CCommTest, RefusedFramesAnswerTheirOwnHead) {
    // Each row pairs a frame with the state it must get. The row with length 55 asks for one byte
    // more than the 54 a LAN frame can hold; the channel rows use numbers outside those the
    // command takes.
    struct Case {
        const char* name;
        QByteArray frame;
        int state;
    } cases[] = {
        {"command 3", Frame(3, 0, 0), COMM_FAIL},
        {"command 8", Frame(8, 0, 0), COMM_FAIL},
        {"command 11", Frame(11, 0, 0), COMM_FAIL},
        {"command 14", Frame(14, 0, 0), COMM_FAIL},
        {"command 0", Frame(0, 0, 0), COMM_FAIL},
        {"FPGA write on channel 2", Frame(CMD_FPGA_WRITE, 2, 10, "ab", 2), COMM_CH_REFUSED},
        {"FPGA write longer than its data", Frame(CMD_FPGA_WRITE, 0, 10, "ab", 55), COMM_FAIL},
        {"parameter write on channel 2", Frame(CMD_WRITE, 2, 0x8009, Double(1)), COMM_CH_REFUSED},
        {"parameter read on channel 5", Frame(CMD_READ, 5, 0x8009), COMM_CH_REFUSED},
        {"calibration on channel 2", Frame(CMD_CALIBRATION, 2, 0, QByteArray(1, '\0')), COMM_CH_REFUSED},
        {"unknown direct setting", Frame(CMD_WRITE, 0, 7777, Double(1)), COMM_FAIL},
    };
    for (const Case& c : cases) {
        // Both recorders are emptied for each row, so a call or answer left by the row before
        // cannot decide this one.
        sends.clear();
        host.Clear();
        Feed(c.frame);
        ASSERT_EQ(sends.size(), 1u) << c.name;
        EXPECT_EQ(sends[0].left(8), c.frame.left(8)) << c.name;
        EXPECT_EQ(State(sends[0]), c.state) << c.name;
        // These two calls are what the channel 2 rows for parameter write and calibration would
        // cause if the channel were checked too late.
        EXPECT_FALSE(host.Called("write 2 32777 1.000000")) << c.name;
        EXPECT_FALSE(host.Called("SYNC_Opt 0 2")) << c.name;
    }
}

TEST_F(CCommTest, ParameterWriteRefusedAnswers98) {
    // Here the head is acceptable and the main window itself says no. The write is therefore
    // attempted and recorded, and the call returns 0, unlike the busy case, which returns 1. A
    // refused write and a refused read carry different states.
    host.writeOk = 0;
    EXPECT_EQ(Feed(Frame(CMD_WRITE, 1, 0x8009, Double(3))), 0);
    EXPECT_TRUE(host.Called("write 1 32777 3.000000"));
    EXPECT_EQ(State(sends.back()), COMM_PARAM_REFUSED);
    host.readOk = 0;
    EXPECT_EQ(Feed(Frame(CMD_READ, 1, 0x8103)), 0);
    EXPECT_EQ(State(sends.back()), COMM_FAIL);
}

TEST_F(CCommTest, TwoFramesInOneChunkRunTheFirstAndAnswerItsHeadAgain) {
    const QByteArray first = Frame(CMD_READ, 0, 0x8009);
    // The engine runs one command per chunk and does not look for a second frame. The surplus
    // bytes cost an extra failure answer on the first head and the key is lost, so a stream
    // transport has to cut its input into frames before feeding it.
    Feed(first + Frame(CMD_KEY, 0, 0, QByteArray("\x47\0\0\0", 4)));
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(State(sends[0]), 0);
    EXPECT_EQ(sends[1].left(8), first.left(8));
    EXPECT_EQ(State(sends[1]), COMM_FAIL);
    EXPECT_FALSE(host.Called("key 71"));
}

TEST_F(CCommTest, CalibrationModeKeepsThePanelLockedAfterEveryChunk) {
    SysParam.Init();
    Feed(Frame(CMD_CALIBRATION, 1, 0, QByteArray(1, '\0')));
    EXPECT_EQ(State(sends.back()), 0);
    EXPECT_TRUE(host.Called("SYNC_Opt 0 1"));
    EXPECT_TRUE(CComm::IsCalMode);
    // The chunk that enters the mode ends with a screen update and no release of the panel.
    EXPECT_EQ(host.Calls().back(), "updeteUI");
    host.Clear();
    // The other engine shares the mode.
    FakeCommHost usbHost;
    CComm usb(&usbHost, COMM_USB, kUsbFrame);
    // The flag is a static member, so this one assignment holds for both engines.
    CComm::IsCalMode = true;
    usb.Bind([](const unsigned char*, int n) { return n; });
    QByteArray f = Frame(CMD_POINTER, 0, 0, {}, 0, kUsbFrame);
    usb.CommOpt(f);
    EXPECT_EQ(usbHost.Calls().back(), "release 1 cal 15000");
    Feed(Frame(CMD_POINTER, 0, 0));
    EXPECT_EQ(host.Calls().back(), "release 2 cal 15000");
    // Left set, the flag would carry over into later tests and turn their plain releases into
    // calibration ones.
    CComm::IsCalMode = false;
}

TEST_F(CCommTest, PointerPositionIsEchoed) {
    const QByteArray pos = QByteArray::fromHex("2003e0010a001400");  // 800, 480, 10, 20
    Feed(Frame(CMD_POINTER, 0, 0, pos));
    EXPECT_EQ(State(sends.back()), 0);
    EXPECT_EQ(sends.back().mid(10, 8), pos);
    EXPECT_EQ(sends.back().mid(18), QByteArray(46, '\0'));
}

// The word CRC over bytes, as its definition reads: 16-bit little-endian
// words (an odd tail byte a word of its own), each through CRC::Crc32.
uint32_t DefinitionEcc(const unsigned char* bytes, uint32_t len, uint32_t seed) {
    std::vector<unsigned short> words;
    // The bytes 01 02 03 give the words 0x0201 and 0x0003: the missing high byte of an odd tail
    // counts as zero, and the length test keeps the read inside the data.
    for (uint32_t i = 0; i < len; i += 2)
        words.push_back(static_cast<unsigned short>(bytes[i] | (i + 1 < len ? bytes[i + 1] << 8 : 0)));
    return CRC::Crc32(words.data(), unsigned(words.size()), seed);
}

// The engine's earlier form: the even bytes gathered, then zlib's CRC-32.
uint32_t GatheredEcc(const unsigned char* data, uint32_t len, uint32_t seed) {
    // Only the low byte of each word enters the sum. Five bytes make three words and take bytes 0,
    // 2 and 4; the last index stays below the length for odd and even lengths. A length of zero
    // skips the loop and returns the seed.
    unsigned char low[4096];
    uLong ecc = seed;
    const uint32_t words = len / 2 + len % 2;
    for (uint32_t w = 0; w < words;) {
        const uint32_t n = std::min<uint32_t>(sizeof low, words - w);
        for (uint32_t k = 0; k < n; ++k) low[k] = data[2 * size_t(w + k)];
        // zlib continues from the value passed in, so rounds of 4096 low bytes give the same sum
        // as one call over all of them.
        ecc = crc32(ecc, low, n);
        w += n;
    }
    return uint32_t(ecc);
}

TEST(CCommEccTest, IsTheWordCrcOfTheBytesWhateverTheirLengthStartAndSeed) {
    // A fixed seed makes this generator yield the same sequence on each run, so a failing length
    // or offset can be reproduced.
    std::mt19937 random(20261217);
    // Longer than the largest case, 65537 bytes from offset 7, so no combination reads past the
    // end.
    std::vector<unsigned char> noise(70000);
    for (unsigned char& b : noise) b = static_cast<unsigned char>(random());
    const std::vector<unsigned char> bytes = noise, ones(bytes.size(), 0xFF), zeros(bytes.size(), 0);
    struct Case {
        const std::vector<unsigned char>* data;
        uint32_t len;
    };
    // The fixed lengths sit on and beside 16, 32, 512, 8192 and 65536, where block-wise code
    // changes path. 8192 bytes fill the 4096-byte buffer of GatheredEcc exactly, and 8193 force a
    // second round.
    std::vector<Case> cases;
    for (const auto* data : {&bytes, &ones, &zeros})
        for (uint32_t len : {0u, 1u, 2u, 3u, 14u, 15u, 16u, 17u, 31u, 32u, 33u, 116u, 500u, 511u, 512u, 513u, 8191u,
                             8192u, 8193u, 65536u, 65537u})
            cases.push_back({data, len});
    for (int k = 0; k < 200; ++k) cases.push_back({&bytes, uint32_t(random() % 3000)});
    for (const Case& c : cases)
        for (uint32_t start : {0u, 1u, 2u, 3u, 7u})
            for (uint32_t seed : {0u, 1u, 0x12345678u, 0xFFFFFFFFu, uint32_t(random())}) {
                // The offsets include odd ones, so the words start at unaligned addresses too.
                const unsigned char* p = c.data->data() + start;
                const uint32_t ecc = CComm::CalcEcc(p, c.len, seed);
                EXPECT_EQ(ecc, GatheredEcc(p, c.len, seed)) << c.len << " bytes from " << start << ", seed " << seed;
                // Longer inputs are compared with GatheredEcc alone; the short ones tie that
                // function to the definition as well.
                if (c.len <= 600) {
                    EXPECT_EQ(ecc, DefinitionEcc(p, c.len, seed)) << c.len << " bytes, seed " << seed;
                }
            }
    // Chained over pieces as the blocks arrive, an odd piece last.
    const uint32_t whole = CComm::CalcEcc(bytes.data(), 5001, 7);
    // 512 + 4489 = 5001 bytes, with the first result as the seed of the second call. Each piece
    // but the last must have an even length: an odd one would end in a word of its own and shift
    // the pairing of all bytes behind it.
    EXPECT_EQ(CComm::CalcEcc(bytes.data() + 512, 4489, CComm::CalcEcc(bytes.data(), 512, 7)), whole);
}

TEST_F(CCommTest, RunLengthCoding) {
    // Values are three bytes wide, and each run becomes one 32-bit word with the count in its top
    // byte. The first six bytes are the value 1, 2, 3 twice, hence 0x02030201; 9, 9, 9 once gives
    // 0x01090909.
    const unsigned char raw[] = {1, 2, 3, 1, 2, 3, 9, 9, 9, 7};
    unsigned char out[16] = {};
    EXPECT_EQ(CComm::Compress(raw, 6, out, sizeof out), 4);
    uint32_t w;
    std::memcpy(&w, out, 4);
    EXPECT_EQ(w, 0x02030201u);
    EXPECT_EQ(CComm::Compress(raw, 10, out, sizeof out), 8) << "the odd tail byte is not a value";
    std::memcpy(&w, out + 4, 4);
    EXPECT_EQ(w, 0x01090909u);
    // The count has one byte, so a run of 300 equal values is split into 255 and 45.
    std::vector<unsigned char> same(3 * 300, 0x11);
    EXPECT_EQ(CComm::Compress(same.data(), int(same.size()), out, sizeof out), 8);
    std::memcpy(&w, out, 4);
    EXPECT_EQ(w >> 24, 255u);
    std::memcpy(&w, out + 4, 4);
    EXPECT_EQ(w >> 24, 45u);
    EXPECT_EQ(CComm::Compress(raw, 10, out, 4), -1) << "a coding that passes its room is refused";
}

TEST_F(CCommTest, PngScreenshotSendsItsHeadThenThePicture) {
    host.screen = QImage(40, 20, QImage::Format_RGB32);
    host.screen.fill(QColor(10, 20, 30));
    QByteArray f = Frame(CMD_SCREENSHOT, 0, 0);
    // The file name starts at byte 14, behind four other data bytes, and its ending selects the
    // coding of the picture.
    f.replace(14, 8, "shot.png");
    EXPECT_EQ(Feed(f), 1);
    ASSERT_EQ(sends.size(), 2u);
    uint32_t size = 0, ecc = 0;
    // This head is laid out differently from a plain answer: the picture's size is at byte 4 and
    // its check word, computed with seed 0, at byte 8.
    std::memcpy(&size, sends[0].constData() + 4, 4);
    std::memcpy(&ecc, sends[0].constData() + 8, 4);
    ASSERT_EQ(uint32_t(sends[1].size()), size);
    EXPECT_EQ(ecc, CComm::CalcEcc(reinterpret_cast<const unsigned char*>(sends[1].constData()), size, 0));
    QImage got;
    ASSERT_TRUE(got.loadFromData(sends[1], "PNG"));
    EXPECT_EQ(got.pixelColor(3, 3), QColor(30, 20, 10)) << "red and blue swapped";
    // Neither png nor bmp: run-length words of the raw picture.
    f.replace(14, 8, "shot.raw");
    sends.clear();
    Feed(f);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1].size() % 4, 0);
    // An answer that does not go out whole fails the command.
    sendLimit = 10;
    EXPECT_EQ(Feed(f), 0);
}

TEST_F(CCommTest, UsbSendsPiecesThenWholeFramesThenTheRest) {
    Make(COMM_USB, kUsbFrame);
    std::vector<unsigned char> data(40000, 7);
    EXPECT_EQ(comm->write(data.data(), int(data.size())), 40000);
    std::vector<int> sizes;
    for (const QByteArray& s : sends) sizes.push_back(s.size());
    // Two pieces of 16384 leave 7232 bytes. Of these, 14 whole frames of 512 go out together as
    // 7168, and the last 64 follow on their own.
    EXPECT_EQ(sizes, (std::vector<int>{16384, 16384, 7168, 64}));
    sends.clear();
    sendLimit = 1000;
    EXPECT_EQ(comm->write(data.data(), int(data.size())), 1000) << "a short piece ends the send";
    EXPECT_EQ(sends.size(), 1u);
    // A single frame must hold at least one byte and at most 512; both sizes outside that range
    // are rejected.
    EXPECT_EQ(comm->SendOneFrameDate("x", 0), -1);
    EXPECT_EQ(comm->SendOneFrameDate(reinterpret_cast<const char*>(data.data()), 513), -1);
}

// Command 6: the whole file in one transfer.
QByteArray FileHead(int cmd, const QByteArray& data, const char* name, int ch = 0, int kind = 0, int size = -1) {
    // Zero-filling the struct first ends the name with a zero, as the copy below leaves its last
    // byte alone. The check word covers the real data even when a test declares another size.
    COMM_WriteReadFile h{};
    h.magic = kCommMagic;
    h.cmd = uint16_t(cmd);
    h.size = size < 0 ? uint32_t(data.size()) : uint32_t(size);
    h.ecc = CComm::CalcEcc(reinterpret_cast<const unsigned char*>(data.constData()), uint32_t(data.size()), 0);
    h.ch = uint8_t(ch);
    h.kind = uint8_t(kind);
    std::strncpy(h.name, name, sizeof h.name - 1);
    return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
}

TEST_F(CCommTest, WholeFileCalibrationTextAndItsFailures) {
    SysParam.Init();
    const QByteArray cal = "[SN:CAL7]\r\n";
    Feed(FileHead(CMD_FILE_TO_INSTRUMENT, cal, "x.cal"));
    EXPECT_EQ(State(sends.back()), 0);
    EXPECT_EQ(comm->RxStateNow(), CComm::RX_WHOLE_FILE);
    // File bytes never act as a frame, even when they look like one.
    Feed(cal.left(4));
    EXPECT_EQ(comm->RxStateNow(), CComm::RX_WHOLE_FILE);
    Feed(cal.mid(4));
    EXPECT_EQ(comm->RxStateNow(), CComm::RX_COMMAND);
    EXPECT_EQ(State(sends.back()), 0);
    EXPECT_STREQ(CSysParam::GetSN(), "CAL7");

    QByteArray wrong = FileHead(CMD_FILE_TO_INSTRUMENT, cal, "x.cal");
    // Flips the lowest bit of the check word in the head. The answer examined is the one that
    // follows the data, since the sum can be compared only when all of it is there.
    wrong[8] = char(wrong[8] ^ 1);
    Feed(wrong);
    Feed(cal);
    EXPECT_EQ(State(sends.back()), COMM_ECC);
    const QByteArray frame = Frame(CMD_READ, 0, 0x8009);
    // The file's content is itself a valid read frame and its head names a channel that is
    // refused. The bytes must still be consumed as data; otherwise the read would reach the host.
    Feed(FileHead(CMD_FILE_TO_INSTRUMENT, frame, "w.csv", 2));
    Feed(frame);
    EXPECT_EQ(State(sends.back()), COMM_CH_REFUSED);
    EXPECT_FALSE(host.Called("read 0 32777")) << "the frame inside the file was data";
    // One byte above the limit is refused on the head alone, so the engine stays in the command
    // state and does not start to collect the file.
    Feed(FileHead(CMD_FILE_TO_INSTRUMENT, {}, "big.bsv", 0, 0, int(kMaxWholeFile) + 1));
    EXPECT_EQ(State(sends.back()), COMM_TOO_LARGE);
    EXPECT_EQ(comm->RxStateNow(), CComm::RX_COMMAND);
    Feed(QByteArray(int(kMaxWholeFile) + 1, 'x'));  // what it declared: dropped
    // Size and check word are right here, so the failure comes from a name whose ending the engine
    // does not handle.
    Feed(FileHead(CMD_FILE_TO_INSTRUMENT, "abc", "notes.txt"));
    Feed("abc");
    EXPECT_EQ(State(sends.back()), COMM_FAIL);
    CSysParam::SetSN("");
}

}  // namespace

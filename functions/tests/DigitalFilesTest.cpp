// The digital output's data files and ".ddf" pattern files: what is written,
// what is refused, and what a load leaves in the record and the FPGA.
#include "functions/digital/CDArbStr.h"
#include "functions/digital/CDigital.h"
#include "functions/digital/DdfFile.h"
#include "Param/tests/ItemFixture.h"
#include "core/record/HWinfo.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/DdfImage.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/SimBoard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Checks the digital output's files byte by byte in the simulated root, and their effect on the
// record and the FPGA log. DataFiles binds a CDArbStr to HWinfo.DigitalType, so a test picks the
// data file by setting that field. DdfLoad adds a pattern record over its own buffer, registers it
// in CDigital::DArbWave and feeds images to the loader. Refused loads are compared with the known
// state from SetUp, which is why the FPGA log is cleared last there.
class DataFiles : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        QDir().mkpath(board_.root.file("/home/root"));
        type_ = std::make_unique<CDArbStr>(CH_DIGITAL, Text(103, "Type"), HWinfo.DigitalType, 4, Short(77, "Uart"),
                                           Short(78, "I2C"), Short(79, "SPI"), Short(80, "DArb"));
    }
    QByteArray File(const char* name) const { return board_.root.read(QString("/home/root/") + name); }
    bool LoggedPart(const std::string& part) const {
        // Looks for the part in the captured log lines. Two parts asked for in one expectation may
        // stand in different lines.
        return std::any_of(Lines().begin(), Lines().end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    SimBoard board_;
    std::unique_ptr<CDArbStr> type_;
};

TEST_F(DataFiles, EachTypeHasItsFileAndOtherValuesShareThePatternFile) {
    // Indexed by the DigitalType value, 0 to 3.
    const char* files[] = {"DArbDATUart.dat", "DArbDATI2C.dat", "DArbDATSPI.dat", "DArbDATDArt.dat"};
    for (int t = 0; t < 4; ++t) {
        HWinfo.DigitalType = t;
        EXPECT_EQ(type_->GetFileName(), QString("/home/root/") + files[t]);
    }
    EXPECT_EQ(type_->Size(), 4);
    EXPECT_EQ(type_->GetMenuType(), MenuTypes(MT_POPLIST)) << "four choices open the pop-up list";
}

TEST_F(DataFiles, AnEmptyTextIsSixBytesWithCrcZeroAndLoadsWithItsFormat) {
    QString text;
    type_->SaveDigitData(text, 1);
    // The head is the CRC in two bytes, then the format in four, both low byte first: format 1
    // gives 01 00 00 00. The explicit length 6 is needed because the bytes contain zeros.
    EXPECT_EQ(File("DArbDATUart.dat"), QByteArray("\x00\x00\x01\x00\x00\x00", 6));
    int format = 0;
    text = "stale";
    EXPECT_EQ(type_->LoadDigitData(text, format), 1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(format, 1);
}

TEST_F(DataFiles, TheTextRoundTripsAsLatin1WithItsCrc) {
    HWinfo.DigitalType = 2;
    QString text = "123456789";
    type_->SaveDigitData(text, 0);
    const QByteArray file = File("DArbDATSPI.dat");
    // Six head bytes and nine characters.
    ASSERT_EQ(file.size(), 15);
    EXPECT_EQ(uint8_t(file[0]), 0xC3);
    EXPECT_EQ(uint8_t(file[1]), 0x31) << "CRC-16/XMODEM of 123456789 is 0x31C3";
    EXPECT_EQ(file.mid(6), QByteArray("123456789"));
    // In Latin-1 0xE9 is one byte, in UTF-8 it would be two, so the three bytes expected after the
    // head show which encoding is written.
    QString latin = QString::fromLatin1("\xE9t\xE9");
    type_->SaveDigitData(latin, 2);
    EXPECT_EQ(File("DArbDATSPI.dat").mid(6), QByteArray("\xE9t\xE9"));
    QString back;
    int format = 0;
    EXPECT_EQ(type_->LoadDigitData(back, format), 1);
    EXPECT_EQ(back, latin);
    EXPECT_EQ(format, 2);
}

TEST_F(DataFiles, ADamagedFileGivesAnEmptyTextKeepsTheFormatAndIsLeftAlone) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* check;
    };
    // The format cases carry CRC zero, which is right for an empty text, so the format is the only
    // thing wrong with them. In the first case the literal is split so that "12" isn't read as
    // part of the hex escape before it; its length is 6 + 5 = 11.
    const Case cases[] = {
        {"CRC mismatch", QByteArray("\x12\x34\x01\x00\x00\x00" "12 34", 11), "CRC-16"},
        {"format 3", QByteArray("\x00\x00\x03\x00\x00\x00", 6), "format"},
        {"format -1", QByteArray("\x00\x00\xFF\xFF\xFF\xFF", 6), "format"},
        {"no whole head", QByteArray("\x00\x00\x01", 3), "head"},
    };
    for (const Case& c : cases) {
        board_.root.write("/home/root/DArbDATUart.dat", c.bytes);
        // Drops the lines of the case before, which name the same file and would satisfy the check
        // below.
        Lines().clear();
        // Both start with values a refused load must treat differently: the text is emptied, the 2
        // stays.
        QString text = "kept?";
        int format = 2;
        EXPECT_EQ(type_->LoadDigitData(text, format), 0) << c.what;
        EXPECT_TRUE(text.isEmpty()) << c.what;
        EXPECT_EQ(format, 2) << c.what;
        EXPECT_EQ(File("DArbDATUart.dat"), c.bytes) << c.what;
        EXPECT_TRUE(LoggedPart("/home/root/DArbDATUart.dat") && LoggedPart(c.check)) << c.what;
    }
    QString text = "x";
    int format = 1;
    EXPECT_EQ(type_->LoadDigitData(text, format), 0) << "missing file";
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(format, 1);
}

TEST_F(DataFiles, AFailingSaveLeavesTheOldFileWhole) {
    QString old = "1 2 3";
    type_->SaveDigitData(old, 0);
    const QByteArray before = File("DArbDATUart.dat");
    ASSERT_EQ(before.size(), 11);
    // With the head this needs 206 bytes, against the 11 of the file already there.
    QString longer(200, QChar('7'));
    {
        // The limit is scoped to this block, so it covers the save and is gone before the file is
        // read back.
        FileSizeLimit limit;
        type_->SaveDigitData(longer, 0);
    }
    EXPECT_EQ(File("DArbDATUart.dat"), before);
}

// ".ddf" files ---------------------------------------------------------------------

class DdfLoad : public DataFiles {
protected:
    void SetUp() override {
        DataFiles::SetUp();
        board_.Open();
        // Word i holds 0x5A00 + i, up to 0x5BFF, so a cleared, shifted or overwritten word shows.
        for (int i = 0; i < 512; ++i) words_[i] = uint16_t(0x5A00 + i);
        length_ = 17;
        // 1024 is the buffer's size in bytes, 512 words of two. The record works on words_ and
        // length_ themselves: a load shows up in both.
        record_ = std::make_unique<_DArbWaveData>(words_, 1024, length_);
        record_->fileName = "before.ddf";
        record_->mask = 0x80;
        CDigital::DArbWave = record_.get();
        // Opening the board may leave accesses in the log, and ExpectUntouched wants it empty.
        SimBoard::sim().ClearLog();
    }
    void TearDown() override {
        // DArbWave is a raw pointer to record_, which is freed after this.
        CDigital::DArbWave = nullptr;
        DataFiles::TearDown();
    }
    RUN_INFO Load(const QByteArray& image, const char* name = "p.ddf") {
        QBuffer buffer;
        buffer.setData(image);
        buffer.open(QIODevice::ReadOnly);
        return CDigital::LoadDArbData(buffer, name);
    }
    void ExpectUntouched(const char* what) {
        // A failed ASSERT leaves this helper but not the calling test, so one wrong word gives one
        // message instead of up to 512.
        for (int i = 0; i < 512; ++i) ASSERT_EQ(words_[i], uint16_t(0x5A00 + i)) << what;
        EXPECT_EQ(length_, 17) << what;
        EXPECT_EQ(record_->fileName, "before.ddf") << what;
        EXPECT_EQ(record_->mask, 0x80) << what;
        EXPECT_EQ(record_->loaded, 0) << what;
        EXPECT_TRUE(SimBoard::sim().Log().empty()) << what << ": nothing reaches the FPGA";
    }

    // Declared before record_, which refers to the buffer and the length, so both outlive it on
    // destruction.
    uint16_t words_[512];
    int length_ = 0;
    std::unique_ptr<_DArbWaveData> record_;
};

// The head takes 64 bytes, so Ddf(n) is 64 + n bytes long. The refused sizes come first because
// ExpectUntouched compares with the state from SetUp, which the first good load replaces.
TEST_F(DdfLoad, SizesAtTheEdges) {
    EXPECT_EQ(Load(Ddf(0)), RUN_LOAD_REFUSED) << "64 bytes";
    EXPECT_EQ(Load(Ddf(1026)), RUN_LOAD_REFUSED) << "1090 bytes";
    EXPECT_EQ(Load(Ddf(1025)), RUN_LOAD_REFUSED) << "1089 bytes";
    ExpectUntouched("refused sizes");
    EXPECT_EQ(Load(Ddf(2)), RUN_OK) << "66 bytes";
    EXPECT_EQ(length_ / 2, 1) << "the panel shows 1P";
    EXPECT_EQ(Load(Ddf(1024)), RUN_OK) << "1088 bytes";
    EXPECT_EQ(length_, 1024);
}

TEST_F(DdfLoad, EveryHeadFieldIsChecked) {
    struct Case {
        const char* what;
        int at;
        const char* check;
    };
    // The number is the offset of the byte to damage; 64 is the first one after the head. Damaging
    // the stored CRC or a data byte it covers ends in the same CRC-32 message.
    const Case cases[] = {
        {"magic", 0, "magic"},        {"magic terminator", 3, "magic"},     {"length word", 8, "length word"},
        {"data-length word", 20, "data-length"}, {"CRC", 4, "CRC-32"}, {"an even data byte", 64, "CRC-32"},
    };
    for (const Case& c : cases) {
        QByteArray f = Ddf(40);
        // Flipping one bit changes the byte whatever its value was.
        f[c.at] = char(f[c.at] ^ 0x01);
        Lines().clear();
        EXPECT_EQ(Load(f, "bad.ddf"), RUN_LOAD_REFUSED) << c.what;
        EXPECT_TRUE(LoggedPart("bad.ddf") && LoggedPart(c.check)) << c.what;
        ExpectUntouched(c.what);
    }
}

TEST_F(DdfLoad, OddHeadBytesAreNotInTheCrc) {
    QByteArray f = Ddf(40);
    const auto* b = reinterpret_cast<const unsigned char*>(f.constData());
    const uint32_t crc = DdfFile::ImageCrc(b, size_t(f.size()));
    // b was taken before this write and is read again after it. That works because f is the only
    // owner of its bytes; a shared QByteArray would detach here and leave b on the old copy.
    f[13] = char(f[13] ^ 0xFF);
    EXPECT_EQ(DdfFile::ImageCrc(b, size_t(f.size())), crc);
    EXPECT_EQ(Load(f), RUN_OK);
}

TEST_F(DdfLoad, ALoadFillsTheRecordAndWritesThePattern) {
    const QByteArray f = Ddf(5, 0x8421);
    ASSERT_EQ(Load(f, "walk.ddf"), RUN_OK);
    EXPECT_EQ(record_->loaded, 1);
    EXPECT_EQ(record_->fileName, "walk.ddf");
    EXPECT_EQ(record_->mask, 0x8421);
    EXPECT_EQ(length_, 5);
    EXPECT_EQ(words_[0], uint16_t(0x0801));
    // Byte 4, the last of the pattern, is the low half of word 2. The high half was 0x5A from
    // SetUp and has to become zero.
    EXPECT_EQ(words_[2], uint16_t(0x001D)) << "the byte past the pattern is cleared";
    EXPECT_EQ(words_[3], 0);
    const std::vector<SimFpga::Access> log = SimBoard::sim().Log();
    // Exactly three accesses, in this order: enable register to 1, the pattern block, enable
    // register to 0.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].reg, FpgaReg::DArbEnable);
    EXPECT_EQ(log[0].bytes, std::vector<uint8_t>{1});
    EXPECT_EQ(log[1].reg, FpgaReg::DArbData);
    EXPECT_EQ(log[1].addrReg, FpgaReg::DArbAddr);
    EXPECT_EQ(log[1].count, 3) << "(5 + 1) / 2 words";
    EXPECT_EQ(log[2].reg, FpgaReg::DArbEnable);
    EXPECT_EQ(log[2].bytes, std::vector<uint8_t>{0});
    const std::vector<uint16_t> block = SimBoard::sim().Block(0, FpgaReg::DArbData, 0);
    // Stops the test before the indexing below could run past a short block.
    ASSERT_GE(block.size(), 3u);
    EXPECT_EQ(block[0], 0x0801);
    EXPECT_EQ(block[2], 0x001D);
}

TEST_F(DdfLoad, ALongDeviceIsRefusedWithoutReadingItWhole) {
    QByteArray big = Ddf(1024);
    big.append(QByteArray(100000, 'x'));
    QBuffer buffer;
    buffer.setData(big);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(CDigital::LoadDArbData(buffer, "big.ddf"), RUN_LOAD_REFUSED);
    // 1089 is one byte more than the largest file taken, 64 + 1024, which is enough to tell that
    // the device is too long. The image here has 101088 bytes.
    EXPECT_LE(buffer.pos(), 1089);
    ExpectUntouched("big");
}

TEST_F(DdfLoad, FilesLoadByPathUnderTheirOwnName) {
    board_.root.write("/media/sda1/pat/walk.ddf", Ddf(8));
    EXPECT_EQ(CDigital::LoadDArbFile("/media/sda1/pat/walk.ddf"), RUN_OK);
    EXPECT_EQ(record_->fileName, "walk.ddf");
    EXPECT_EQ(length_, 8);
    EXPECT_EQ(CDigital::LoadDArbFile("/media/sda1/none.ddf"), RUN_LOAD_REFUSED);
    // The failed load keeps the name of the last good one.
    EXPECT_EQ(record_->fileName, "walk.ddf");
}

TEST_F(DdfLoad, WithoutAPanelEveryLoadIsRefused) {
    // record_ still exists; taking it out of DArbWave is what makes the loader refuse.
    CDigital::DArbWave = nullptr;
    EXPECT_EQ(Load(Ddf(8)), RUN_LOAD_REFUSED);
    EXPECT_TRUE(SimBoard::sim().Log().empty());
}

}  // namespace

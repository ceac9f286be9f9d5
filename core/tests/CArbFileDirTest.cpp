#include "core/CArbFileDir.h"
#include "Param/menu/CFileBrowse.h"
#include "Param/items/CUnit.h"
#include "Param/menu/GlobalResample.h"
#include "Param/tests/DialogFixture.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"
#include "core/WaveMemLayout.h"
#include "platform/Clock.h"
#include "platform/FpgaReg.h"
#include "platform/Root.h"
#include "platform/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A ".bsv" image: the head lines, then the samples or the packed records.
QByteArray Bsv(const std::vector<std::string>& head, const std::vector<short>& samples) {
    QByteArray out = "[HEAD]: test\r\n";
    for (const std::string& line : head) out += QByteArray::fromStdString(line) + "\r\n";
    out.append(reinterpret_cast<const char*>(samples.data()), int(samples.size() * 2));
    return out;
}

struct Record {
    short sample;
    uint8_t repeat;
};
QByteArray Packed(const std::vector<std::string>& head, const std::vector<Record>& records) {
    QByteArray out = Bsv(head, {});
    for (const Record& r : records) {
        out.append(reinterpret_cast<const char*>(&r.sample), 2);
        out.append(char(r.repeat));
    }
    return out;
}

std::vector<short> Ramp(int n, int lo, int hi) {
    std::vector<short> v(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) v[size_t(i)] = short(lo + int64_t(hi - lo) * i / (n - 1));
    return v;
}

std::string Data(long long n) { return "[DATA]:" + std::to_string(n); }

bool Head(const QByteArray& bytes, ArbParam& p) {
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return CArbFileDir::LoadArbHead(b, p);
}

// DDR accesses of the log: the upload enable or a DDR block.
int DdrAccesses(const std::vector<SimFpga::Access>& log) {
    int n = 0;
    for (const SimFpga::Access& a : log)
        if (a.reg == FpgaReg::ArbUploadEnable || a.reg == FpgaReg::DdrData) ++n;
    return n;
}

class ArbTest : public ::testing::Test {
protected:
    void SetUp() override {
        board_.Open();
        CUnit::ArbVrmsRate[0] = CUnit::ArbVrmsRate[1] = 0.5;
    }
    void TearDown() override { CUnit::ArbVrmsRate[0] = CUnit::ArbVrmsRate[1] = 1.0; }

    // Writes the image as a board file and loads it into both tables of CH2.
    int Load(const QByteArray& bytes, short* t16k, short* t2k, ArbParam& p) {
        board_.root.write("/home/ArbWaveLib/Common/t.bsv", bytes);
        return CArbFileDir::SetArbToPFGA("/home/ArbWaveLib/Common/t.bsv", CH2, p, t16k, t2k);
    }
    std::vector<short> Ddr() const {
        const std::vector<uint16_t> m = board_.sim().Block(1, FpgaReg::DdrData, 1);
        return std::vector<short>(m.begin(), m.end());
    }

    Clock::ScopedVirtual clock_;
    SimBoard board_;
    std::vector<short> t16k_ = std::vector<short>(16384, 7);
    std::vector<short> t2k_ = std::vector<short>(2048, 7);
};

}  // namespace

TEST(ArbHead, KeysValuesAndCounts) {
    struct Case {
        std::vector<std::string> head;
        bool ok;
        double vpp, frequency;
        int count;
    } cases[] = {
        {{"MVPP: 500", Data(9)}, true, 5, 0, 9},
        {{"  VPP:2.5 ", Data(1000)}, true, 2.5, 0, 1000},
        {{"FREQUENCY: 5", "SAMPLE RATE: 1000000", Data(1000)}, true, 0, 1000, 1000},
        {{"PERIOD:0.002", Data(100)}, true, 0, 500, 100},
        {{"PERIOD:0.002", "FREQUENCY:7", Data(100)}, true, 0, 7, 100},
        {{Data(8)}, false, 0, 0, 0},
        {{Data(20000)}, true, 0, 0, 19968},
        {{Data(16384)}, true, 0, 0, 16384},
        {{"MAX:32767", "MIN:-32768", Data(67108864)}, true, 0, 0, 67108864},
        {{"MAX:32767", "MIN:-32768", Data(67108865)}, false, 0, 0, 0},
        {{"some comment", "VPP:1", Data(9)}, true, 1, 0, 9},
        {{"VPP: nan", Data(9)}, false, 0, 0, 0},
        {{"OFFSET: inf", Data(9)}, false, 0, 0, 0},
        {{"PERIOD: 0", Data(9)}, false, 0, 0, 0},
        {{"[DATA]: 10.5"}, false, 0, 0, 0},
        {{"[DATA]: ten"}, false, 0, 0, 0},
        {{"VPP:1", "OFFSET:0"}, false, 0, 0, 0},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", Data(9)}, false, 0, 0, 0},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", Data(9)}, true, 0, 0, 9},
        {{Data(2000000)}, false, 0, 0, 0},
        {{"MAX:32767", Data(2000000)}, false, 0, 0, 0},
        {{"MAX:32767.5", "MIN:-32768", Data(2000000)}, false, 0, 0, 0},
        {{"MAX:40000", "MIN:-32768", Data(2000000)}, false, 0, 0, 0},
        {{"MAX:32767", "MIN:-32768", Data(2000000)}, true, 0, 0, 2000000},
    };
    for (const Case& c : cases) {
        ArbParam p;
        std::string name;
        for (const std::string& l : c.head) name += l + " | ";
        ASSERT_EQ(Head(Bsv(c.head, {}), p), c.ok) << name;
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(p.Vpp, c.vpp) << name;
        EXPECT_DOUBLE_EQ(p.frequency, c.frequency) << name;
        EXPECT_EQ(p.count, c.count) << name;
        EXPECT_EQ(p.fileScale, c.count > 1048576) << name;
    }
    ArbParam p;
    EXPECT_FALSE(Head("no head\r\n[DATA]:9\r\n", p));
    EXPECT_TRUE(Head("x[HEAD]:y\r\nZIP:1\r\n[DATA]:9\r\n", p));
    EXPECT_TRUE(p.packed);
    EXPECT_DOUBLE_EQ(p.maximum, 524288.0);
}

TEST_F(ArbTest, ThousandPointsScaledInterpolatedAndSentEightTimes) {
    ArbParam p;
    const std::vector<short> wave = Ramp(1000, -100, 300);
    ASSERT_EQ(Load(Bsv({"VPP:2", Data(1000)}, wave), t16k_.data(), t2k_.data(), p), 1000);
    EXPECT_EQ(t16k_.front(), -13652);
    EXPECT_EQ(t16k_.back(), 13652);
    for (size_t i = 1; i < t16k_.size(); ++i) ASSERT_LE(t16k_[i - 1], t16k_[i]) << i;
    const std::vector<short> ddr = Ddr();
    ASSERT_EQ(ddr.size(), 8000u);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(ddr[size_t(r) * 1000], -13652);
        EXPECT_EQ(ddr[size_t(r) * 1000 + 999], 13652);
    }
    EXPECT_EQ(*std::max_element(t2k_.begin(), t2k_.end()), 8191);
    EXPECT_EQ(*std::min_element(t2k_.begin(), t2k_.end()), -8191);
    EXPECT_DOUBLE_EQ(p.Vpp, 2);
    EXPECT_NE(CUnit::ArbVrmsRate[1], 0.5) << "the upload measured the wave";
    EXPECT_EQ(board_.sim().Peek(1, FpgaReg::WaveOutEn), 0u);
    EXPECT_EQ(board_.sim().Peek(1, FpgaReg::ArbUploadEnable), 0u);

    board_.sim().Reset();
    ASSERT_EQ(Load(Bsv({Data(1024)}, Ramp(1024, 0, 2000)), t16k_.data(), nullptr, p), 1024);
    EXPECT_EQ(Ddr().size(), 1024u) << "a whole number of 64-point blocks goes once";
}

TEST_F(ArbTest, PackedRepeatZeroGivesTwoHundredFiftySixSamples) {
    ArbParam p;
    const QByteArray bytes = Packed({"ZIP: 1", Data(512)}, {{100, 0}, {-100, 0}});
    ASSERT_EQ(Load(bytes, t16k_.data(), nullptr, p), 512);
    const std::vector<short> ddr = Ddr();
    ASSERT_EQ(ddr.size(), 512u);
    EXPECT_EQ(ddr[255], 13652);
    EXPECT_EQ(ddr[256], -13652);
    EXPECT_EQ(t16k_.front(), 13652);
    EXPECT_EQ(t16k_.back(), -13652);
}

TEST_F(ArbTest, TwoMillionPointsInTwoFramesWithOneRange) {
    std::vector<short> wave(2000000);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = short(i < 1048576 ? (i % 2 ? 32767 : -32768) : 16384);
    wave.back() = -16384;
    ArbParam p;
    EXPECT_EQ(Load(Bsv({Data(2000000)}, wave), t16k_.data(), nullptr, p), 0) << "needs MAX and MIN";
    EXPECT_EQ(DdrAccesses(board_.sim().Log()), 0);

    ASSERT_EQ(Load(Bsv({"MAX:32767", "MIN:-32768", Data(2000000)}, wave), t16k_.data(), nullptr, p), 2000000);
    std::vector<long> blocks;
    for (const SimFpga::Access& a : board_.sim().Log())
        if (a.reg == FpgaReg::DdrData) blocks.push_back(a.count);
    EXPECT_EQ(blocks, (std::vector<long>{1048576, 951424}));
    const std::vector<short> ddr = Ddr();
    ASSERT_EQ(ddr.size(), 2000000u);
    EXPECT_EQ(ddr[0], -13652);
    EXPECT_EQ(ddr[1], 13652);
    EXPECT_EQ(ddr[1500000], 6826) << "the second frame keeps the file's range";
    EXPECT_EQ(t16k_[16383], ddr.back()) << "the last entry is the last sample";
    EXPECT_EQ(t16k_[16383], -6826);
}

TEST_F(ArbTest, ModulatingOnlyLoadTouchesNoDdr) {
    QByteArray bytes = Bsv({Data(3000)}, Ramp(3000, -5, 5000));
    std::fill(SysParam[CH2].WaveMem + WM_ARB, SysParam[CH2].WaveMem + WM_ARB + 16384, short(3));
    EXPECT_EQ(CArbFileDir::SetArbToPFGA(bytes, CH2, false, false), 3000);
    EXPECT_EQ(DdrAccesses(board_.sim().Log()), 0);
    const short* mod = SysParam[CH2].WaveMem + WM_MOD_ARB;
    EXPECT_GE(*std::min_element(mod, mod + 2048), -8191);
    EXPECT_LT(*std::min_element(mod, mod + 2048), -8180);
    EXPECT_EQ(*std::max_element(mod, mod + 2048), 8191) << "held at full scale";
    EXPECT_EQ(SysParam[CH2].WaveMem[WM_ARB], 3) << "the carrier table is left alone";
    EXPECT_EQ(CArbFileDir::SetArbToPFGA(bytes, CH_Num(7), true, false), 0);
}

TEST_F(ArbTest, CarrierFromMemoryFillsTheArbitraryTableAndTheDdr) {
    QByteArray bytes = Bsv({Data(4096)}, Ramp(4096, -4095, 4095));
    EXPECT_EQ(CArbFileDir::SetArbToPFGA(bytes, CH2, true, false), 4096);
    EXPECT_EQ(SysParam[CH2].WaveMem[WM_ARB], -13652);
    EXPECT_EQ(SysParam[CH2].WaveMem[WM_ARB + 16383], 13652);
    EXPECT_EQ(Ddr().size(), 4096u);
}

TEST_F(ArbTest, CheckArbWantsTheWholeData) {
    const struct {
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {Bsv({Data(100)}, Ramp(100, 0, 99)), true},
        {Bsv({Data(100)}, Ramp(100, 0, 99)).chopped(1), false},
        {Packed({"ZIP:1", Data(300)}, {{1, 0}, {2, 44}}), true},
        {Packed({"ZIP:1", Data(301)}, {{1, 0}, {2, 44}}), false},
        {"[HEAD]:\r\n", false},
    };
    for (const auto& c : cases) {
        board_.root.write("/media/mmcblk0p3/UserStorted/c.bsv", c.bytes);
        EXPECT_EQ(CArbFileDir::CheckArb(QFileInfo("/media/mmcblk0p3/UserStorted/c.bsv")), c.ok) << c.bytes.size();
        EXPECT_EQ(CArbFileDir::CheckArb(QFileInfo(board_.root.file("/media/mmcblk0p3/UserStorted/c.bsv"))), c.ok)
            << "a listed host path too";
    }
    EXPECT_FALSE(CArbFileDir::CheckArb(QFileInfo("/media/mmcblk0p3/UserStorted/missing.bsv")));
}

// A refused file changes nothing: tables, DDR, ratio.
TEST_F(ArbTest, BadFilesAreRefusedWholeAndTouchNothing) {
    std::vector<short> wave = Ramp(1000, -500, 500);
    QByteArray hugeCount = Bsv({"MAX:1", "MIN:-1", Data(67108865)}, wave);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated unpacked", Bsv({Data(1000)}, wave).chopped(2)},
        {"truncated packed", Packed({"ZIP:1", Data(1000)}, {{1, 0}, {2, 0}, {3, 0}, {4, 231}})},
        {"partial last record", Packed({"ZIP:1", Data(1000)}, {{1, 0}, {2, 0}, {3, 0}, {4, 232}}).chopped(1)},
        {"too many points", hugeCount},
        {"VPP nan", Bsv({"VPP: nan", Data(1000)}, wave)},
        {"PERIOD 0", Bsv({"PERIOD: 0", Data(1000)}, wave)},
        {"DATA not whole", Bsv({"[DATA]: 1e3"}, wave)},
        {"no HEAD", QByteArray("VPP:1\r\n[DATA]:1000\r\n") + Bsv({}, wave).mid(14)},
        {"no DATA", Bsv({"VPP:1"}, wave)},
    };
    for (const auto& c : cases) {
        board_.sim().ClearLog();
        std::fill(t16k_.begin(), t16k_.end(), short(7));
        std::fill(t2k_.begin(), t2k_.end(), short(7));
        ArbParam p;
        EXPECT_EQ(Load(c.bytes, t16k_.data(), t2k_.data(), p), 0) << c.name;
        EXPECT_EQ(DdrAccesses(board_.sim().Log()), 0) << c.name;
        EXPECT_EQ(std::count(t16k_.begin(), t16k_.end(), 7), 16384) << c.name;
        EXPECT_EQ(std::count(t2k_.begin(), t2k_.end(), 7), 2048) << c.name;
        EXPECT_DOUBLE_EQ(CUnit::ArbVrmsRate[1], 0.5) << c.name;
    }
}

TEST_F(ArbTest, ResamplersStayInsideTheirSources) {
    std::vector<short> src = Ramp(9, 0, 8), dst(16384);
    GlobalMethod::SampleLine<short>(dst.data(), 16384, src.data(), 9);
    EXPECT_EQ(dst.front(), 0);
    EXPECT_EQ(dst.back(), 8);
    std::vector<short> frame(1048576, 5), out(2048, 0);
    int cursor = 0;
    GlobalMethod::SampleMultiple<short>(out.data(), cursor, 2048, frame.data(), 0, 1048576, 2000000, 1048576);
    EXPECT_EQ(cursor, 1074) << "stops at the first point of the next frame";
}

namespace {

// The main window and dialogs; no FPGA node, so every access is a no-op.
class ArbFileTest : public DialogTest {};

}  // namespace

TEST_F(ArbFileTest, HiddenWindowLoadsNothingAndABadFileShowsTheBox) {
    root_->write("/home/ArbWaveLib/Common/bad.bsv", Bsv({Data(1000)}, Ramp(999, 0, 1)));
    root_->write("/home/ArbWaveLib/Common/good.bsv", Bsv({Data(100)}, Ramp(100, 0, 1)));
    ArbParam p;
    std::vector<short> t(16384);
    QFileInfo good("/home/ArbWaveLib/Common/good.bsv"), bad("/home/ArbWaveLib/Common/bad.bsv");
    ui_->hide();
    EXPECT_EQ(CArbFileDir::LoadArbFile(CH1, p, good, t.data(), nullptr), -1);
    EXPECT_EQ(t[0], 0) << "nothing read";
    ui_->show();
    EXPECT_EQ(CArbFileDir::LoadArbFile(CH1, p, good, t.data(), nullptr), 100);
    QString shown;
    Script({Look([&] {
                if (CMessageBox* box = Shown<CMessageBox>())
                    for (QLabel* l : box->findChildren<QLabel*>()) shown += l->text() + "|";
            }),
            Key(1)});
    EXPECT_EQ(CArbFileDir::LoadArbFile(CH1, p, bad, t.data(), nullptr), 0);
    EXPECT_TRUE(shown.contains("The file data or parameter errors.")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Message")) << shown.toStdString();
}

TEST_F(ArbFileTest, FolderTreeFollowsTheDiskAndSwallowsDigits) {
    QFileInfo result;
    CHostWindow::USBdev.clear();
    CArbFileDir dir(nullptr, CH2, Text(40, "Source"), MT_TDF_DIR, result, nullptr);
    ASSERT_EQ(dir.Size(), 3);
    auto* builtIn = dynamic_cast<CDirectory*>(dir[0]);
    ASSERT_NE(builtIn, nullptr);
    ASSERT_EQ(builtIn->Size(), 11);
    EXPECT_EQ(builtIn->ParentMenu(), &dir);
    QStringList folders;
    for (int i = 0; i < 11; ++i) folders << static_cast<CFileBrowse*>((*builtIn)[i])->GetFileDir();
    EXPECT_EQ(folders.first(), "/home/ArbWaveLib/Common");
    EXPECT_EQ(folders.last(), "/home/ArbWaveLib/Complex Wavelets");
    EXPECT_EQ(static_cast<CFileBrowse*>(dir[1])->GetFileDir(), "/media/mmcblk0p3/UserStorted");
    auto* usb = static_cast<CFileBrowse*>(dir[2]);
    EXPECT_TRUE(usb->IsNuLL());
    CHostWindow::USBdev = "/media/sda1";
    EXPECT_FALSE(usb->IsNuLL());
    EXPECT_EQ(usb->GetFileDir(), "/media/sda1");
    CHostWindow::USBdev.clear();
    for (KBD_KEY k : {KEY_0, KEY_9, KEY_DOT, KEY_SIGN}) EXPECT_EQ(dir.Onkey(k, 1), RUN_OK);
    for (int i = 0; i < 11; ++i) delete (*builtIn)[i];
    for (int i = 0; i < 3; ++i) delete dir[i];
}

// Every shipped wave passes the check and loads; each folder has one; the
// fallback wave and a packed wave are there.
TEST_F(ArbTest, TheBuiltInLibraryLoads) {
    QDir().mkpath(board_.root.file("/home"));
    ASSERT_TRUE(QFile::link(WAVEGEN_SOURCE_DIR "/data/home/ArbWaveLib", board_.root.file("/home/ArbWaveLib")));
    int packed = 0;
    for (const char* folder : CArbFileDir::kBuiltInPaths) {
        QDirIterator it(board_.root.file(folder), {"*.bsv"}, QDir::Files);
        int waves = 0;
        while (it.hasNext()) {
            const QString path = Root::BoardPath(it.next());
            ++waves;
            EXPECT_TRUE(CArbFileDir::CheckArb(QFileInfo(path))) << path.toStdString();
            ArbParam p;
            EXPECT_GT(CArbFileDir::SetArbToPFGA(path, CH1, p, t16k_.data(), t2k_.data()), 7) << path.toStdString();
            packed += p.packed;
        }
        EXPECT_GT(waves, 0) << folder;
    }
    EXPECT_GT(packed, 0);
    EXPECT_TRUE(CArbFileDir::CheckArb(QFileInfo("/home/ArbWaveLib/Common/AbsSine.bsv")));
}

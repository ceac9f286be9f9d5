/*
 * Checks the global settings record HWinfo, 2140 bytes long, by comparing it byte for byte with
 * images the tests build themselves. Small helpers copy the record out, patch fields by offset and
 * recompute the check word with their own CRC, so an error in the stored format can't hide behind
 * shared code. The tests take the record through its defaults, validation on load, periodic and
 * forced saves, start-up, the direct setters and saves made while another thread loads. HWinfo and
 * the memory of the last saved image outlive a single test, so the fixture resets both and works
 * under a temporary root.
 */
#include "core/hw/CSetParam.h"
#include "core/record/HWinfoStore.h"
#include "core/tests/RecordFieldTable.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempRoot.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// ---- helpers independent of the code under test ----

// Plain bitwise CRC-32 (reflected 0xEDB88320, inverted in and out).
uint32_t StandardCrc32(const std::vector<unsigned char>& bytes) {
    // Bits leave at the low end, and the polynomial is folded in when the bit shifted out was 1.
    // Empty input gives 0, because the start value is simply inverted back; the ASCII digits
    // 123456789 give 0xCBF43926.
    uint32_t h = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        h ^= b;
        for (int k = 0; k < 8; ++k) h = (h & 1) ? (h >> 1) ^ 0xEDB88320u : h >> 1;
    }
    return ~h;
}

// The check word is the standard CRC-32 of the even bytes 4, 6 ... 2138.
void SealImage(QByteArray& image) {
    // Covers 1068 bytes and writes the result to bytes 0-3, which are outside the sum, so sealing
    // a sealed image changes nothing. An image edited at an even offset from 4 on must be sealed
    // again to match its check word.
    std::vector<unsigned char> even;
    for (int i = 4; i < kHWinfoSize; i += 2) even.push_back(static_cast<unsigned char>(image[i]));
    const uint32_t crc = StandardCrc32(even);
    std::memcpy(image.data(), &crc, 4);
}

// Copies through memcpy because fields need not be aligned for their type: the double at 64 + 52 =
// 116 is not on a multiple of 8, so reading it through a cast pointer would be undefined. The
// caller keeps offset plus size within the image.
template <class T>
T At(const QByteArray& image, int offset) {
    T v;
    std::memcpy(&v, image.constData() + offset, sizeof v);
    return v;
}

template <class T>
void Put(QByteArray& image, int offset, T v) {
    std::memcpy(image.data() + offset, &v, sizeof v);
}

QByteArray Live() { return QByteArray(reinterpret_cast<const char*>(&HWinfo), kHWinfoSize); }
// The image must hold at least kHWinfoSize bytes, since the copy length is fixed.
void SetLive(const QByteArray& image) { std::memcpy(&HWinfo, image.constData(), kHWinfoSize); }

// A valid image of this build: the defaults, stamped and sealed.
QByteArray ValidImage() {
    // Goes through the live record, so calling this overwrites HWinfo. Tests that need other
    // contents there set them afterwards.
    PreSetHWI();
    QByteArray image = Live();
    // The length 9 takes in the terminating NUL at byte 12, which the loader checks too; the stamp
    // below is likewise copied with its NUL.
    std::memcpy(image.data() + 4, "DDS7300B", 9);
    const char* stamp = CSetParam::ReadSoftDate();
    std::memcpy(image.data() + 20, stamp, std::strlen(stamp) + 1);
    Put<double>(image, 64 + 52, 4321.0);  // something that differs from the defaults
    SealImage(image);
    return image;
}

// Collects qDebug lines.
class DebugLines {
public:
    DebugLines() {
        lines_.clear();
        previous_ = qInstallMessageHandler(&DebugLines::Handler);
    }
    ~DebugLines() { qInstallMessageHandler(previous_); }
    const QStringList& lines() const { return lines_; }

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text) { lines_ << text; }
    static QStringList lines_;
    QtMessageHandler previous_;
};
QStringList DebugLines::lines_;

class HWinfoStore : public ::testing::Test {
protected:
    void SetUp() override {
        // Without these two resets a test would depend on the one before it: a periodic save
        // writes nothing when the record equals the last image saved, so a leftover image could
        // suppress the first write a test expects.
        std::memset(&HWinfo, 0, kHWinfoSize);
        ResetLastSavedImage();
        QDir().mkpath(root.file("/home/root"));
    }
    TempRoot root;
};

// ---- defaults ----

// One field of an image: its offset, type and value.
struct Field {
    int offset;
    char type;  // 'i' int32, 'd' float64
    // Holds both types; a double represents every int32 exactly, so the cast back in PutField
    // loses nothing.
    double value;
};

void PutField(QByteArray& image, int base, const Field& f) {
    if (f.type == 'i')
        Put<int32_t>(image, base + f.offset, static_cast<int32_t>(f.value));
    else
        Put<double>(image, base + f.offset, f.value);
}

// The defaults are the record's field table's, transcribed apart from the
// code: every field at its default, the head and the fields without one
// zero, and the kept fields (the counter offsets) as they were.
TEST_F(HWinfoStore, DefaultsAreTheFieldTablesAndKeepTheCounterOffsets) {
    QByteArray before(kHWinfoSize, 0);
    // Neighbouring bytes get different values (3, 10, 17 ...), so a field that PreSetHWI fails to
    // overwrite, or a kept field moved by a byte, shows up in the comparison.
    for (int i = 0; i < kHWinfoSize; ++i) before[i] = static_cast<char>(i * 7 + 3);
    SetLive(before);

    PreSetHWI();

    QByteArray expected(kHWinfoSize, 0);
    int kept = 0, set = 0;
    for (const TableField& f : ReadFieldTable()) {
        const bool channel = f.section == "ch";
        for (int ch = 0; ch < (channel ? 2 : 1); ++ch) {
            // Channel fields are listed once and applied twice, relative to their channel: offset
            // 52 lands at 116 for the first channel and at 1024 for the second. Other fields carry
            // offsets from the start of the record.
            const int at = (channel ? 64 + 908 * ch : 0) + f.offset;
            if (f.rule == "kept") {
                expected.replace(at, f.size, before.mid(at, f.size));
                kept += f.size;
                continue;
            }
            if (!f.hasDefault) continue;
            for (int i = 0; i < f.count; ++i) {
                if (f.isDouble)
                    Put<double>(expected, at + 8 * i, f.Default(i));
                else
                    Put<int32_t>(expected, at + 4 * i, static_cast<int32_t>(f.Default(i)));
                // Counts the defaults that are not zero. The check on it below keeps a table that
                // yields only zeros from passing unnoticed.
                set += f.Default(i) != 0;
            }
        }
    }
    ASSERT_EQ(kept, 20) << "the counter offsets, 2120-2139";
    ASSERT_GT(set, 0);
    const QByteArray live = Live();
    // Compares byte by byte, so that a failure names the first wrong offset.
    for (int i = 0; i < kHWinfoSize; ++i)
        ASSERT_EQ(static_cast<unsigned char>(live[i]), static_cast<unsigned char>(expected[i])) << "byte " << i;
}

// ---- image validation ----

struct LoadCase {
    const char* name;
    std::function<void(QByteArray&)> change;
    bool reseal;     // recompute the check word after the change
    bool dateCheck;
    bool accepted;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

void Flip(QByteArray& image, int offset) { image[offset] = static_cast<char>(image[offset] ^ 0x40); }

// Without reseal the old check word stays, so a changed even byte is refused by it. With reseal
// the check word fits again, and the outcome rests on the magic, the stamp or the date check
// alone.
const LoadCase kLoadCases[] = {
    {"intact", [](QByteArray&) {}, false, true, true},
    {"length2139", [](QByteArray& i) { i.chop(1); }, false, true, false},
    {"length2141", [](QByteArray& i) { i.append('\0'); }, false, false, false},
    {"channelRecord908", [](QByteArray& i) { i = i.mid(64, 908); }, false, false, false},
    {"badCheckWord", [](QByteArray& i) { Flip(i, 2); }, false, false, false},
    {"evenByte4", [](QByteArray& i) { Flip(i, 4); }, false, false, false},
    {"evenByte1000", [](QByteArray& i) { Flip(i, 1000); }, false, false, false},
    {"evenByte2138", [](QByteArray& i) { Flip(i, 2138); }, false, false, false},
    // Odd bytes are not protected by the check word (here in reserved fields)...
    {"oddByte257", [](QByteArray& i) { Flip(i, 64 + 193); }, false, true, true},
    {"oddByte1433", [](QByteArray& i) { Flip(i, 972 + 461); }, false, true, true},
    // ... but the field checks still see what they change: top channel 0x4000, CH2's limit switch 0x4000.
    {"oddByte53", [](QByteArray& i) { Flip(i, 53); }, false, true, false},
    {"oddByte1001", [](QByteArray& i) { Flip(i, 1001); }, false, true, false},
    {"oddByte2139", [](QByteArray& i) { Flip(i, 2139); }, false, true, true},
    {"wrongMagic", [](QByteArray& i) { i[11] = 'A'; }, true, false, false},
    {"magicWithoutNul", [](QByteArray& i) { i[12] = 'X'; }, true, false, false},
    {"bytesAfterMagicNul", [](QByteArray& i) { i[15] = 'Z'; }, true, true, true},
    {"foreignStampDateCheckOn", [](QByteArray& i) { std::memcpy(i.data() + 20, "Jan  1 1999 00:00:00", 21); }, true,
     true, false},
    {"foreignStampDateCheckOff", [](QByteArray& i) { std::memcpy(i.data() + 20, "Jan  1 1999 00:00:00", 21); },
     true, false, true},
    {"stampWithoutNul", [](QByteArray& i) { i[20 + static_cast<int>(std::strlen(CSetParam::ReadSoftDate()))] = 'x'; }, true, true,
     false},
};

class LoadImage : public HWinfoStore, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadImage, AcceptsOnlyAWholeValidImageAndLeavesHWinfoOnRefusal) {
    const LoadCase& c = GetParam();
    QByteArray image = ValidImage();
    c.change(image);
    if (c.reseal) SealImage(image);

    // Has to come after ValidImage, which leaves the defaults in HWinfo. The pattern makes even a
    // partial copy by a refused load visible.
    QByteArray before(kHWinfoSize, 0);
    for (int i = 0; i < kHWinfoSize; ++i) before[i] = static_cast<char>(i);
    SetLive(before);

    const bool ok =
        LoadSysParamData(reinterpret_cast<const unsigned char*>(image.constData()), image.size(), c.dateCheck);
    EXPECT_EQ(ok, c.accepted);
    // An accepted image arrives whole, including odd bytes the check word doesn't cover and the
    // bytes behind the magic's NUL.
    EXPECT_EQ(Live(), c.accepted ? image : before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadImage, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& i) { return std::string(i.param.name); });

TEST_F(HWinfoStore, LoadRefusesNoData) {
    EXPECT_FALSE(LoadSysParamData(nullptr, kHWinfoSize, false));
    EXPECT_FALSE(LoadSysParam("/home/root/none.set"));
}

// ---- periodic save ----

TEST_F(HWinfoStore, FirstSaveWritesAStampedFileAndLaterSavesOnlyChanges) {
    PreSetHWI();
    {
        DebugLines debug;
        testing::internal::CaptureStdout();
        SaveSysParam(kParmDatPath);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "fsync function done.\n");
        EXPECT_EQ(debug.lines(), QStringList{"file \"/home/root/Parm.dat\""});
    }
    const QByteArray file = root.read(kParmDatPath);
    ASSERT_EQ(file.size(), kHWinfoSize);
    // The saved magic and stamp are in HWinfo as well: the save writes them into the live record,
    // not just into the file.
    EXPECT_EQ(file, Live());
    EXPECT_STREQ(file.constData() + 4, "DDS7300B");
    EXPECT_STREQ(file.constData() + 20, CSetParam::ReadSoftDate());
    // Resealing a copy with the independent CRC must change nothing, which proves the check word
    // in the file.
    QByteArray sealed = file;
    SealImage(sealed);
    EXPECT_EQ(sealed, file);
    struct stat st;
    ASSERT_EQ(::stat(root.file(kParmDatPath).toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // Cleared first, so that the contents compared below can only have come from the file.
    std::memset(&HWinfo, 0, kHWinfoSize);
    EXPECT_TRUE(LoadSysParam(kParmDatPath));
    EXPECT_EQ(Live(), file);

    // Unchanged: nothing is written.
    QFile::remove(root.file(kParmDatPath));
    SaveSysParam(kParmDatPath);
    EXPECT_FALSE(root.exists(kParmDatPath));

    // Any change (an odd byte too) is written.
    reinterpret_cast<unsigned char*>(&HWinfo)[2139] ^= 1;
    SaveSysParam(kParmDatPath);
    EXPECT_EQ(root.read(kParmDatPath), Live());
    EXPECT_EQ(QDir(root.file("/home/root")).entryList(QDir::Files), QStringList{"Parm.dat"});
}

TEST_F(HWinfoStore, SaveThatCannotCreateItsFileReportsAndKeepsThePreviousFile) {
    // The temporary name beside it is longer than a file name may be.
    const QString path = "/home/root/" + QString(250, 'P');
    root.write(path, "previous");
    PreSetHWI();
    DebugLines debug;
    SaveSysParam(path);
    EXPECT_EQ(debug.lines(), QStringList{"can't open file \"" + path + "\""});
    EXPECT_EQ(root.read(path), QByteArray("previous"));
    ForceSaveSysParam(path);
    EXPECT_EQ(root.read(path), QByteArray("previous"));
}

struct SaveCase {
    const char* name;
    const char* path;
    std::function<void(const QString&)> save;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class FailingWrite : public HWinfoStore, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(FailingWrite, KeepsThePreviousFileAndIsRetried) {
    const SaveCase& c = GetParam();
    root.write(c.path, "previous");
    PreSetHWI();
    {
        // The limit holds only within this block; the retry below runs after it is lifted.
        FileSizeLimit full;
        testing::internal::CaptureStdout();
        c.save(c.path);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(root.read(c.path), QByteArray("previous"));
    EXPECT_EQ(QDir(root.file("/home/root")).entryList(QDir::Files).size(), 1) << "temporary file left behind";

    // HWinfo did not change, but the failed save was not taken as done.
    testing::internal::CaptureStdout();
    c.save(c.path);
    testing::internal::GetCapturedStdout();
    // Had the failed attempt been remembered as the last saved image, the periodic save would skip
    // this one and leave the old text in place.
    EXPECT_EQ(root.read(c.path), Live());
}

INSTANTIATE_TEST_SUITE_P(
    Saves, FailingWrite,
    ::testing::Values(SaveCase{"periodic", kParmDatPath, [](const QString& p) { SaveSysParam(p); }},
                      SaveCase{"forced", "/home/root/a.set", [](const QString& p) { ForceSaveSysParam(p); }}),
    [](const ::testing::TestParamInfo<SaveCase>& i) { return std::string(i.param.name); });

TEST_F(HWinfoStore, PeriodicSaveReportsAFailedWrite) {
    PreSetHWI();
    FileSizeLimit full;
    testing::internal::CaptureStdout();
    SaveSysParam(kParmDatPath);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "write function failed.\n");
}

// ---- forced save ----

TEST_F(HWinfoStore, ForcedSaveCreatesItsFolderAndKeepsTheLastStamp) {
    QDir().mkpath(root.file("/media/sda1"));
    PreSetHWI();  // head zero: no periodic save stamped it yet
    const QString path = "/media/sda1/Setting/a.set";
    DebugLines debug;
    ForceSaveSysParam(path);
    EXPECT_EQ(debug.lines(), (QStringList{"not exists", "creat dir: \"/media/sda1/Setting\""}));

    const QByteArray file = root.read(path);
    EXPECT_EQ(file, Live());
    QByteArray sealed = file;
    SealImage(sealed);
    EXPECT_EQ(sealed, file);
    // Bytes 4 to 51 hold the magic and the stamp. A forced save seals the image but doesn't fill
    // these in, so the file has a good check word and is still refused on load.
    EXPECT_EQ(file.mid(4, 48), QByteArray(48, '\0'));
    EXPECT_FALSE(LoadSysParam(path));

    // After a periodic save the image carries the magic and stamp.
    testing::internal::CaptureStdout();
    SaveSysParam(kParmDatPath);
    testing::internal::GetCapturedStdout();
    // Changed after the periodic save, so the forced save has to write the live record, not the
    // image last saved, under the stamp already there.
    HWinfo.Ch[1].Duty = 20.0;
    ForceSaveSysParam(path);
    EXPECT_TRUE(LoadSysParam(path));
    EXPECT_EQ(HWinfo.Ch[1].Duty, 20.0);
}

// ---- start-up ----

TEST_F(HWinfoStore, StartUpLoadSwitchesOnlyTheAnalogOutputsOff) {
    QByteArray image = ValidImage();
    Put<int32_t>(image, 60, 0xF);     // both outputs, counter and digital panels on
    Put<int32_t>(image, 2116, 1);     // USBTMC
    // Both edits touch even bytes, so the seal made by ValidImage no longer fits.
    SealImage(image);
    root.write(kParmDatPath, image);

    InitHWI();
    EXPECT_EQ(At<int32_t>(Live(), 60), 0xC);
    Put<int32_t>(image, 60, 0xC);
    // 0xF becomes 0xC: bits 0 and 1 are cleared, bits 2 and 3 stay. The comparison starts at byte
    // 4 because the check word in the test's image still belongs to 0xF.
    EXPECT_EQ(Live().mid(4), image.mid(4));
}

struct BadFileCase {
    const char* name;
    std::function<void(QByteArray&)> change;  // nullptr: no file
};
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadParmDat : public HWinfoStore, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadParmDat, IsRefusedWithADiagnosticAndTheDefaultsAreUsed) {
    const BadFileCase& c = GetParam();
    // An empty std::function tests false, so the "missing" case writes no file at all.
    if (c.change) {
        QByteArray image = ValidImage();
        // Set before the damage is done, so that values taken from a refused file would differ
        // from the defaults checked below.
        Put<int32_t>(image, 2116, 1);
        Put<int32_t>(image, 60, 0xF);
        SealImage(image);
        c.change(image);
        root.write(kParmDatPath, image);
    }
    // Something left in memory that the defaults must replace.
    HWinfo.UsbMode = 1;
    HWinfo.ChOnBits = 0xF;
    HWinfo.Ch[0].Frequency = 77.0;

    DebugLines debug;
    InitHWI();
    EXPECT_EQ(debug.lines(), QStringList{"load \"/home/root/Parm.dat\" failed, factory defaults used"});
    EXPECT_EQ(HWinfo.UsbMode, 0);
    EXPECT_EQ(HWinfo.ChOnBits, 0);
    EXPECT_EQ(HWinfo.Ch[0].Frequency, 1000.0);
    EXPECT_EQ(HWinfo.Brightness, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadParmDat,
    ::testing::Values(BadFileCase{"missing", nullptr}, BadFileCase{"truncated", [](QByteArray& i) { i.chop(100); }},
                      BadFileCase{"empty", [](QByteArray& i) { i.clear(); }},
                      BadFileCase{"corrupted", [](QByteArray& i) { Flip(i, 64 + 52); }},
                      BadFileCase{"otherBuild",
                                  [](QByteArray& i) {
                                      std::memcpy(i.data() + 20, "Jan  1 1999 00:00:00", 21);
                                      // Sealed again, so the foreign stamp is the only thing
                                      // wrong, and the refusal shows that start-up loads with the
                                      // date check on.
                                      SealImage(i);
                                  }}),
    [](const ::testing::TestParamInfo<BadFileCase>& i) { return std::string(i.param.name); });

// ---- direct setters ----

struct SetterCase {
    const char* name;
    std::function<void()> call;
    // An empty list means the call must leave the whole record untouched.
    std::vector<Field> writes;  // offsets within the image
};
void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }

constexpr int C1 = 64;
constexpr int C2 = 64 + 908;
const double kNotANumber = std::nan("");

// Offsets count from the start of the record. An accepted amplitude goes to channel offset 76 + 8
// * unit (76, 84, 92), with the unit number at 72; a frequency or period also stores its
// reciprocal, as 0.002 gives 500.
const SetterCase kSetterCases[] = {
    {"freZero", [] { SG::SetBaseFre(CH1, UINT_FREQUENCY, 0.0); }, {}},
    {"freNegative", [] { SG::SetBaseFre(CH1, UINT_FREQUENCY, -5.0); }, {}},
    {"freNaN", [] { SG::SetBaseFre(CH1, UINT_FREQUENCY, kNotANumber); }, {}},
    {"freFrequency", [] { SG::SetBaseFre(CH1, UINT_FREQUENCY, 2000.0); },
     {{C1 + 52, 'd', 2000.0}, {C1 + 60, 'd', 1.0 / 2000.0}, {C1 + 48, 'i', 0}}},
    {"frePeriod", [] { SG::SetBaseFre(CH2, UINT_PERIOD, 0.002); },
     {{C2 + 52, 'd', 500.0}, {C2 + 60, 'd', 0.002}, {C2 + 48, 'i', 1}}},
    {"freOtherUnit", [] { SG::SetBaseFre(CH1, UINT_VPP, 5.0); }, {}},
    {"freCounterChannel", [] { SG::SetBaseFre(CH_COUNTER, UINT_FREQUENCY, 5.0); }, {}},
    {"ampVpp", [] { SG::SetBaseAmp(CH2, UINT_VPP, 2.5); }, {{C2 + 76, 'd', 2.5}, {C2 + 72, 'i', 0}, {C2 + 68, 'i', 0}}},
    // dBm lives at c+84 and Vrms at c+92, in the order of the unit selector.
    {"ampDbm", [] { SG::SetBaseAmp(CH1, UINT_DBM, -3.0); }, {{C1 + 84, 'd', -3.0}, {C1 + 72, 'i', 1}, {C1 + 68, 'i', 0}}},
    {"ampVrms", [] { SG::SetBaseAmp(CH1, UINT_VRMS, 0.7); }, {{C1 + 92, 'd', 0.7}, {C1 + 72, 'i', 2}, {C1 + 68, 'i', 0}}},
    {"ampVoltageUnit", [] { SG::SetBaseAmp(CH1, UINT_VOLTAGE, 1.0); }, {}},
    {"ampNaN", [] { SG::SetBaseAmp(CH1, UINT_VPP, kNotANumber); }, {}},
    {"ampDigitalChannel", [] { SG::SetBaseAmp(CH_DIGITAL, UINT_VPP, 1.0); }, {}},
    {"offset", [] { SG::SetBaseOffset(CH2, UINT_VOLTAGE, -1.5); }, {{C2 + 100, 'd', -1.5}, {C2 + 68, 'i', 0}}},
    {"offsetVppUnit", [] { SG::SetBaseOffset(CH1, UINT_VPP, 1.0); }, {}},
    {"offsetInfinite", [] { SG::SetBaseOffset(CH1, UINT_VOLTAGE, HUGE_VAL); }, {}},
};

class DirectSetter : public HWinfoStore, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(DirectSetter, WritesOnlyItsFields) {
    PreSetHWI();
    for (HWinfoParam& c : HWinfo.Ch) {
        // The setters store 0, 1 or 2 in these selectors. Starting from 7 makes a missing write
        // show, where a default of 0 could hide it.
        c.TimeSel = 7;
        c.LevelSel = 7;
        c.AmpUnit = 7;
    }
    // Taken before the call and patched with the listed fields, so a stray write anywhere in the
    // record fails the comparison.
    QByteArray expected = Live();
    for (const Field& f : GetParam().writes) PutField(expected, 0, f);
    GetParam().call();
    EXPECT_EQ(Live(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectSetter, ::testing::ValuesIn(kSetterCases),
                         [](const ::testing::TestParamInfo<SetterCase>& i) { return std::string(i.param.name); });

// ---- threads ----

// A whole image taken on another thread never mixes with the GUI thread's save.
TEST_F(HWinfoStore, SaveDuringLoadsOnAnotherThreadWritesOneWholeImage) {
    QByteArray a = ValidImage();
    QByteArray b = a;
    // Changes every even byte from 64 to 2118 but keeps the head, so both images carry the same
    // magic and stamp, and a blend of the two equals neither.
    for (int i = 64; i < 2120; i += 2) b[i] = static_cast<char>(b[i] ^ 0x5A);
    SealImage(b);
    SetLive(a);
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        for (unsigned n = 0; !stop; ++n) {
            const QByteArray& x = (n & 1) ? a : b;
            LoadSysParamData(reinterpret_cast<const unsigned char*>(x.constData()), kHWinfoSize, false);
        }
    });
    testing::internal::CaptureStdout();
    for (int n = 0; n < 50; ++n) {
        SaveSysParam(kParmDatPath);
        const QByteArray file = root.read(kParmDatPath);
        // A skipped save leaves the previous file, which must still be one of the two. The loop
        // ends with break and not with a fatal assertion, because returning before join would
        // destroy a running thread and terminate the program.
        if (file != a && file != b) {
            ADD_FAILURE() << "mixed image saved";
            break;
        }
    }
    testing::internal::GetCapturedStdout();
    stop = true;
    loader.join();
}

}  // namespace

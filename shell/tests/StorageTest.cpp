// The storage menu in the running main window: the drive list, the views
// and keys, saving and loading settings files, copies between the store and
// the first disk, and what a hostile disk or a corrupted file may not do.
#include "core/record/HWinfoStore.h"
#include "Param/items/CNullButton.h"
#include "Param/items/CParamStr.h"
#include "functions/digital/CDigital.h"
#include "shell/tests/StorageFixture.h"
#include "testsupport/DdfImage.h"
#include "testsupport/FileSizeLimit.h"

#include <QFile>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Joins each drive's name, path and usage text into one string, so a single comparison checks the
// texts, their order and the number of drives together.
QStringList Names(const QList<SDiscDescribe>& drives) {
    QStringList out;
    for (const SDiscDescribe& d : drives) out << d.name + " " + d.path + " " + d.info;
    return out;
}

// Takes a host path, not a board path. Hidden and system entries are included so that leftover
// temporaries, dangling links and FIFOs show up in a comparison; sorting by name makes the result
// independent of the order of creation.
QStringList Entries(const QString& hostDir) {
    return QDir(hostDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A settings image of this build with one change, as a file holds it.
QByteArray Image(const std::function<void(HWinfoRecord&)>& change = {}) {
    // The change is made on the live settings, because TakeSettingsImage is given nothing but an
    // output buffer. The copy kept here is put back before returning, so a test can build a
    // differing file while the instrument still holds the old values.
    const HWinfoRecord now = HWinfo;
    if (change) change(HWinfo);
    QByteArray out(int(sizeof(HWinfoRecord)), '\0');
    TakeSettingsImage(reinterpret_cast<unsigned char*>(out.data()));
    HWinfo = now;
    return out;
}

// Renews the check word after bytes were edited, so a refusal has to come from the edited content
// and not from a stale check word. data() is called first because it detaches the array;
// constData() then points into that same buffer.
QByteArray Rechecked(QByteArray image) {
    auto* r = reinterpret_cast<HWinfoRecord*>(image.data());
    r->CheckWord = HWinfoCheckWord(reinterpret_cast<const unsigned char*>(image.constData()));
    return image;
}

TEST_F(StorageTest, DisksAreListedByNameAfterTheStoreAndOneWithTheStoresSizesIsNot) {
    Disk("sdb", 800000000, 200000000);
    Disk("sda");  // the simulation's 1.5 GB with 0.6 GB free
    // This disk reports exactly the total and free sizes that the fixture gives the internal
    // store, and that match alone keeps it off the list.
    Disk("sdc", kStoreTotal, kStoreFree);
    Put("/media/sdd");  // a file, not a disk
    EXPECT_EQ(Storage()->updateUSB("", false), "/media/sdb") << "the last disk listed, not the last examined";
    // The text is used space over total, not free over total: 8.000 GB with 2.000 free reads
    // 6.000/8.000GB, and 1.5 GB with 0.6 free reads 0.900/1.500GB. The 800 MB disk is given in
    // whole megabytes.
    EXPECT_EQ(Names(CStorage::drive), (QStringList{"C: " + QString(StorePaths::UserStore) + " 6.000/8.000GB",
                                                  "D: /media/sda 0.900/1.500GB", "E: /media/sdb 600/800MB"}));
    // The numbers are held in the unit of the text, here megabytes of 1000000 bytes, and free
    // holds the 200 left while the text shows the 600 used.
    EXPECT_DOUBLE_EQ(CStorage::drive[2].total, 800);
    EXPECT_DOUBLE_EQ(CStorage::drive[2].free, 200);
}

TEST_F(StorageTest, WithoutTheUsbDriverOnlyEmptyStaleDiskFoldersGo) {
    // SetUp created this folder to stand for a loaded driver; removing it makes the scan treat the
    // disk folders as stale.
    QDir(board.root.file("/proc/scsi/usb-storage")).removeRecursively();
    Disk("sda");
    Put("/media/sdb/keep.bsv");
    // A link to a folder with content: following it while tidying up would endanger sdb's file.
    ASSERT_TRUE(QFile::link(board.root.file("/media/sdb"), board.root.file("/media/sdc")));
    EXPECT_EQ(Storage()->updateUSB("", false), "");
    EXPECT_EQ(CStorage::drive.size(), 1);
    // The empty sda is gone. The folder with a file and the link both stay, as does the folder
    // that holds the internal store.
    EXPECT_EQ(Entries(board.root.file("/media")), (QStringList{"mmcblk0p3", "sdb", "sdc"}));
    EXPECT_TRUE(board.root.exists("/media/sdb/keep.bsv"));
    EXPECT_EQ(Ran("rm"), QStringList());
}

TEST_F(StorageTest, MenuOpensOnTheStoreAloneOrOnTheDriveListAndFollowsKeys) {
    Put(Store("a.bsv"));
    Put(Store("b.bsv"));
    Open();
    EXPECT_EQ(Storage()->Directory(), StorePaths::UserStore) << "only C:: opened at once";
    EXPECT_EQ(Storage()->PathText(), "C:/");
    EXPECT_EQ(Listed(), (QStringList{Store("a.bsv"), Store("b.bsv")}));
    EXPECT_EQ(Storage()->Cell(4)->GetName(), QString("Batch Opt"));
    EXPECT_NE(dynamic_cast<CNullButton*>(Storage()->Cell(3)), nullptr) << "no disk: no Export";
    ui->OnKey(KEY_STORAGE);
    EXPECT_NE(CSysParam::GetTopMenu(), SysParam.pStorage) << "pressed again: back to the channel";

    Disk("sda");
    Put("/media/sda/x.bsv");
    Open();
    EXPECT_TRUE(Storage()->IsTopView());
    EXPECT_EQ(Storage()->Title(), "C:");
    EXPECT_EQ(Storage()->Cell(0)->GetName(), QString("OK"));
    // Two drives are listed, so two steps down go from C: to D: and back to C:. One step up from
    // there wraps to D:, which OK then opens.
    Key(KEY_KNOB_DOWN);
    Key(KEY_KNOB_DOWN);
    EXPECT_EQ(Storage()->DriveIndex(), 0) << "wraps around";
    Key(KEY_KNOB_UP);
    Key(KEY_F1);  // OK
    EXPECT_EQ(Storage()->Title(), "D:");
    EXPECT_EQ(Listed(), QStringList{"/media/sda/x.bsv"});
    EXPECT_EQ(Storage()->Cell(3)->GetName(), QString("Import"));
    Key(KEY_LEFT);
    EXPECT_TRUE(Storage()->IsTopView());
    Key(KEY_OK);
    // A key the menu has no use for is reported as not handled, so the caller can still act on it.
    EXPECT_EQ(Key(KEY_SINE), RUN_NOT_HANDLED);
}

TEST_F(StorageTest, ScreenshotsListUnderImgAndUpperCaseWavesListButDoNotLoad) {
    Put(Store("DDS_CutScreen/CutScreen001.png"));
    Put(Store("WAVE.BSV"), "[HEAD]: t\r\n[DATA]:2\r\n\x01\x00\x02\x00");
    Put(Store("a/b/c/too-deep.bsv"));
    Open();
    EXPECT_EQ(Listed(), QStringList{Store("WAVE.BSV")}) << "two folder levels below the root, no deeper";
    const QString arbBefore = SysParam.GetArbFileInfo(CH1).filePath();
    // The key itself succeeds and leaves the file selected, yet the channel's waveform path stays
    // as it was: listing ignores the case of the extension, loading does not.
    EXPECT_EQ(Key(KEY_F3), RUN_OK);
    EXPECT_EQ(SysParam.GetArbFileInfo(CH1).filePath(), arbBefore);
    EXPECT_EQ(Storage()->Selection().size(), 1);

    // The kind is set directly, so the menu has to be opened anew before its list follows.
    SysParam.StorageKind = STORAGE_IMG;
    Open();
    EXPECT_EQ(Listed(), QStringList{Store("DDS_CutScreen/CutScreen001.png")});
}

TEST_F(StorageTest, BatchOptSelectsAllThenNoneAndDeleteTakesOnlyTheCurrentListsFiles) {
    Put(Store("a.bsv"));
    Put(Store("b.bsv"));
    Put(Store("c.set"));
    Open();
    Key(KEY_F5);
    // The kind at power-up is STORAGE_BSV, so c.set is not in the list and is not selected with
    // the rest.
    EXPECT_EQ(Storage()->Selection().size(), 2);
    EXPECT_EQ(Storage()->Cell(4)->IntValue(), 1) << "reads Select None";
    Key(KEY_F5);
    EXPECT_TRUE(Storage()->Selection().isEmpty());
    Key(KEY_OK);  // a.bsv
    EXPECT_EQ(Storage()->Selection().size(), 1);
    Key(KEY_OK);
    EXPECT_TRUE(Storage()->Selection().isEmpty()) << "OK toggles";
    // The cursor moves before the selection is made, so the deletion that follows must go by the
    // selected b.bsv and leave its neighbour a.bsv alone.
    Key(KEY_KNOB_DOWN);
    Key(KEY_OK);  // b.bsv
    Key(KEY_F6);
    EXPECT_TRUE(board.root.exists(Store("a.bsv")));
    EXPECT_FALSE(board.root.exists(Store("b.bsv")));
    EXPECT_TRUE(board.root.exists(Store("c.set")));
    EXPECT_EQ(Listed(), QStringList{Store("a.bsv")});
}

TEST_F(StorageTest, SaveWritesIntoTheRootOrTheCursorFilesFolderAndRefusesNamesLeavingIt) {
    SysParam.StorageKind = STORAGE_SET;
    Open();
    // With nothing listed there is no cursor file to take a folder from, so this save must land in
    // the store's root.
    ASSERT_TRUE(Listed().isEmpty());
    TypeName("first");
    EXPECT_EQ(Key(KEY_F2), RUN_OK);
    EXPECT_EQ(board.root.read(Store("first.set")), Image());
    const struct stat mode = [&] {
        struct stat st{};
        ::stat(board.root.file(Store("first.set")).toUtf8().constData(), &st);
        return st;
    }();
    // The mask drops the file type bits. The permissions matter because temporary files are
    // commonly created as 0600, which other users could not read after a rename.
    EXPECT_EQ(mode.st_mode & 0777, 0644u);

    Put(Store("sub/old.set"), "old");
    Open();
    CursorTo(Store("sub/old.set"));
    TypeName("second");
    Key(KEY_F2);
    EXPECT_TRUE(board.root.exists(Store("sub/second.set")));
    EXPECT_EQ(board.root.read(Store("sub/old.set")), "old");

    // An empty name, a parent path, a subfolder path and the parent itself: each must be refused
    // before any file is made.
    for (const char* name : {"", "../up", "a/b", ".."}) {
        TypeName(name);
        // The fixture's record of boxes grows through the whole test, so it is emptied to leave
        // just the box of this name.
        boxes.clear();
        EXPECT_EQ(Key(KEY_F2), RUN_INVALID) << name;
        EXPECT_EQ(boxes, QStringList{"Message|The set value is invalid.|"}) << name;
    }
    // From the root, "../up" would land here; from "sub" it would land in the root, which the next
    // comparison covers.
    EXPECT_FALSE(board.root.exists("/media/mmcblk0p3/up.set"));
    EXPECT_EQ(Entries(board.root.file(Store(""))), (QStringList{"first.set", "sub"}));

    // A link of that name is replaced, its target left alone.
    Put("/outside.set", "outside");
    QFile::remove(board.root.file(Store("first.set")));
    ASSERT_TRUE(QFile::link(board.root.file("/outside.set"), board.root.file(Store("first.set"))));
    Put(Store("z.set"), "z");
    Open();
    // Files of the root come before those of subfolders, so z.set is the first entry and its
    // folder is the root. Without it the first entry would be sub/old.set, and the save would go
    // beside that file and miss the link.
    ASSERT_EQ(Listed(), (QStringList{Store("z.set"), Store("sub/old.set"), Store("sub/second.set")}))
        << "the link is not listed";
    TypeName("first");
    Key(KEY_F2);
    // Writing through the link would have altered this file; replacing the link itself leaves it
    // as it was.
    EXPECT_EQ(board.root.read("/outside.set"), "outside");
    EXPECT_FALSE(QFileInfo(board.root.file(Store("first.set"))).isSymLink());
    EXPECT_EQ(board.root.read(Store("first.set")), Image());
}

// Builds a wave file: a text header with the point count, then one 16-bit sample per point in the
// host's byte order. The samples form a sawtooth from -2000 to at most 1999: point 0 gives -2000,
// point 108 gives 3996 - 2000 = 1996, and point 109 wraps to 33 - 2000 = -1967.
QByteArray Bsv(int points) {
    QByteArray out = "[HEAD]: test\r\n[DATA]:" + QByteArray::number(points) + "\r\n";
    for (int i = 0; i < points; ++i) {
        const short v = short(i * 37 % 4000 - 2000);
        out.append(reinterpret_cast<const char*>(&v), 2);
    }
    return out;
}

TEST_F(StorageTest, BrowserPicksTheKindAndLoadPutsAWaveOnTheTopChannel) {
    Put(Store("w.bsv"), Bsv(3000));
    Put(Store("s.set"), Image());
    Open();
    // The opener is a static hook shared by all choice items. It is replaced by one that picks the
    // settings kind at once, and put back as soon as the key has been handled.
    const auto saved = CParamStr::PopListOpener;
    CParamStr::PopListOpener = [](QWidget*, int, int, QVector<CMyStr*>&) { return int(STORAGE_SET); };
    // With a single file the step down has nowhere else to go; OK then selects it, so there is a
    // selection for Browser to clear.
    Key(KEY_KNOB_DOWN);
    Key(KEY_OK);
    Key(KEY_F1);
    CParamStr::PopListOpener = saved;
    EXPECT_EQ(SysParam.StorageKind, STORAGE_SET);
    EXPECT_EQ(Listed(), QStringList{Store("s.set")});
    EXPECT_TRUE(Storage()->Selection().isEmpty()) << "Browser clears the selection";
    EXPECT_EQ(Storage()->Cursor(), 0);

    SysParam.StorageKind = STORAGE_BSV;
    Open();
    EXPECT_EQ(Key(KEY_F3), RUN_OK);
    // Loading does more than read samples: it also switches the channel to the arbitrary wave in
    // continuous mode and brings up that channel's menu.
    EXPECT_EQ(HWinfo.Ch[0].BaseWave, WAVE_ARB);
    EXPECT_EQ(HWinfo.Ch[0].WorkMode, WORK_CONTINUOUS);
    EXPECT_EQ(SysParam.GetArbLen(CH1), 3000);
    EXPECT_EQ(CSysParam::GetTopMenu(), SysParam[0][SLOT_ARB]);
}

TEST_F(StorageTest, LoadTakesAGoodSettingsFileAndAPatternThroughTheirCheckers) {
    // Image restores the live settings after building the file, so the frequency 4321 can reach
    // HWinfo only through the load.
    Put(Store("good.set"), Image([](HWinfoRecord& r) { r.Ch[0].Frequency = 4321; }));
    Put(Store("p.ddf"), Ddf(16));
    SysParam.StorageKind = STORAGE_SET;
    Open();
    EXPECT_EQ(Key(KEY_F3), RUN_OK);
    EXPECT_EQ(HWinfo.Ch[0].Frequency, 4321);

    SysParam.StorageKind = STORAGE_DDF;
    Open();
    ASSERT_EQ(Listed(), QStringList{Store("p.ddf")});
    EXPECT_EQ(Key(KEY_F3), RUN_OK);
    EXPECT_EQ(HWinfo.DigitalType, int(CDigital::DArb));
    EXPECT_EQ(CSysParam::GetTopMenu(), SysParam.pDigital);
    // The digital panel goes with the window: its items must not stay focused.
    ui->OnKey(KEY_SINE);
}

// Each file is refused whole: the box with text 106, result 9, and neither
// the settings nor "Parm.dat" change by one byte.
TEST_F(StorageTest, CorruptedSettingsFilesAreRefusedAndChangeNothing) {
    const QByteArray good = Image();
    // Inverts one bit of a copy and leaves the check word as it was, so the two no longer agree.
    auto flip = [&](int at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x10);
        return b;
    };
    QByteArray otherBuild = good;
    const int stamp = int(offsetof(HWinfoRecord, BuildStamp));
    // One bit of the build stamp is changed, and Rechecked later renews the check word, leaving
    // the stamp as the reason to refuse the file.
    otherBuild[stamp] = char(otherBuild[stamp] ^ 1);
    // The first three cases damage the bytes or the length. The others have a matching check word,
    // since the image is taken after the change or rechecked, so they get past that test and must
    // be caught by their content.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"an even byte flipped", flip(700)},
        {"2139 bytes", good.left(2139)},
        {"2141 bytes", good + '\0'},
        {"another build", Rechecked(otherBuild)},
        {"a NaN frequency", Image([](HWinfoRecord& r) { r.Ch[0].Frequency = std::nan(""); })},
        {"screen saver 9", Image([](HWinfoRecord& r) { r.ScreenSaver = 9; })},
        {"an unterminated path", Image([](HWinfoRecord& r) { std::memset(r.Ch[0].ArbFile, 'a', sizeof r.Ch[0].ArbFile); })},
        {"an address with a command", Image([](HWinfoRecord& r) { std::strcpy(r.LanIp, "1.2.3.4;reboot"); })},
    };
    SysParam.StorageKind = STORAGE_SET;
    // Time passes first so that Parm.dat is written before its bytes become the reference; an
    // ordinary pending save would otherwise look like a change caused by a bad file.
    Run(1000);
    const QByteArray parm = board.root.read(kParmDatPath);
    ASSERT_FALSE(parm.isEmpty());
    for (const auto& c : cases) {
        Put(Store("bad.set"), c.bytes);
        Open();
        ASSERT_EQ(Listed(), QStringList{Store("bad.set")}) << c.what;
        const HWinfoRecord before = HWinfo;
        boxes.clear();
        EXPECT_EQ(Key(KEY_F3), RUN_LOAD_REFUSED) << c.what;
        EXPECT_EQ(boxes, QStringList{FileErrorBox()}) << c.what;
        // A bytewise comparison also covers fields a test might forget to name, and it works for a
        // NaN, which compares unequal to itself.
        EXPECT_EQ(std::memcmp(&before, &HWinfo, sizeof before), 0) << c.what;
        // Parm.dat is compared after more time has passed, so a delayed save of wrongly accepted
        // settings would be caught too.
        Run(1000);
        EXPECT_EQ(board.root.read(kParmDatPath), parm) << c.what;
        ui->OnKey(KEY_STORAGE);
    }
}

TEST_F(StorageTest, ARefusedPatternShowsText106AndChangesNothing) {
    QByteArray bad = Ddf(16);
    // One inverted bit in an otherwise good pattern; the same generator's output loads in the test
    // above, so this bit alone causes the refusal.
    bad[70] = char(bad[70] ^ 1);
    Put(Store("bad.ddf"), bad);
    SysParam.StorageKind = STORAGE_DDF;
    Open();
    const int type = HWinfo.DigitalType;
    EXPECT_EQ(Key(KEY_F3), RUN_LOAD_REFUSED);
    EXPECT_EQ(boxes, QStringList{FileErrorBox()});
    EXPECT_EQ(HWinfo.DigitalType, type);
    EXPECT_EQ(CSysParam::GetTopMenu(), SysParam.pStorage);
}

// Links (to a file, to a folder, in a loop), a name that is not UTF-8, a
// FIFO and a 3 GB sparse file named like a settings file: none is listed
// that leads off the disk, and none can hang or change the instrument.
TEST_F(StorageTest, AHostileDiskListsNothingOutsideItAndLoadsNothingBad) {
    Disk("sda");
    Put("/secret/inside.set", Image());
    const QString d = board.root.file("/media/sda");
    ASSERT_TRUE(QFile::link(board.root.file("/secret/inside.set"), d + "/link.set"));
    ASSERT_TRUE(QFile::link(board.root.file("/secret"), d + "/folder"));
    // The link points back at the folder that contains it, so a scan that followed links would
    // meet the same files again at each level.
    ASSERT_TRUE(QFile::link(d, d + "/loop"));
    Put("/media/sda/ok.set", "x");
    // The single byte E9 followed by a dot is not valid UTF-8. The name is built as raw bytes and
    // created with open(), since a QString path would be encoded as something else.
    const QByteArray latin1 = QFile::encodeName(d) + "/caf\xe9.set";
    ::close(::open(latin1.constData(), O_CREAT | O_WRONLY, 0644));
    QDir().mkpath(d + "/sub");
    // The byte FF occurs nowhere in valid UTF-8, so this tests a folder whose own name cannot be
    // spelled, with a settings file inside.
    const QByteArray badFolder = QFile::encodeName(d) + "/sub/\xff";
    ::mkdir(badFolder.constData(), 0755);
    ::close(::open((badFolder + "/hidden.set").constData(), O_CREAT | O_WRONLY, 0644));
    // Opening a FIFO for reading blocks until a writer appears, so merely trying this entry could
    // hang the menu.
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/fifo.set").constData(), 0644), 0);
    {
        QFile sparse(d + "/huge.set");
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // 3 << 30 is 3221225472 bytes, beyond the 2147483647 of a signed 32-bit size. The file
        // takes up almost no disk space, but reading it whole would need all that memory.
        ASSERT_TRUE(sparse.resize(3LL << 30));
    }
    SysParam.StorageKind = STORAGE_SET;
    Open();
    Key(KEY_KNOB_DOWN);
    Key(KEY_OK);
    // The huge file is listed because it is a regular file with a proper name; its size counts at
    // loading, where it is refused.
    EXPECT_EQ(Listed(), (QStringList{"/media/sda/huge.set", "/media/sda/ok.set"}));
    const HWinfoRecord before = HWinfo;
    for (const char* f : {"/media/sda/huge.set", "/media/sda/ok.set"}) {
        CursorTo(f);
        boxes.clear();
        EXPECT_EQ(Key(KEY_F3), RUN_LOAD_REFUSED) << f;
        EXPECT_EQ(boxes, QStringList{FileErrorBox()}) << f;
    }
    EXPECT_EQ(std::memcmp(&before, &HWinfo, sizeof before), 0);
    // An import takes what the list shows: ok.set, still selected by its load.
    QFile::remove(d + "/huge.set");
    Open();
    Key(KEY_KNOB_DOWN);
    Key(KEY_OK);
    ASSERT_EQ(Storage()->Selection().size(), 1);
    Key(KEY_F4);
    EXPECT_EQ(Entries(board.root.file(Store(""))), QStringList{"ok.set"});
    EXPECT_EQ(board.root.read("/secret/inside.set"), Image());
    // Names the temporary root's removal cannot spell.
    ::unlink(latin1.constData());
    ::unlink((badFolder + "/hidden.set").constData());
    ::rmdir(badFolder.constData());
}

TEST_F(StorageTest, ExportGoesToTheFirstDiskAndImportToTheStoreWithProgress) {
    // Static so that the lambda can reach it without a capture; cleared because a static keeps its
    // content if the test runs again in the same process.
    static QList<int> shown;
    shown.clear();
    CStorage::ProgressShown = [](int p) { shown << p; };
    QByteArray big(262144, '\0');
    // The first term repeats every 256 bytes and the second adds one per 4096-byte block: byte 0
    // is 0 and byte 4096 is 1. The 64 blocks therefore all differ, and a copy that swapped,
    // repeated or dropped one would not match.
    for (int i = 0; i < big.size(); ++i) big[i] = char(i * 13 + i / 4096);
    Put(Store("one.bsv"), big);
    Put(Store("two.bsv"), big);
    // Created in reverse order, so the export's choice of sda shows that the first disk goes by
    // name and not by age.
    Disk("sdb");
    Disk("sda");
    Open();
    Key(KEY_OK);  // C:
    Key(KEY_F5);  // select all
    EXPECT_EQ(Key(KEY_F4), RUN_OK);
    // Progress runs over both files together, 524288 bytes, and does not start again at the
    // second. It stops at 99 while copying, and 100 comes last.
    EXPECT_EQ(shown, (QList<int>{24, 49, 74, 99, 100}));
    EXPECT_EQ(board.root.read("/media/sda/one.bsv"), big);
    EXPECT_EQ(board.root.read("/media/sda/two.bsv"), big);
    EXPECT_FALSE(board.root.exists("/media/sdb/one.bsv"));
    EXPECT_EQ(ui->TopMsg, "It has been stored in the external memory.");
    // The exact list of entries also shows that no temporary file stays behind on the disk.
    EXPECT_EQ(Entries(board.root.file("/media/sda")), (QStringList{"one.bsv", "two.bsv"}));
    EXPECT_EQ(Ran("cp") + Ran("sh") + Ran("sync"), QStringList()) << "no command copies";

    Put("/media/sda/three.bsv", "three");
    Key(KEY_LEFT);
    Key(KEY_KNOB_DOWN);
    Key(KEY_OK);  // D:
    ASSERT_EQ(Storage()->Title(), "D:");
    CursorTo("/media/sda/three.bsv");
    Key(KEY_OK);
    EXPECT_EQ(Key(KEY_F4), RUN_OK);
    EXPECT_EQ(board.root.read(Store("three.bsv")), "three");
    EXPECT_EQ(ui->TopMsg, "It has been saved to the machine.");
}

TEST_F(StorageTest, ACopyFailingPartWayKeepsTheOldTargetAndLeavesNoTemporary) {
    Put(Store("big.bsv"), QByteArray(5000, 'n'));
    Disk("sda");
    Put("/media/sda/big.bsv", "the old one");
    Open();
    Key(KEY_OK);
    Key(KEY_OK);  // big.bsv
    RUN_INFO r;
    {
        // The limit lasts for this block alone: the files laid out above are already written, and
        // the checks below run without it.
        FileSizeLimit limit;
        WithBoxes({}, [&] { r = SysParam.Onkey(KEY_F4, 1); });
    }
    EXPECT_EQ(r, RUN_LOAD_REFUSED);
    EXPECT_EQ(boxes, QStringList{FileErrorBox()});
    // The old content survives because new data must not go into the target until the copy is
    // complete; truncating the target first would lose it.
    EXPECT_EQ(board.root.read("/media/sda/big.bsv"), "the old one");
    EXPECT_EQ(Entries(board.root.file("/media/sda")), QStringList{"big.bsv"});
    EXPECT_NE(ui->TopMsg, "It has been stored in the external memory.");
}

// The usage text labels its bar and stands inside it, clear of the bar's
// frame at both ends, for the widest texts that sizes give. The outline runs along the
// bar's rectangle and one column right of it and one row below it.
TEST_F(StorageTest, EveryUsageTextStandsInsideItsBarClearOfTheFrame) {
    constexpr int kFrameGap = 3;
    Disk("sda", 800000000, 200000000);
    Disk("sdb", 999000000, 0);
    // A disk with nothing free shows the same figure twice, which gives the longest text:
    // 9999999000000 bytes reads 9999.999 on both sides.
    Disk("sdc", 9999999000000, 0);
    Storage()->updateUSB("", false);
    const QStringList texts = {"6.000/8.000GB", "600/800MB", "999/999MB", "9999.999/9999.999GB"};
    // Ends the test if the list has another length, since the loop indexes drives and texts in
    // parallel.
    ASSERT_EQ(CStorage::drive.size(), texts.size());
    const QFontMetrics m = Storage()->fontMetrics();
    for (int i = 0; i < texts.size(); ++i) {
        const SDiscDescribe& d = CStorage::drive[i];
        ASSERT_EQ(d.info, texts[i]);
        const CStorage::DriveRow r = Storage()->DriveRowAt(i);
        const QRect laid = m.boundingRect(r.usage, Qt::AlignCenter, d.info);
        // tightBoundingRect measures from the baseline origin, so the ink is shifted to the left
        // edge of the laid-out text and down by the ascent to its baseline.
        const QRect ink = m.tightBoundingRect(d.info).translated(laid.left(), laid.top() + m.ascent());
        // The outline covers one column more than the rectangle's width. With left 100 and width
        // 80 it stands in columns 100 and 180, so the inside starts at 101, is 79 wide and ends at
        // 179; the rows work the same way.
        const QRect inside(r.bar.left() + 1, r.bar.top() + 1, r.bar.width() - 1, r.bar.height() - 1);
        const std::string what = d.name.toStdString() + " \"" + d.info.toStdString() + "\"";
        // The difference is the number of free columns: ink from 104 with the inside from 101
        // leaves 101, 102 and 103 free, which is just enough.
        EXPECT_GE(ink.left() - inside.left(), kFrameGap) << what << " from column " << ink.left() << ", inside the bar from " << inside.left();
        EXPECT_GE(inside.right() - ink.right(), kFrameGap) << what << " to column " << ink.right() << ", inside the bar to " << inside.right();
        // The bar is 20 rows high: the slash of a 14-px font keeps two free.
        EXPECT_GE(ink.top() - inside.top(), 2) << what << " from row " << ink.top() << ", inside the bar from " << inside.top();
        EXPECT_GE(inside.bottom() - ink.bottom(), 2) << what << " to row " << ink.bottom() << ", inside the bar to " << inside.bottom();
        EXPECT_GE(r.bar.left(), r.name.left() + m.horizontalAdvance(d.name)) << what << ": the bar after the name";
    }
}

TEST_F(StorageTest, ADiskRemovedWhileItsFilesShowFallsBackToTheDriveList) {
    Disk("sda");
    Disk("sdb");
    Put("/media/sdb/x.bsv");
    Open();
    // One step up from C: wraps to the last drive, which is E: for sdb.
    Key(KEY_KNOB_UP);  // E:
    Key(KEY_OK);
    ASSERT_EQ(Storage()->Title(), "E:");
    QDir(board.root.file("/media/sdb")).removeRecursively();
    // The rescan leaves two drives, so the index 2 that E: had would point past the end of the
    // list; the view, the drive index and the file cursor all have to be reset.
    Storage()->updateUSB("", false);
    EXPECT_TRUE(Storage()->IsTopView());
    EXPECT_EQ(Storage()->DriveIndex(), 0);
    EXPECT_EQ(Storage()->Cursor(), 0);
}

}  // namespace

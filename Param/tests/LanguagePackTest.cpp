/*
 * Runs the language packs through a temporary root, from writing and loading to damage, choice by
 * position and switching. Each test starts with a first start that writes the packs and loads
 * English, whose texts and file bytes are kept as the reference. Tests then alter the folder or a
 * pack, load through LoadLPK or InitLanguage, and read the result back from the global text store.
 * That store outlives a single load, so a test empties it or loads another language wherever
 * leftover texts could pass for a result.
 */
#include "Param/texts/CLan.h"
#include "Param/texts/LangTable.h"
#include "Param/texts/LpkHead.h"
#include "core/record/HWinfo.h"
#include "testsupport/TempRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

const QString kEnglish = "/home/Language/English.lpk";
const QString kChinese = QString::fromUtf8("/home/Language/简体中文.lpk");
const QString kKorean = QString::fromUtf8("/home/Language/한국어.lpk");

// Standard CRC-32, bit by bit, of the bytes at even positions.
uint32_t EvenBytesCrc(const QByteArray& bytes) {
    uint32_t h = 0xFFFFFFFFu;
    // Callers pass the pack from byte 4 on. Since 4 is even, even positions here are even
    // positions in the file too.
    for (int i = 0; i < bytes.size(); i += 2) {
        h ^= uint8_t(bytes[i]);
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) h = (h >> 1) ^ (0xEDB88320u & (0u - (h & 1)));
    }
    return ~h;
}

LPK_HEAD HeadOf(const QByteArray& pack) {
    LPK_HEAD head;
    // The pack must hold at least a whole head, as the copy does not check its length.
    std::memcpy(&head, pack.constData(), sizeof head);
    return head;
}

// Changes the head and rewrites the check word, so only the check under test
// can refuse the pack.
template <typename Change>
QByteArray Patched(const QByteArray& pack, Change change) {
    LPK_HEAD head = HeadOf(pack);
    change(head);
    head.crc = 0;
    QByteArray out = pack;
    out.replace(0, sizeof head, QByteArray(reinterpret_cast<const char*>(&head), sizeof head));
    // The sum starts after the check word, which must be the first four bytes of the head. Both
    // replacements keep the length, so a size mismatch can come only from the caller's pack or its
    // changed dataSize.
    head.crc = EvenBytesCrc(out.mid(4));
    return out.replace(0, 4, QByteArray(reinterpret_cast<const char*>(&head.crc), 4));
}

std::vector<std::string> StoreTexts() {
    std::vector<std::string> texts;
    // The texts are copied, because the next load overwrites the store that the slots point into.
    for (const char* slot : LanMemMap) texts.emplace_back(slot);
    return texts;
}

class Packs : public ::testing::Test {
protected:
    void SetUp() override {
        // The parent folder has to exist beforehand, since the start creates only the last level,
        // Language.
        QDir().mkpath(root.file("/home"));
        CLan().InitLanguage(true, 0);
        english = StoreTexts();
        englishPack = root.read(kEnglish);
    }
    bool Load(const QString& path) { return CLan::LoadLPK(path, LanMemMap, LanMapCount, LanMem, LanMemSize); }
    // Empties the pool and the map, so a load that does nothing cannot pass on the texts of an
    // earlier one.
    static void Reset() {
        CLan lan;
        lan.InitMemHead(LanMem);
        std::memset(LanMem, 0, sizeof LanMem);
        CLan::ClearLanMap(LanMemMap, LanMapCount);
    }
    // A pack of our own: every short text and menu name set to a marked text.
    void WriteMarkedPack(const QString& path, const char* mark) {
        Reset();
        CLan lan;
        lan.InitMemHead(LanMem);
        std::vector<std::string> texts(LanMapCount);
        lan.SetLanguage(0, "");
        // Each slot but the first gets the mark and its own number, aliases and helps included:
        // with "Z", slot 103 reads "Z103". Building the pack also leaves these texts in the store,
        // so tests load another pack before they expect English.
        for (int i = 1; i < LanMapCount; ++i) {
            texts[i] = std::string(mark) + std::to_string(i);
            lan.SetLanguage(i, texts[i].c_str());
        }
        CLan::MakeLPK(path, "", LanMemMap, LanMapCount, LanMem, lan.MemValidSize());
    }

    TempRoot root;
    std::vector<std::string> english;
    QByteArray englishPack;
};

}  // namespace

TEST_F(Packs, StartWritesTheFourPacksIntoAMissingFolder) {
    // The sorted order fixes the positions that later tests use: English 0, simplified Chinese 1,
    // traditional Chinese 2, Korean 3.
    QStringList names = QDir(root.file("/home/Language")).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    EXPECT_EQ(names, QStringList({"English.lpk", QString::fromUtf8("简体中文.lpk"), QString::fromUtf8("繁體中文.lpk"),
                                  QString::fromUtf8("한국어.lpk")}));
    EXPECT_STREQ(*CLan::TStr(LAN_INDEX(103)), "The set Value is out of range.");
}

TEST_F(Packs, EnglishPackLayoutAndCheckWord) {
    const LPK_HEAD head = HeadOf(englishPack);
    // The head takes 2896 bytes and the pool follows directly, so pool offset 0 is file byte 2896.
    EXPECT_EQ(englishPack.size(), 2896 + head.dataSize);
    EXPECT_EQ(head.dataSize % 2, 0);
    // The name field is 64 bytes filled up with zeros: 7 letters and 57 zeros.
    EXPECT_EQ(QByteArray(head.name, 64), QByteArray("English") + QByteArray(57, '\0'));
    EXPECT_EQ(QByteArray(head.extra, 64), QByteArray(64, '\0'));
    EXPECT_EQ(head.count, 689);
    EXPECT_EQ(head.offset[0], 0);
    // Empty texts share offset 0, where the pool holds a lone terminator. Slots 0 and 98 both
    // point there.
    EXPECT_EQ(head.offset[98], 0);
    EXPECT_EQ(englishPack[2896], '\0');
    EXPECT_EQ(head.crc, EvenBytesCrc(englishPack.mid(4)));
}

TEST_F(Packs, RoundTripGivesEverySlotBack) {
    Reset();
    ASSERT_TRUE(Load(kEnglish));
    EXPECT_EQ(StoreTexts(), english);
    EXPECT_STREQ(*CLan::MStr(MSTR_INDEX(30))->name, "Inverse\nTrig");
}

TEST_F(Packs, OnlyEvenPoolBytesAreChecked) {
    const int pool = 2896;
    QByteArray odd = englishPack, even = englishPack;
    // Pool byte 5 is file byte 2901, an odd position outside the sum, so this change still loads.
    // Pool byte 6 is file byte 2902 and is caught.
    odd[pool + 5] = char(odd[pool + 5] ^ 0x40);
    even[pool + 6] = char(even[pool + 6] ^ 0x40);
    EXPECT_EQ(EvenBytesCrc(odd.mid(4)), HeadOf(englishPack).crc);
    EXPECT_NE(EvenBytesCrc(even.mid(4)), HeadOf(englishPack).crc);
    root.write(kEnglish, odd);
    EXPECT_TRUE(Load(kEnglish));
    root.write(kEnglish, even);
    EXPECT_FALSE(Load(kEnglish));
}

// Each damaged English pack is refused without harm and the built-in English
// table takes its place; its pack is written again.
TEST_F(Packs, DamagedPacksAreRefusedAndEnglishIsRebuilt) {
    QByteArray flipped = englishPack;
    // Offset 2 is even, so the check word covers the flipped bit.
    flipped[2896 + 2] = char(flipped[2896 + 2] ^ 1);
    // The last text loses its terminator: the pool's final bytes become text.
    QByteArray unterminated = englishPack;
    unterminated.replace(unterminated.size() - 2, 2, "xy");
    // Slot 7 now points at the "x", inside the data but with no zero before the end. The check
    // word is rewritten, leaving the missing terminator as the reason for refusal.
    unterminated = Patched(unterminated, [](LPK_HEAD& h) { h.offset[7] = h.dataSize - 2; });
    struct Case { const char* what; QByteArray pack; };
    // Packs that go through Patched carry a matching check word and so reach the checks on offsets
    // and sizes. The oversized case really appends 51202 bytes, so that the file length agrees
    // with its head.
    const Case cases[] = {
        {"one flipped byte", flipped},
        {"truncated by one byte", englishPack.left(englishPack.size() - 1)},
        {"shorter than the head", englishPack.left(2000)},
        {"one byte longer", englishPack + QByteArray(1, '\0')},
        {"empty file", QByteArray()},
        {"offset at the end of the data", Patched(englishPack, [](LPK_HEAD& h) { h.offset[103] = h.dataSize; })},
        {"offset far outside", Patched(englishPack, [](LPK_HEAD& h) { h.offset[5] = 0x7ffffff0; })},
        {"negative offset", Patched(englishPack, [](LPK_HEAD& h) { h.offset[688] = -4; })},
        {"text not terminated in the data", unterminated},
        {"negative data size", Patched(englishPack, [](LPK_HEAD& h) { h.dataSize = -2; })},
        {"data size beyond the pool", Patched(englishPack.left(2896) + QByteArray(51202, '\0'),
                                              [](LPK_HEAD& h) { h.dataSize = 51202; })},
    };
    for (const Case& c : cases) {
        root.write(kEnglish, c.pack);
        EXPECT_FALSE(Load(kEnglish)) << c.what;
        // The store is emptied between the refused load and the start, so the English texts
        // compared below must come from the rebuild.
        Reset();
        CLan().InitLanguage(false, 0);
        EXPECT_EQ(StoreTexts(), english) << c.what;
        // The rebuilt pack must equal the first one byte for byte, not just load to the same
        // texts.
        EXPECT_EQ(root.read(kEnglish), englishPack) << c.what;
    }
}

TEST_F(Packs, AShortCountFillsOnlyItsSlots) {
    // A count of 100 fills slots 0 to 99. Slot 103 keeps the empty text from the reset although
    // the head still carries an offset for it.
    root.write(kEnglish, Patched(englishPack, [](LPK_HEAD& h) { h.count = 100; }));
    Reset();
    ASSERT_TRUE(Load(kEnglish));
    EXPECT_STREQ(*CLan::TStr(LAN_INDEX(99)), "The set value is invalid.");
    EXPECT_STREQ(*CLan::TStr(LAN_INDEX(103)), "");
    EXPECT_STREQ(*CLan::MStr(MSTR_INDEX(12))->name, "");
}

TEST_F(Packs, ARefusedChosenPackIsRebuiltFromItsTable) {
    const QByteArray chinese = root.read(kChinese);
    QByteArray damaged = chinese;
    // The first pool byte is at an even position, so the check word no longer fits.
    damaged[2896] = char(damaged[2896] ^ 0x21);
    root.write(kChinese, damaged);
    CLan().InitLanguage(false, 1);
    EXPECT_EQ(root.read(kChinese), chinese);
    CLan().MakeLPKChinese();
    const std::vector<std::string> builtIn = StoreTexts();
    // The start above repaired the file, so it is damaged again before the loaded texts are
    // compared with the built-in table.
    root.write(kChinese, damaged);
    CLan().InitLanguage(false, 1);
    EXPECT_EQ(StoreTexts(), builtIn);
}

TEST_F(Packs, ASettingPastTheListLoadsEnglishOrBuildsIt) {
    // Without Korean three packs remain at positions 0 to 2, which makes 3 the first setting past
    // the list.
    QFile::remove(root.file(kKorean));
    for (int setting : {3, 17, -1}) {
        // Chinese is loaded first, so English texts afterwards cannot be left over from the
        // previous round.
        CLan().InitLanguage(false, 1);  // something else first
        CLan().InitLanguage(false, setting);
        EXPECT_EQ(StoreTexts(), english) << setting;
    }
    // With English gone as well, two packs remain and 3 is still past the list. The table then has
    // to supply the texts and write the pack again.
    QFile::remove(root.file(kEnglish));
    CLan().InitLanguage(false, 3);
    EXPECT_EQ(StoreTexts(), english);
    EXPECT_EQ(root.read(kEnglish), englishPack);
}

TEST_F(Packs, AnEmptyFolderFallsBackToTheBuiltInTable) {
    // Only the Language folder goes; its parent stays, so the folder can be created again and the
    // English pack written.
    QDir(root.file("/home/Language")).removeRecursively();
    CLan().InitLanguage(false, 0);
    EXPECT_EQ(StoreTexts(), english);
    EXPECT_TRUE(root.exists(kEnglish));
}

TEST_F(Packs, PacksAreChosenByPositionSortedWithCaseIgnored) {
    // Sorted with case, "deutsch" would come after "English".
    WriteMarkedPack("/home/Language/deutsch.lpk", "D");
    WriteMarkedPack("/home/Language/Zulu.lpk", "Z");
    // The order is now deutsch, English, Zulu, at positions 0, 1 and 2.
    CLan().InitLanguage(false, 0);
    EXPECT_STREQ(*CLan::TStr(LAN_INDEX(103)), "D103");
    CLan().InitLanguage(false, 1);
    EXPECT_EQ(StoreTexts(), english);
    CLan().InitLanguage(false, 2);
    EXPECT_STREQ(*CLan::TStr(LAN_INDEX(103)), "Z103");
}

TEST_F(Packs, ASwitchChangesWhatEveryHolderReads) {
    WriteMarkedPack("/home/Language/Zulu.lpk", "Z");
    std::vector<const char**> shorts;
    std::vector<const _MenuTEXT*> menus;
    // The pointers are collected once and never fetched again. A switch must therefore change what
    // the slots hold while the slots and menu records stay at their addresses.
    for (int i = 0; i < LanShortCount; ++i) shorts.push_back(CLan::TStr(LAN_INDEX(i)));
    for (int i = 0; i < LanMenuCount; ++i) menus.push_back(CLan::MStr(MSTR_INDEX(i)));
    CLan().InitLanguage(false, 0);
    ASSERT_STREQ(*shorts[103], "The set Value is out of range.");

    CLan().InitLanguage(false, 1);  // "English", "Zulu", then the CJK names
    // Slot 0 is left out because the marked pack keeps it empty.
    for (int i = 1; i < LanShortCount; ++i) EXPECT_EQ(*shorts[i], "Z" + std::to_string(i));
    for (int i = 0; i < LanMenuCount; ++i) {
        // Name, alias and help of one menu text sit in three neighbouring slots, so each is
        // checked against its own number.
        const int slot = LanShortCount + 3 * i;
        EXPECT_EQ(*menus[i]->name, "Z" + std::to_string(slot)) << i;
        EXPECT_EQ(*menus[i]->alias, "Z" + std::to_string(slot + 1)) << i;
        EXPECT_EQ(*menus[i]->help, "Z" + std::to_string(slot + 2)) << i;
    }
    CLan().InitLanguage(false, 0);
    EXPECT_STREQ(*menus[30]->alias, "Inverse Trig");
}

TEST_F(Packs, AChangeAskedOffTheGuiThreadRunsOnTheGuiThread) {
    WriteMarkedPack("/home/Language/Zulu.lpk", "Z");
    CLan().InitLanguage(false, 0);
    std::thread remote([] { CLan().InitLanguage(false, 1); });
    // The join returns before any event is processed, so the text is still English. The request
    // must not wait for the GUI thread, which is blocked here, or the join would never end.
    remote.join();
    EXPECT_STREQ(*CLan::TStr(LAN_INDEX(103)), "The set Value is out of range.");
    // Processing the events on this thread runs the queued change.
    QCoreApplication::processEvents();
    EXPECT_STREQ(*CLan::TStr(LAN_INDEX(103)), "Z103");
}

TEST_F(Packs, AnUnwritableFolderIsReportedAndTheStartGoesOn) {
    QDir(root.file("/home")).removeRecursively();  // /home/Language cannot be created one level deep
    // The list is static because a lambda used as a plain function pointer cannot capture a local
    // one. It is cleared since it would survive a repeated run.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) { lines << msg; });
    CLan().InitLanguage(true, 0);
    // The previous handler returns before the checks, so messages from here on go their usual way.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(lines.contains("Failed to create the path: /home/Language")) << lines.join('|').toStdString();
    EXPECT_FALSE(root.exists(kEnglish));
    EXPECT_EQ(StoreTexts(), english);
}

TEST_F(Packs, TheSettingRecordChoosesThePack) {
    WriteMarkedPack("/home/Language/Zulu.lpk", "Z");
    const int saved = HWinfo.Language;
    // HWinfo is global, so its language is put back at the end. The checks in between are EXPECTs,
    // which do not leave the test early and skip that step.
    HWinfo.Language = 1;
    CLan().InitLanguage(false);
    EXPECT_STREQ(*CLan::TStr(LAN_INDEX(103)), "Z103");
    HWinfo.Language = 0;
    CLan().InitLanguage(false);
    EXPECT_EQ(StoreTexts(), english);
    HWinfo.Language = saved;
}

TEST_F(Packs, KoreanLoadsByItsPositionAndLeavesSlot159Unset) {
    CLan().InitLanguage(false, 3);
    EXPECT_STREQ(*CLan::TStr(LAN_INDEX(159)), "");
    // An empty slot 159 alone could also mean that nothing was loaded; a slot 99 that differs from
    // English rules out a fallback to English.
    EXPECT_STRNE(*CLan::TStr(LAN_INDEX(99)), "The set value is invalid.");
    EXPECT_EQ(HeadOf(root.read(kKorean)).offset[159], 0);
}

TEST_F(Packs, EnglishAfterKoreanIsTheSamePoolAsEnglishAlone) {
    CLan().MakeLPKEnglish();
    // The whole pool is compared, including bytes past the English texts, so anything Korean left
    // behind would show.
    const QByteArray alone(LanMem, LanMemSize);
    // These are the slot addresses, not their texts: English must also be laid out at the same
    // places in the pool.
    const std::vector<const char*> slotsAlone(LanMemMap, LanMemMap + LanMapCount);
    CLan().MakeLPKKorean();
    CLan().MakeLPKEnglish();
    EXPECT_EQ(QByteArray(LanMem, LanMemSize), alone);
    EXPECT_EQ(std::vector<const char*>(LanMemMap, LanMemMap + LanMapCount), slotsAlone);
}

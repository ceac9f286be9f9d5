/*
 * Checks how InitSYSInfo cuts a text file into the global SYSInfo table, first with made-up files
 * and then through a window's start, and checks the form of the shipped file in between. The table
 * outlives each test, so those that fill it zero it before and after.
 */
#include "shell/menus/SYSInfo.h"
#include "shell/tests/WindowFixture.h"
#include "testsupport/TempRoot.h"

#include <QFile>
#include <QList>
#include <QString>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SysInfoEntries() {
    std::vector<std::string> out;
    for (const char* e : SYSInfo) out.push_back(e);
    return out;
}

}  // namespace

TEST(SYSInfo, ReadsFiveLinesAsThePanelAndTheLinksUseThem) {
    const std::string line150(150, 'a');
    struct Case {
        const char* what;
        bool present;
        std::string file;
        std::vector<std::string> entries;
    };
    // The 150-byte line fills two entries, 119 bytes and the other 31, so four lines are enough
    // there and no ** appears.
    const Case cases[] = {
        {"CR LF lines are cut", true, "P\r\nRV1\r\nH\r\nL\r\nS\r\n", {"P", "RV1", "H", "L", "S"}},
        {"LF-only lines keep their line feed", true, "P\nRV1\nH\nL\nS\n", {"P\n", "RV1\n", "H\n", "L\n", "S\n"}},
        {"a 150-byte line splits at 119", true, line150 + "\r\nRV\r\nH\r\nL\r\n",
         {std::string(119, 'a'), std::string(31, 'a'), "RV", "H", "L"}},
        {"four lines give **", true, "P\r\nRV\r\nH\r\nL\r\n", {"P", "RV", "H", "L", "**"}},
        {"an empty fifth line gives **", true, "P\r\nRV\r\nH\r\nL\r\n\r\n", {"P", "RV", "H", "L", "**"}},
        {"a missing file leaves every entry empty", false, "", {"", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root for each case keeps the missing-file case from finding an earlier file.
        TempRoot root;
        std::memset(SYSInfo, 0, sizeof SYSInfo);
        if (c.present) root.write(kSysInfoPath, QByteArray::fromStdString(c.file));
        InitSYSInfo();
        EXPECT_EQ(SysInfoEntries(), c.entries);
    }
    std::memset(SYSInfo, 0, sizeof SYSInfo);
}

TEST(SYSInfo, TheShippedFileHasFiveShortPrintableLines) {
    QFile f(WAVEGEN_SOURCE_DIR "/data/home/SYSINFO");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    ASSERT_TRUE(all.endsWith("\r\n"));
    // The last CR LF goes first, or the split would give an empty sixth part.
    const QList<QByteArray> lines = all.left(all.size() - 2).split('\n');
    ASSERT_EQ(lines.size(), 5);
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        EXPECT_LE(line.size(), 119) << line.constData();
        for (char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << line.constData();
    }
    EXPECT_TRUE(lines[1].contains("RV"));
    // Five parts and five CR LF pairs together mean that no line ends in a bare line feed.
    EXPECT_EQ(all.count("\r\n"), 5);
}

class SysInfoStartup : public WindowTest {};

TEST_F(SysInfoStartup, TheStartUpReadsTheFileBeforeTheLinksExist) {
    board.root.write(kSysInfoPath, "M\r\nSW RV2\r\nH\r\nL\r\nS\r\n");
    // Cleared just before Start, so the entries can only come from the start-up.
    std::memset(SYSInfo, 0, sizeof SYSInfo);
    Start();
    EXPECT_EQ(SysInfoEntries(), (std::vector<std::string>{"M", "SW RV2", "H", "L", "S"}));
    Stop();
    std::memset(SYSInfo, 0, sizeof SYSInfo);
}

/*
 * Checks which gadget driver commands leave the simulation and run on the host, and which device
 * nodes then are the kernel's instead of the root's. The fixture puts small logging scripts first
 * on PATH, so a real run leaves a line in a trace file, while the command log gets a line either
 * way. The tests change the setting in the environment, send commands through CommandRunner and
 * compare both records with what RealGadgets answers. The last test works without the fixture and
 * leaves the simulation altogether.
 */
#include "platform/seams/CommandRunner.h"
#include "platform/sim/GadgetDrivers.h"
#include "platform/seams/GadgetNode.h"
#include "platform/device/RealGadgets.h"
#include "platform/seams/Root.h"
#include "testsupport/TempRoot.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// A root with stand-ins for "modprobe" and "rmmod" first on PATH: each one
// that runs appends its arguments to a trace, so a real run is seen and the
// PC's own modules are never touched whatever the code under test does.
class RealGadgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // Copied, since the setenv below may invalidate the pointer from getenv. TearDown puts
        // this text back.
        path_ = path ? path : "";
        const QString bin = root_.file("/fakebin");
        QDir().mkpath(bin);
        // The touch script serves the case of a program that is no driver command: had it run, the
        // trace would show it.
        for (const char* prog : {"modprobe", "rmmod", "touch"}) {
            const QString file = bin + "/" + prog;
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Writes the program's name without its folder, then its arguments, so "modprobe
            // hostlink" leaves just that line. This equals CommandRunner's log line for the same
            // command, which lets the tests compare the two directly.
            f.write(QByteArray("#!/bin/sh\necho \"$(basename \"$0\") $*\" >>") + trace().toUtf8() + "\n");
            f.close();
            // Without the execute bit the PATH search would pass over the script and find the
            // host's own program.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        setenv("PATH", (bin.toStdString() + ":" + path_).c_str(), 1);
        unsetenv(RealGadgets::kSetting);
    }
    // The environment and the installed simulation belong to the process, not to the fixture
    // object, so they would carry over into later tests.
    void TearDown() override {
        setenv("PATH", path_.c_str(), 1);
        unsetenv(RealGadgets::kSetting);
        GadgetDrivers::RemoveSimulation();
    }
    QString trace() const { return root_.file("/trace"); }
    // A trace that does not exist reads as empty: no script has run.
    QByteArray ran() const {
        QFile f(trace());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Set(const char* setting) {
        // A null setting removes the variable, while an empty text sets it to nothing; the table
        // below tries both.
        if (setting)
            setenv(RealGadgets::kSetting, setting, 1);
        else
            unsetenv(RealGadgets::kSetting);
    }

    TempRoot root_;
    std::string path_;
};

}  // namespace

// Without the setting the simulation is what it always was: the driver
// commands are only logged and make the stand-in node, the model's node and
// the node a program opens are the root's.
TEST_F(RealGadgetsTest, NothingIsRealWithoutTheSetting) {
    QDir().mkpath(root_.file("/dev"));
    GadgetDrivers::InstallSimulation();
    for (const CommandRunner::Args& cmd :
         {CommandRunner::Args{"modprobe", "hostlink"}, {"modprobe", "g_usbtmc"}, {"rmmod", "-f", "g_usbtmc"}}) {
        SCOPED_TRACE(CommandRunner::LogLine(cmd));
        EXPECT_FALSE(RealGadgets::Command(cmd));
        EXPECT_EQ(CommandRunner::Run(cmd), 0);
    }
    EXPECT_EQ(ran(), QByteArray()) << "a driver command ran for real";
    EXPECT_TRUE(root_.exists("/dev/DDS200M")) << "the stand-in node is made";
    EXPECT_FALSE(RealGadgets::Any());
    EXPECT_EQ(RealGadgets::NodePath("/dev/DDS200M"), root_.file("/dev/DDS200M").toStdString());
    EXPECT_EQ(RealGadgets::NodePath("/dev/usbtmc200"), root_.file("/dev/usbtmc200").toStdString());
    const int fd = GadgetNode::Open("/dev/DDS200M");
    EXPECT_TRUE(GadgetDrivers::IsHandle(fd)) << "the stand-in's handle, not the kernel's node";
    GadgetNode::Close(fd);
}

// Which commands run for real: only modprobe and rmmod of a gadget driver
// that the setting names; every other command stays logged only.
TEST_F(RealGadgetsTest, OnlyTheNamedDriversCommandsRun) {
    struct Case {
        const char* setting;
        CommandRunner::Args cmd;
        // True needs three things together: the program is modprobe or rmmod, the module is a
        // gadget driver, and the setting lists it. "hostlinkx" shows that whole names are
        // compared, and dummy_hcd that listing a module is not enough by itself.
        bool real;
    } cases[] = {
        {nullptr, {"modprobe", "hostlink"}, false},
        {"", {"modprobe", "hostlink"}, false},
        {"hostlink", {"modprobe", "hostlink"}, true},
        {"hostlink", {"rmmod", "-f", "hostlink"}, true},
        {"hostlink", {"modprobe", "g_usbtmc"}, false},
        {"hostlink", {"modprobe", "dummy_hcd"}, false},
        {"hostlink", {"insmod", "hostlink"}, false},
        {"hostlink", {"touch", "hostlink"}, false},
        {"hostlink", {"reboot"}, false},
        {"g_usbtmc,hostlink", {"rmmod", "-f", "g_usbtmc"}, true},
        {"g_usbtmc,hostlink", {"modprobe", "hostlink"}, true},
        {"hostlinkx", {"modprobe", "hostlink"}, false},
        {"dummy_hcd", {"modprobe", "dummy_hcd"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + ": " + CommandRunner::LogLine(c.cmd));
        Set(c.setting);
        // Both records grow by appending and are compared whole below, so a line from the case
        // before would spoil the match.
        QFile::remove(trace());
        QFile::remove(root_.file(CommandRunner::kLogPath));
        EXPECT_EQ(RealGadgets::Command(c.cmd), c.real);
        if (c.cmd[0] == std::string("reboot")) continue;  // its simulation ends the program
        EXPECT_EQ(CommandRunner::Run(c.cmd), 0);
        EXPECT_EQ(ran(), c.real ? QByteArray::fromStdString(CommandRunner::LogLine(c.cmd) + "\n") : QByteArray());
        EXPECT_EQ(root_.read(CommandRunner::kLogPath), QByteArray::fromStdString(CommandRunner::LogLine(c.cmd) + "\n"))
            << "logged either way";
    }
}

// With hostlink real, a name directly in /dev that starts with DDS keeps its path, the bare
// "/dev/DDS" included. A further folder level as in "/dev/DDS/x" does not count, and usbtmc200
// stays under the root because the setting does not list g_usbtmc.
TEST_F(RealGadgetsTest, ARealDriversNodesAreTheKernels) {
    Set("hostlink");
    EXPECT_TRUE(RealGadgets::Any());
    struct Case {
        const char* board;
        bool real;
    } cases[] = {{"/dev/DDS200M", true}, {"/dev/DDS80M", true}, {"/dev/DDS", true},
                 {"/dev/usbtmc200", false}, {"/dev/fpga", false}, {"/dev/DDS/x", false},
                 {"/home/root/Parm.dat", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        EXPECT_EQ(RealGadgets::NodePath(c.board), c.real ? std::string(c.board) : root_.file(c.board).toStdString());
    }
}

TEST(RealGadgets, TheInstrumentReadsNoSetting) {
    unsetenv("WAVEGEN_ROOT");
    // Root has to read the variable again, or it would go on with the earlier root and the setting
    // would be honoured.
    Root::Reload();
    setenv(RealGadgets::kSetting, "hostlink", 1);
    EXPECT_FALSE(RealGadgets::Module("hostlink"));
    EXPECT_FALSE(RealGadgets::Any());
    // The path is unchanged because there is no root to put in front of it, not because the driver
    // counts as real: Any is false above.
    EXPECT_EQ(RealGadgets::NodePath("/dev/DDS200M"), "/dev/DDS200M");
    unsetenv(RealGadgets::kSetting);
}

/*
 * Loads and unloads the simulated gadget drivers through the same modprobe and rmmod commands the
 * program would run, and checks the device node each one makes. The simulation must be installed
 * first, as the commands have no effect on nodes without it.
 */
#include "platform/seams/CommandRunner.h"
#include "platform/sim/GadgetDrivers.h"
#include "testsupport/TempRoot.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A missing path gives false as well, because stat fails.
bool IsSocket(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

TEST(GadgetDrivers, LoadingADriverMakesItsNodeAndUnloadingRemovesIt) {
    TempRoot root;
    // Made first, so the nodes have a directory to appear in.
    QDir().mkpath(root.file("/dev"));
    GadgetDrivers::InstallSimulation();
    struct Case {
        const char* module;
        const char* node;
    } cases[] = {{"hostlink", "/dev/DDS200M"}, {"g_usbtmc", "/dev/usbtmc200"}};
    // Both drivers go through the same round, ending unloaded, so the second starts from an empty
    // directory.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(CommandRunner::Run({"modprobe", c.module}), 0);
        EXPECT_TRUE(IsSocket(root.file(c.node)));
        EXPECT_EQ(CommandRunner::Run({"modprobe", c.module}), 0) << "loaded twice is still loaded";
        EXPECT_EQ(CommandRunner::Run({"rmmod", "-f", c.module}), 0);
        EXPECT_FALSE(root.exists(c.node));
        EXPECT_EQ(CommandRunner::Run({"rmmod", "-f", c.module}), 1) << "not loaded";
    }
    // Other modules change nothing.
    EXPECT_EQ(CommandRunner::Run({"modprobe", "dummy_hcd"}), 0);
    EXPECT_EQ(QDir(root.file("/dev")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    // Both loaded, then the simulation goes: no node is left behind.
    CommandRunner::Run({"modprobe", "hostlink"});
    CommandRunner::Run({"modprobe", "g_usbtmc"});
    GadgetDrivers::RemoveSimulation();
    EXPECT_FALSE(root.exists("/dev/DDS200M"));
    EXPECT_FALSE(root.exists("/dev/usbtmc200"));
    // The command still succeeds; only its effect is gone.
    EXPECT_EQ(CommandRunner::Run({"modprobe", "hostlink"}), 0);
    EXPECT_FALSE(root.exists("/dev/DDS200M")) << "only logged without the simulation";
}

/*
 * Checks that one process at a time can hold an instrument root, and that a refusal names the root
 * and the reason. Record locks set with fcntl belong to a process, so two of them inside one
 * process would not conflict. OtherHolder therefore forks a child that locks the same file with
 * plain system calls, and RootLock is tried against it from either side.
 */
#include "platform/sim/RootLock.h"
#include "platform/seams/Root.h"
#include "testsupport/TempRoot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another process holding the root's lock until release() (or its end).
class OtherHolder {
public:
    // Two pipes join parent and child: ready brings back one byte telling whether the lock was
    // taken, hold keeps the child alive. When the constructor returns the attempt is over and
    // held() is settled.
    explicit OtherHolder(const std::string& path) {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only system calls here: the test process has threads.
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
            // Start and length stay 0, which covers the file from its first byte to its end,
            // however long it grows.
            flock l{};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            // F_SETLK does not wait, so a lock held elsewhere is reported as 0 instead of leaving
            // the parent stuck in its read.
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &l) == 0 ? 1 : 0;
            if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
            char c;
            // Nothing is ever written to this pipe. The read returns 0 once the parent's end is
            // closed, by release() or by the parent's death, which is why the child closed its own
            // copy of that end first.
            while (::read(hold[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char ok = 0;
        held_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~OtherHolder() { release(); }
    // The pipe must be closed before the wait, or the child would never exit. Its exit drops the
    // lock. Both members go back to -1, so the destructor's later call does nothing.
    void release() {
        if (hold_ >= 0) ::close(hold_);
        hold_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool held() const { return held_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool held_ = false;
};

TEST(RootLockTest, SecondProgramOnTheRootIsToldTheHolderAndTakesNothing) {
    TempRoot root;
    ::mkdir(root.file("/run").toLocal8Bit().constData(), 0755);
    OtherHolder other(Root::Path(RootLock::kPath));
    ASSERT_TRUE(other.held());

    RootLock second;
    std::string why;
    EXPECT_FALSE(second.Take(&why));
    EXPECT_EQ(why, "the instrument root " + root.dir().toStdString() + " is in use by process " +
                       std::to_string(other.pid()) +
                       " (one instrument per root: stop that one, or start another with its own "
                       "WAVEGEN_ROOT=DIR, WAVEGEN_PCLINK_PORT=PORT and WAVEGEN_VXI11_PORT=PORT)");

    // Once the holder has ended, the root is free again.
    other.release();
    RootLock next;
    EXPECT_TRUE(next.Take(&why)) << why;
}

TEST(RootLockTest, HeldLockRefusesAnotherProcess) {
    TempRoot root;
    RootLock first;
    std::string why;
    ASSERT_TRUE(first.Take(&why)) << why;  // makes the run folder too
    OtherHolder other(Root::Path(RootLock::kPath));
    // The child would also report failure if it could not open the lock file; the folder made by
    // the first Take rules out a missing one.
    EXPECT_FALSE(other.held());
}

TEST(RootLockTest, RootThatDoesNotExistIsNamed) {
    TempRoot root;
    const std::string missing = root.dir().toStdString() + "/none";
    setenv("WAVEGEN_ROOT", missing.c_str(), 1);
    Root::Reload();
    RootLock lock;
    std::string why;
    EXPECT_FALSE(lock.Take(&why));
    EXPECT_EQ(why, "cannot lock the instrument root " + missing + " (" + missing +
                       "/run/wavegen.lock: No such file or directory)");
}

}  // namespace

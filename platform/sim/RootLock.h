#pragma once
#include <string>

// One instrument per simulated root: the program holds a write lock on
// "$WAVEGEN_ROOT/run/wavegen.lock" from before it changes anything in the
// root until it ends. A second program on the same root learns which process
// holds it and leaves the root alone. The lock is a POSIX record lock, so it
// ends with its process whatever way that ends, and no child inherits it.
class RootLock {
public:
    RootLock() = default;
    ~RootLock();
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;

    // Takes the lock of the current root; false with one line for the user
    // in *why when another process holds it or the file cannot be made.
    bool Take(std::string* why);

    static constexpr const char* kPath = "/run/wavegen.lock";

private:
    int fd_ = -1;
};

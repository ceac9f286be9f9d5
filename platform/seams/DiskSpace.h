#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Size and free space of the file system that holds a folder (statfs). On
// the instrument it is the real statfs. In the simulation a disk folder
// "/media/sdX" (and everything inside it) answers the two byte counts
// written in "<root>/run/disks/sdX" (total first), or 1,500,000,000 and
// 600,000,000 without that file; every other path gets the statfs of its
// folder in the root.
namespace DiskSpace {

struct Space {
    uint64_t total = 0;  // block size x blocks
    uint64_t free = 0;   // block size x free blocks, the reserved ones too
};

// False when the folder cannot be asked (then both counts are 0).
bool Query(const std::string& boardPath, Space& out);

// Asked first while set (tests): a path it answers (returns true for) goes
// no further. An empty function removes it.
using Source = std::function<bool(const std::string& boardPath, Space& out)>;
void SetSource(Source source);

// Board folder of the simulated disks' size files.
constexpr const char* kSimDisks = "/run/disks/";
constexpr uint64_t kSimTotal = 1500000000;
constexpr uint64_t kSimFree = 600000000;

}  // namespace DiskSpace

#pragma once
// The threads of this process that run under a policy other than the normal
// one, as "name: policy". A batch or idle thread gives up wake-up
// preemption: woken by a hand-off, it waits out whatever else holds its CPU.
#include <dirent.h>
#include <sched.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> ThreadsOffTheNormalPolicy() {
    std::vector<std::string> off;
    DIR* d = ::opendir("/proc/self/task");
    if (!d) return {"/proc/self/task cannot be read"};
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const int policy = ::sched_getscheduler(std::atoi(e->d_name));
        if (policy < 0) continue;  // ended meanwhile
        if ((policy & ~SCHED_RESET_ON_FORK) == SCHED_OTHER) continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        off.push_back(name + ": " + std::to_string(policy));
    }
    ::closedir(d);
    return off;
}

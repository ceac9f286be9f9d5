#pragma once
// Other work holding the CPUs, as a busy program makes it: one thread on each
// CPU of the calling thread's affinity mask, pinned there, spinning at the
// normal policy until stopped. Each loop ends by itself after its bound, so a
// bench that dies or hangs never leaves a core taken for long.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

class BusyLoops {
public:
    // The loops' thread name, so a bench's own accounting can leave them out.
    static constexpr const char* kName = "busy-loop";

    explicit BusyLoops(std::chrono::seconds bound = std::chrono::seconds(120)) : m_bound(bound) {}
    ~BusyLoops() { Stop(); }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

    // The CPUs of the calling thread's mask (none when it cannot be read).
    static std::vector<int> Cpus() {
        std::vector<int> cpus;
        cpu_set_t mask;
        CPU_ZERO(&mask);
        if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return cpus;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
        return cpus;
    }

    void Start() {
        Stop();
        m_stop = false;
        for (int cpu : Cpus()) m_loops.emplace_back([this, cpu] { Spin(cpu); });
    }

    void Stop() {
        m_stop = true;
        for (std::thread& t : m_loops) t.join();
        m_loops.clear();
    }

private:
    void Spin(int cpu) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
        ::pthread_setname_np(::pthread_self(), kName);
        const auto end = std::chrono::steady_clock::now() + m_bound;
        volatile unsigned sink = 0;
        while (!m_stop.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 100000; ++i) sink = sink + unsigned(i);
            if (std::chrono::steady_clock::now() > end) return;
        }
    }

    std::chrono::seconds m_bound;
    std::atomic<bool> m_stop{true};
    std::vector<std::thread> m_loops;
};

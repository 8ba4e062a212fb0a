// What a stretch of a benchmark costs the process: wall time, CPU time and the calling thread's wake-ups.
#pragma once

#include <chrono>
#include <cstdint>
#include <sys/resource.h>
#include <time.h>

namespace vemro::bench {

struct Cost {
    double wall = 0;           // seconds
    double cpu = 0;            // CPU seconds of the whole process
    std::int64_t wakeups = 0;  // times the calling thread went to sleep and was woken
    double cpuRatio() const { return cpu / wall; }
    double wakeupsPerSecond() const { return static_cast<double>(wakeups) / wall; }
    Cost& operator+=(const Cost& other) {
        wall += other.wall;
        cpu += other.cpu;
        wakeups += other.wakeups;
        return *this;
    }
};

inline double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The calling thread's voluntary context switches: each is a sleep it was woken from.
inline std::int64_t threadWakeups() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// What `run` costs; it runs on the calling thread.
template <typename Run>
Cost measure(Run run) {
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = processCpuSeconds();
    const std::int64_t wakeups = threadWakeups();
    run();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(), processCpuSeconds() - cpu,
            threadWakeups() - wakeups};
}

}  // namespace vemro::bench

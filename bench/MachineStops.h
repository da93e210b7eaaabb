#pragma once
// Notes each time the machine held a thread up: on every processor a thread of the same
// real-time priority as the desktop stream's (where the system grants it) sleeps a millisecond
// at a time and keeps every wake-up that came more than LateMs late. On a virtual machine a
// processor now and then stops for some milliseconds at once, with whatever thread runs on it:
// the program's or the sound server's. A dropout right after such a stop longer than the
// stream's slack tells of the machine, not of the program.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <time.h>

class MachineStops
{
public:
    static constexpr double LateMs = 5.0;

    struct Stop
    {
        double seconds; // since the start, by the clock given to start()
        double ms;      // how much later than asked the thread woke
    };

    // Begins at origin, the moment that seconds count from.
    void start(std::chrono::steady_clock::time_point origin)
    {
        from = origin;
        running = true;
        const int processors = std::max(1u, std::thread::hardware_concurrency());
        seen.resize(static_cast<size_t>(processors));
        for (int cpu = 0; cpu < processors; ++cpu) {
            seen[static_cast<size_t>(cpu)].reserve(20000);
            workers.emplace_back([this, cpu] { watch(cpu); });
        }
    }

    // The stops seen on all processors in the order they began, once the watch has ended.
    const std::vector<Stop> &stop()
    {
        running = false;
        for (std::thread &w : workers)
            w.join();
        workers.clear();
        if (stops.empty()) {
            for (const std::vector<Stop> &s : seen)
                stops.insert(stops.end(), s.begin(), s.end());
            std::sort(stops.begin(), stops.end(), [](const Stop &a, const Stop &b) { return a.seconds < b.seconds; });
        }
        return stops;
    }

    // The processor time the watch's own threads used, in seconds, once it has ended: what
    // the process's time holds beside the program's.
    double processorSeconds() const { return spent.load(); }

    ~MachineStops() { stop(); }

private:
    void watch(int cpu)
    {
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(cpu, &only);
        pthread_setaffinity_np(pthread_self(), sizeof only, &only);
        sched_param p{};
        p.sched_priority = 4;
        pthread_setschedparam(pthread_self(), SCHED_RR, &p);
        std::vector<Stop> &mine = seen[static_cast<size_t>(cpu)];
        while (running) {
            const auto asked = std::chrono::steady_clock::now();
            const timespec ms{0, 1000000};
            nanosleep(&ms, nullptr);
            const auto woke = std::chrono::steady_clock::now();
            const double late = std::chrono::duration<double, std::milli>(woke - asked).count() - 1.0;
            if (late > LateMs && mine.size() < mine.capacity())
                mine.push_back({std::chrono::duration<double>(asked - from).count(), late});
        }
        timespec used{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        const double seconds = static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
        double was = spent.load();
        while (!spent.compare_exchange_weak(was, was + seconds)) {
        }
    }

    std::chrono::steady_clock::time_point from;
    std::atomic<bool> running{false};
    std::atomic<double> spent{0.0};
    std::vector<std::thread> workers;
    std::vector<std::vector<Stop>> seen;
    std::vector<Stop> stops;
};

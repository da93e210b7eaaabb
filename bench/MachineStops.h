#pragma once
// Notes each time the machine held a thread up: a thread of the same real-time priority as the
// desktop stream's (where the system grants it) sleeps a millisecond at a time and keeps every
// wake-up that came more than LateMs late. On a virtual machine every thread now and then stops
// for some milliseconds at once; a dropout right after such a stop longer than the stream's
// slack tells of the machine, not of the program.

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
        stops.reserve(100000);
        running = true;
        worker = std::thread([this] { watch(); });
    }

    // The stops seen, once the watch has ended.
    const std::vector<Stop> &stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
        return stops;
    }

    ~MachineStops() { stop(); }

private:
    void watch()
    {
        sched_param p{};
        p.sched_priority = 4;
        pthread_setschedparam(pthread_self(), SCHED_RR, &p);
        while (running) {
            const auto asked = std::chrono::steady_clock::now();
            const timespec ms{0, 1000000};
            nanosleep(&ms, nullptr);
            const auto woke = std::chrono::steady_clock::now();
            const double late = std::chrono::duration<double, std::milli>(woke - asked).count() - 1.0;
            if (late > LateMs && stops.size() < stops.capacity())
                stops.push_back({std::chrono::duration<double>(asked - from).count(), late});
        }
    }

    std::chrono::steady_clock::time_point from;
    std::atomic<bool> running{false};
    std::thread worker;
    std::vector<Stop> stops;
};

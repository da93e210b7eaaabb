#pragma once
// Stops another process (a sound server) with SIGSTOP and lets it go on with SIGCONT after a
// while, from a thread of its own: the resume comes on time even while the test's own GUI
// thread is held up, as a thread waiting for the frozen server would be. Whether the process
// is stopped can be asked at any moment, for instance in a signal's handler, to tell what
// happened while it was.

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/types.h>

class ProcessFreeze
{
public:
    // Stops the process now; it goes on after holdMs, or at resume() or the destruction.
    ProcessFreeze(qint64 pid, int holdMs) : process(static_cast<pid_t>(pid))
    {
        stopped = ::kill(process, SIGSTOP) == 0;
        waiter = std::thread([this, holdMs] {
            std::unique_lock<std::mutex> hold(lock);
            woken.wait_for(hold, std::chrono::milliseconds(holdMs), [this] { return resumeAsked; });
            stopped = false;
            ::kill(process, SIGCONT);
        });
    }

    ~ProcessFreeze() { resume(); }

    ProcessFreeze(const ProcessFreeze &) = delete;
    ProcessFreeze &operator=(const ProcessFreeze &) = delete;

    // Whether the process is stopped now.
    bool isStopped() const { return stopped.load(); }

    // Lets the process go on now, if it has not already; returns once it has.
    void resume()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            resumeAsked = true;
        }
        woken.notify_all();
        if (waiter.joinable())
            waiter.join();
    }

private:
    pid_t process;
    std::atomic<bool> stopped{false};
    std::mutex lock;
    std::condition_variable woken;
    bool resumeAsked = false;
    std::thread waiter;
};

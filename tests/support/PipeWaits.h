#pragma once
// Running something that must not wait on a named pipe (FIFO) standing where a file belongs.

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Runs what on a thread of its own; true when it ended within the time. A thread stuck opening
// the pipe (for reading or for writing) is let go by opening the pipe's other ends, so a
// failing test still ends. The time is generous, since only a stuck thread waits it out: what
// runs takes milliseconds, also on a loaded machine under the sanitizers.
inline bool endsWithoutWaitingOnPipe(const std::function<void()> &what, const QString &fifo, int timeoutMs = 20000)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        what();
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool inTime = done;
    while (!done) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    return inTime;
}

// The same for what must run on this thread (widgets, the GUI thread's objects): a watchdog
// thread lets a stuck opening go after the time, so a failing test still ends.
inline bool endsWithoutWaitingOnPipeHere(const std::function<void()> &what, const QString &fifo, int timeoutMs = 2000)
{
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done) {
            released = true;
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    what();
    done = true;
    watchdog.join();
    return !released;
}

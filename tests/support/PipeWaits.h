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

// Runs what on this thread (so that it may use widgets and the GUI thread's objects); true when
// it ended within the time. A watchdog thread lets an opening stuck on the pipe (for reading or
// for writing) go after the time by opening the pipe's other ends, so a failing test still
// ends. The time is generous, since only a stuck opening waits it out: what runs takes
// milliseconds, also on a loaded machine under the sanitizers.
inline bool endsWithoutWaitingOnPipe(const std::function<void()> &what, const QString &fifo, int timeoutMs = 20000)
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

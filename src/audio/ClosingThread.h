#pragma once
// Letting a stream go without waiting on its server.
//
// Closing a client may wait on the sound server, and a server that froze (SIGSTOP, a hung
// daemon) or died can hold that wait for seconds or for good. The close therefore runs on a
// thread of its own, and the caller waits for it only a short while: long enough that a healthy
// server is done with before the caller goes on, never long enough to freeze the window.
// The close owns everything it touches; the caller must not touch any of it afterwards.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

inline void closeOnThreadOfItsOwn(std::function<void()> close, int waitMs)
{
    struct Closing
    {
        std::mutex lock;
        std::condition_variable closed;
        bool done = false;
    };
    auto closing = std::make_shared<Closing>();
    std::thread([closing, close = std::move(close)] {
        close();
        std::lock_guard<std::mutex> hold(closing->lock);
        closing->done = true;
        closing->closed.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(closing->lock);
    closing->closed.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return closing->done; });
}

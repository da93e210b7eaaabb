#pragma once
// The door between a stream's thread and its owner's callback.
//
// The stream's thread passes through it for every call of the owner's callback; the owner
// closes it to let the stream go. close() waits only while a call is inside, which runs a
// bounded piece of processing and never waits for a server, so the owner's thread is never
// held by a stream whose server froze. Lock-free: the stream's thread only counts.

#include <atomic>
#include <thread>

class CallbackGate
{
public:
    // On the stream's thread: true when the callback may run; then leave() after it.
    bool enter()
    {
        inside.fetch_add(1, std::memory_order_seq_cst);
        if (closed.load(std::memory_order_seq_cst)) {
            inside.fetch_sub(1, std::memory_order_release);
            return false;
        }
        return true;
    }

    void leave() { inside.fetch_sub(1, std::memory_order_release); }

    // On the owner's thread: no call gets in from now on; returns once none is inside.
    void close()
    {
        closed.store(true, std::memory_order_seq_cst);
        while (inside.load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
    }

    bool isClosed() const { return closed.load(std::memory_order_acquire); }

private:
    std::atomic<bool> closed{false};
    std::atomic<int> inside{0};
};

#pragma once
// Catches allocations and lock waits on a real-time thread.
//
// RealtimeGuard.cpp replaces malloc, calloc, realloc, free, the aligned allocators, every form
// of operator new and delete, pthread_mutex_lock, pthread_cond_wait, pthread_cond_timedwait,
// sem_wait and sem_timedwait for the whole test process. Each replacement forwards to the real
// function and, when the calling thread has been marked and counting is on, counts the call.
//
// Use: list tests/support/RealtimeGuard.cpp among the test's SOURCES (the replacements must be
// part of the executable to take the place of the C library's), mark the audio thread from
// inside its callback (markThisThread, for instance from a PlotFeed implementation), switch
// counting on while the stream runs and off before the stream is told to stop, since the stop
// path is allowed to signal the GUI thread. Then expect all counts to be zero.
//
// Not for sanitizer builds: AddressSanitizer brings its own allocator.

namespace RealtimeGuard {

struct Counts
{
    long allocations = 0;
    long frees = 0;
    long lockWaits = 0;
};

// The calling thread is watched from now on (cheap; may be called on every callback).
void markThisThread();
void unmarkThisThread();
bool isThisThreadMarked();

void setCounting(bool on);
void resetCounts();
Counts counts();

// Name of the first counted call since the last reset ("malloc", "pthread_mutex_lock", ...),
// or an empty string.
const char *firstOffence();

} // namespace RealtimeGuard

/*
 * Counts allocations, frees and blocking waits made on marked threads while counting is on. It
 * does this by replacing the C allocators, every operator new and delete, and the pthread mutex,
 * condition and semaphore waits for the whole process. Each replacement asks watched(), counts the
 * call, keeps the name of the first one, then forwards to glibc's __libc_ entry points or to the
 * next definition found through dlsym(RTLD_NEXT). A test resets the counts, marks the thread,
 * turns counting on, runs, turns it off and then reads counts().
 */
#include "RealtimeGuard.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// glibc's own allocator entry points: the replacements forward to them without recursion.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
void *__libc_memalign(size_t, size_t);
}

namespace {

// The flag is per thread and constant-initialised, so reading it inside a replacement never
// allocates. Only a thread that called markThisThread sees it true.
thread_local bool marked = false;
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> frees{0};
std::atomic<long> lockWaits{0};
std::atomic<const char *> first{nullptr};

inline bool watched()
{
    // The thread-local flag is tested first, so unmarked threads never touch the shared atomic.
    return marked && counting.load(std::memory_order_relaxed);
}

inline void offence(std::atomic<long> &counter, const char *what)
{
    counter.fetch_add(1, std::memory_order_relaxed);
    const char *none = nullptr;
    // This succeeds only while first is still null, so later or concurrent offences keep the
    // earliest name. The counter is bumped either way.
    first.compare_exchange_strong(none, what);
}

using MutexLock = int (*)(pthread_mutex_t *);
using CondWait = int (*)(pthread_cond_t *, pthread_mutex_t *);
using CondTimedWait = int (*)(pthread_cond_t *, pthread_mutex_t *, const struct timespec *);
using SemWait = int (*)(sem_t *);
using SemTimedWait = int (*)(sem_t *, const struct timespec *);

// Resolved at the first call: shared libraries lock mutexes in their own initialisers, before
// this file's static initialisation could run. Resolving twice is harmless.
template <typename F>
F next(std::atomic<F> &slot, const char *name)
{
    F f = slot.load(std::memory_order_acquire);
    if (!f) {
        f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        slot.store(f, std::memory_order_release);
    }
    return f;
}

std::atomic<MutexLock> realMutexLock{nullptr};
std::atomic<CondWait> realCondWait{nullptr};
std::atomic<CondTimedWait> realCondTimedWait{nullptr};
std::atomic<SemWait> realSemWait{nullptr};
std::atomic<SemTimedWait> realSemTimedWait{nullptr};

void *allocate(size_t n)
{
    if (watched())
        offence(allocations, "operator new");
    // A zero-byte request is raised to one, so operator new still returns a distinct non-null
    // pointer. A failed allocation becomes std::bad_alloc.
    void *p = __libc_malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void *allocateAligned(size_t n, std::align_val_t align)
{
    if (watched())
        offence(allocations, "operator new (aligned)");
    void *p = __libc_memalign(static_cast<size_t>(align), n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void release(void *p)
{
    // Deleting a null pointer frees nothing, so it is not counted.
    if (p && watched())
        offence(frees, "operator delete");
    __libc_free(p);
}

} // namespace

namespace RealtimeGuard {

void markThisThread()
{
    marked = true;
}

void unmarkThisThread()
{
    marked = false;
}

bool isThisThreadMarked()
{
    return marked;
}

void setCounting(bool on)
{
    counting.store(on);
}

void resetCounts()
{
    allocations = 0;
    frees = 0;
    lockWaits = 0;
    // With first cleared, firstOffence returns an empty string until the next counted call.
    first = nullptr;
}

Counts counts()
{
    Counts c;
    c.allocations = allocations.load();
    c.frees = frees.load();
    c.lockWaits = lockWaits.load();
    return c;
}

const char *firstOffence()
{
    const char *f = first.load();
    return f ? f : "";
}

} // namespace RealtimeGuard

extern "C" {

void *malloc(size_t n)
{
    if (watched())
        offence(allocations, "malloc");
    return __libc_malloc(n);
}

void *calloc(size_t count, size_t n)
{
    if (watched())
        offence(allocations, "calloc");
    return __libc_calloc(count, n);
}

void *realloc(void *p, size_t n)
{
    if (watched())
        offence(allocations, "realloc");
    // A realloc counts as one allocation, whether it grows, shrinks or frees.
    return __libc_realloc(p, n);
}

void free(void *p)
{
    if (p && watched())
        offence(frees, "free");
    __libc_free(p);
}

void *memalign(size_t align, size_t n)
{
    if (watched())
        offence(allocations, "memalign");
    return __libc_memalign(align, n);
}

void *aligned_alloc(size_t align, size_t n)
{
    if (watched())
        offence(allocations, "aligned_alloc");
    return __libc_memalign(align, n);
}

int posix_memalign(void **out, size_t align, size_t n)
{
    if (watched())
        offence(allocations, "posix_memalign");
    void *p = __libc_memalign(align, n);
    // On failure *out is left as it was; only success writes it.
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t *m)
{
    if (watched())
        offence(lockWaits, "pthread_mutex_lock");
    // The call is counted before locking, so taking an uncontended mutex still counts. Any lock
    // attempt on a marked thread is an offence.
    return next(realMutexLock, "pthread_mutex_lock")(m);
}

int pthread_cond_wait(pthread_cond_t *c, pthread_mutex_t *m)
{
    if (watched())
        offence(lockWaits, "pthread_cond_wait");
    return next(realCondWait, "pthread_cond_wait")(c, m);
}

int pthread_cond_timedwait(pthread_cond_t *c, pthread_mutex_t *m, const struct timespec *t)
{
    if (watched())
        offence(lockWaits, "pthread_cond_timedwait");
    return next(realCondTimedWait, "pthread_cond_timedwait")(c, m, t);
}

int sem_wait(sem_t *s)
{
    if (watched())
        offence(lockWaits, "sem_wait");
    return next(realSemWait, "sem_wait")(s);
}

int sem_timedwait(sem_t *s, const struct timespec *t)
{
    if (watched())
        offence(lockWaits, "sem_timedwait");
    return next(realSemTimedWait, "sem_timedwait")(s, t);
}

} // extern "C"

// The plain and array forms share allocate, so the counts and firstOffence do not tell new from
// new[].
void *operator new(size_t n) { return allocate(n); }
void *operator new[](size_t n) { return allocate(n); }
void *operator new(size_t n, const std::nothrow_t &) noexcept
{
    // The nothrow forms still count the call; only the bad_alloc from a failed allocation is
    // turned into nullptr.
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](size_t n, const std::nothrow_t &) noexcept
{
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void *operator new(size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void *operator new[](size_t n, std::align_val_t a) { return allocateAligned(n, a); }
// Every delete form goes to release, with the size and alignment ignored. Blocks from memalign are
// returned through the same glibc free as plain ones.
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, size_t) noexcept { release(p); }
void operator delete[](void *p, size_t) noexcept { release(p); }
void operator delete(void *p, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, std::align_val_t) noexcept { release(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { release(p); }

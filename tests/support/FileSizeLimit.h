#pragma once
// A disk that fills up, for one step of a test: while the object lives, no file this process
// writes may grow past `bytes` (RLIMIT_FSIZE), so a write beyond fails with EFBIG as it would
// with ENOSPC on a full disk: opening and creating files still succeed, the data does not fit.
// SIGXFSZ, which would end the process at such a write, is ignored meanwhile. The bound holds
// for every thread and every file of the process: keep the section to the step under test.

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &saved) != 0)
            return;
        rlimit bound = saved;
        bound.rlim_cur = saved.rlim_max == RLIM_INFINITY ? bytes : std::min(bytes, saved.rlim_max);
        active = ::setrlimit(RLIMIT_FSIZE, &bound) == 0;
    }
    ~FileSizeLimit()
    {
        if (active)
            ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False when the system refused the bound: the step then runs on an ordinary disk.
    bool isActive() const { return active; }

private:
    rlimit saved = {};
    bool active = false;
    void (*previousHandler)(int) = SIG_DFL;
};

#pragma once
// Counts the system calls a thread makes inside marked sections.
//
// install() puts a seccomp filter on the calling thread (and on it alone) that turns every
// system call, but the few a thread needs to deliver a signal and to end, into a SIGSYS. The
// handler counts the call when the thread is inside a section (enter()/leave()) and otherwise
// lets it fail with ENOSYS; so after install() the thread should do nothing but run the code
// under test between enter() and leave(), and then end. The filter cannot be removed: run it
// on a thread of its own. Linux on x86-64 only; available() says whether it can be used.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>

#if defined(__linux__) && defined(__x86_64__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#define KALVORO_SYSCALL_TRAP 1
#endif

class SyscallTrap
{
public:
    static bool available()
    {
#ifdef KALVORO_SYSCALL_TRAP
        return true;
#else
        return false;
#endif
    }

    // For the calling thread; false when the kernel refused the filter.
    static bool install()
    {
#ifdef KALVORO_SYSCALL_TRAP
        struct sigaction action = {};
        action.sa_sigaction = &SyscallTrap::handler;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGSYS, &action, nullptr) != 0)
            return false;
        static sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigreturn, 7, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigprocmask, 6, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 5, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 4, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_madvise, 3, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_munmap, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_gettid, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        static sock_fprog filter = {static_cast<unsigned short>(sizeof(program) / sizeof(program[0])), program};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            return false;
        return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#else
        return false;
#endif
    }

    static void enter() { inside().store(true); }
    static void leave() { inside().store(false); }
    static long count() { return calls().load(); }
    // Number of the first system call counted, or -1.
    static long firstCall() { return first().load(); }
    static void reset()
    {
        calls() = 0;
        first() = -1;
    }

private:
    static std::atomic<bool> &inside()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }
    static std::atomic<long> &calls()
    {
        static std::atomic<long> n{0};
        return n;
    }
    static std::atomic<long> &first()
    {
        static std::atomic<long> nr{-1};
        return nr;
    }

#ifdef KALVORO_SYSCALL_TRAP
    static void handler(int, siginfo_t *info, void *context)
    {
        if (inside().load()) {
            calls().fetch_add(1);
            long none = -1;
            first().compare_exchange_strong(none, static_cast<long>(info->si_syscall));
        }
        static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_RAX] = -ENOSYS;
    }
#endif
};

#pragma once
// A server or client that a test starts and that must not outlive the test.
//
// A test that aborts, crashes or is killed at its time-out never runs the destructors that end
// its servers: a jackd, a pulseaudio or an Xvfb left running keeps its socket, its shared
// memory and (for jackd) one of the machine's eight places in JACK's registry, so that every
// later JACK test waits for a place that never frees. The child asks the kernel to send it
// SIGTERM when the test's thread that started it is gone, which ends each of these servers
// cleanly (jackd gives its place back). Start these processes on the test's main thread: the
// signal follows the thread that forked, not the process.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

class ChildProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    // Between fork and exec, in the child.
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The test may have died between the fork and the prctl: then nobody would end us.
        if (::getppid() != parent)
            ::_exit(127);
    }

private:
    const pid_t parent = ::getpid();
};

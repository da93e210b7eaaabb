#include "TerminationSignals.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Watched[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler only; the GUI thread reads the pipe's other end.
int pipeWrite = -1;
int pipeRead = -1;
volatile std::sig_atomic_t signalled = 0;

void onSignal(int number)
{
    if (signalled) {
        // The first is still waiting for the event loop: end now, as the signal would have.
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    signalled = 1;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a byte for the event loop; nothing is lost.
    ssize_t written = ::write(pipeWrite, &byte, 1);
    (void)written;
    errno = saved;
}

} // namespace

TerminationSignals *TerminationSignals::instance()
{
    static TerminationSignals *one = new TerminationSignals;
    return one;
}

bool TerminationSignals::install()
{
    if (notifier)
        return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    pipeRead = ends[0];
    pipeWrite = ends[1];
    notifier = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { readPipe(); });

    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : Watched)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (int number : Watched)
        all = ::sigaction(number, &action, nullptr) == 0 && all;
    return all;
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    int number = 0;
    while (::read(pipeRead, &byte, 1) == 1)
        number = byte;
    if (number != 0)
        emit received(number);
}

#else

TerminationSignals *TerminationSignals::instance()
{
    static TerminationSignals *one = new TerminationSignals;
    return one;
}

bool TerminationSignals::install()
{
    return false;
}

void TerminationSignals::readPipe() {}

#endif

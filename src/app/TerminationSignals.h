#pragma once
// The signals that ask a program to end (SIGTERM from a logout or a shutdown, SIGINT from a
// terminal, SIGHUP from a closed terminal or session), turned into a Qt signal on the GUI
// thread: the one place where the program meets POSIX signals.
//
// The handler itself only writes the signal's number into a pipe (a write is
// async-signal-safe; nothing of Qt or of the program is); a QSocketNotifier on the pipe's other
// end emits received() from the event loop, also while a modal dialog runs its own loop. A
// second signal, while the first is still being handled (the GUI thread held up), ends the
// process at once by the signal's default action.
//
// Where the platform has no such signals (Windows) install() does nothing and returns false.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // The one instance, made on first use on the GUI thread.
    static TerminationSignals *instance();

    // Installs the handlers, once; true when they are in place.
    bool install();

signals:
    // On the GUI thread, for the first signal that asks the program to end.
    void received(int signalNumber);

private:
    TerminationSignals() = default;
    void readPipe();

    QSocketNotifier *notifier = nullptr;
};

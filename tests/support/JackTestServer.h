#pragma once
// The JACK server a test runs on, whichever libjack the test process loaded: a private jackd2
// server on the dummy driver, or, where PipeWire's JACK library is the one loaded (the test's
// environment puts it first on LD_LIBRARY_PATH), a private PipeWire session with its graph
// forced to the rate and period asked for. One binary, registered once for each, runs the same
// tests on both servers.

#include "JackDummyServer.h"
#include "JackServerSlot.h"
#include "PipeWireSession.h"

#include <QElapsedTimer>
#include <QThread>

#include <memory>

class JackTestServer
{
public:
    JackTestServer(int sampleRate, int period) : rate(sampleRate), frames(period)
    {
        if (PipeWireSession::jackLibraryLoaded())
            session = std::make_unique<PipeWireSession>();
        else
            dummy = std::make_unique<JackDummyServer>(sampleRate, period);
    }

    bool onPipeWire() const { return session != nullptr; }

    // Starts the server (on a busy machine, once a JACK place is free) and waits for it.
    bool start()
    {
        if (dummy)
            return startJackServerWhenFree(*dummy);
        return session->start() && session->forceGraph(rate, frames);
    }

    // Runs a JACK command-line client (jack_connect, jack_lsp, ...) against this server.
    int runClient(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const
    {
        return dummy ? dummy->runClient(program, arguments, output) : session->runJackClient(program, arguments, output);
    }

    QStringList ports() const { return dummy ? dummy->ports() : session->jackPorts(); }

    bool waitForPort(const QString &port, int timeoutMs = 5000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (ports().contains(port))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    int sampleRate() const { return rate; }
    int period() const { return frames; }
    QByteArray log() { return dummy ? dummy->log() : session->log(); }

private:
    int rate;
    int frames;
    std::unique_ptr<JackDummyServer> dummy;
    std::unique_ptr<PipeWireSession> session;
};

#pragma once
// A private JACK server on the dummy driver, started and stopped by a test.
//
// Each instance gets a server name of its own and exports it through JACK_DEFAULT_SERVER,
// so every JACK client of the test process (RtAudio included) talks to it and parallel
// tests never meet. The dummy driver runs in real time without any sound hardware.

#include "ChildProcess.h"
#include "JackRegistry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

class JackDummyServer
{
public:
    // driverArguments go to the dummy driver after the rate and period, e.g. {"-C", "0"} for a
    // server without capture ports.
    JackDummyServer(int sampleRate = 22050, int period = 512, QStringList driverArguments = {})
        : rate(sampleRate), frames(period), driverExtra(std::move(driverArguments))
    {
        static int counter = 0;
        serverName = QStringLiteral("kalvoro-test-%1-%2").arg(::getpid()).arg(++counter);
    }

    ~JackDummyServer()
    {
        stop();
        if (killed)
            releaseRegistration();
    }

    JackDummyServer(const JackDummyServer &) = delete;
    JackDummyServer &operator=(const JackDummyServer &) = delete;

    // Starts jackd and waits until clients can connect. Returns false (and leaves the reason
    // in log()) when the server did not come up within the time-out.
    bool start(int timeoutMs = 10000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!startOnce(timeoutMs)) {
            // JACK admits at most eight servers on a machine; while suites run in parallel a
            // server may have to wait for a place.
            process.waitForFinished(100);
            const bool full = process.state() == QProcess::NotRunning
                && process.peek(1 << 16).contains("Too many servers already active");
            if (!full || waited.elapsed() > 120000)
                return false;
            // Places held by servers that ended without unregistering come back here.
            if (JackRegistry::releaseStaleServers() == 0)
                QThread::msleep(250);
        }
        return true;
    }

    bool startOnce(int timeoutMs)
    {
        qputenv("JACK_DEFAULT_SERVER", serverName.toUtf8());
        qputenv("JACK_NO_AUDIO_RESERVATION", "1");
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The server waits half a second by default for a client to answer it before it takes
        // the client for dead; on a loaded machine a live client may take longer, and a slow
        // machine must not look like a refused device.
        process.start(QStringLiteral("jackd"),
                      QStringList{QStringLiteral("-n"), serverName, QStringLiteral("-R"),
                       QStringLiteral("-t"), QStringLiteral("4000"),
                       QStringLiteral("-d"), QStringLiteral("dummy"),
                       QStringLiteral("-r"), QString::number(rate),
                       QStringLiteral("-p"), QString::number(frames)} + driverExtra);
        if (!process.waitForStarted(timeoutMs))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            // waitForFinished(0) notices a server that exited at once (no place, bad option).
            if (process.state() != QProcess::Running || process.waitForFinished(0))
                return false;
            if (runClient(QStringLiteral("jack_lsp"), {}) == 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Ends the server the way a crash would: no goodbye to its clients.
    void kill()
    {
        killed = true;
        if (process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            process.waitForFinished(5000);
        }
    }

    // Tells the server to end (SIGTERM), as a user ending it would, and returns at once: the
    // server says goodbye to its clients and waits for them as it ends.
    void terminate()
    {
        // It may not get to unregister before the destructor's stop() kills it outright.
        killed = true;
        if (process.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    }

    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                kill();
        }
    }

    bool isRunning() const { return process.state() == QProcess::Running; }
    qint64 processId() const { return process.processId(); }

    // Runs a JACK command-line client (jack_lsp, jack_connect, ...) against this server.
    int runClient(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const
    {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), serverName);
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(program, arguments);
        if (!client.waitForFinished(5000)) {
            client.kill();
            client.waitForFinished();
            return -1;
        }
        if (output)
            *output = client.readAll();
        return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    }

    // Lists the ports the server knows, one name an entry.
    QStringList ports() const
    {
        QByteArray out;
        if (runClient(QStringLiteral("jack_lsp"), {}, &out) != 0)
            return {};
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Waits until a port of that name exists.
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

    QString name() const { return serverName; }
    int sampleRate() const { return rate; }
    int period() const { return frames; }
    QByteArray log() { return process.readAll(); }

private:
    // A server killed outright keeps its entry in JACK's registry of running servers, which has
    // room for eight on the whole machine, and an entry is reclaimed only when a server of the
    // same name starts again. Starting one and ending it cleanly gives the place back, so
    // crash tests do not use up JACK for every test that follows.
    void releaseRegistration()
    {
        ChildProcess again;
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(QStringLiteral("jackd"),
                    QStringList{QStringLiteral("-n"), serverName, QStringLiteral("-d"), QStringLiteral("dummy"),
                                QStringLiteral("-r"), QString::number(rate),
                                QStringLiteral("-p"), QString::number(frames)} + driverExtra);
        if (!again.waitForStarted(5000))
            return;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000 && again.state() == QProcess::Running
               && runClient(QStringLiteral("jack_lsp"), {}) != 0)
            QThread::msleep(50);
        again.terminate();
        if (!again.waitForFinished(5000)) {
            again.kill();
            again.waitForFinished(5000);
        }
    }

    bool killed = false;
    int rate;
    int frames;
    QStringList driverExtra;
    QString serverName;
    ChildProcess process;
};

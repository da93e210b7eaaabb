#pragma once
// A private PulseAudio daemon, started and stopped by a test.
//
// Each instance runs in a runtime folder of its own (PULSE_RUNTIME_PATH) with two null sinks
// that carry distinct descriptions, since RtAudio names PulseAudio devices by description.
// start() exports PULSE_SERVER, so every PulseAudio client of the test process (RtAudio
// included) talks to this daemon and parallel tests never meet. What is played to a sink comes
// back on its ".monitor" source.

#include "ChildProcess.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/types.h>

class PulseServer
{
public:
    // Descriptions without spaces: they go into the module arguments as they are.
    PulseServer(QString firstSinkDescription = QStringLiteral("KalvoroSinkA"),
                QString secondSinkDescription = QStringLiteral("KalvoroSinkB"), int sampleRate = 48000,
                int sinkChannels = 2)
        : firstDescription(std::move(firstSinkDescription)),
          secondDescription(std::move(secondSinkDescription)),
          rate(sampleRate),
          channels(sinkChannels),
          // Unix socket paths are short (108 bytes): keep the folder directly under /tmp.
          runtime(QDir::tempPath() + QStringLiteral("/kalvoro-pulse-XXXXXX"))
    {
    }

    // A daemon with these modules instead of the two null sinks (each "name arguments", as
    // pactl load-module takes them; their arguments without spaces inside a value).
    explicit PulseServer(QStringList moduleArguments, int sampleRate = 48000)
        : rate(sampleRate), channels(2), runtime(QDir::tempPath() + QStringLiteral("/kalvoro-pulse-XXXXXX")),
          modules(std::move(moduleArguments))
    {
    }

    ~PulseServer() { stop(); }

    // Pieces of sound through shared memory (memfd), as a user's daemon passes them, instead of
    // through the socket; before start(). Off by default, as the tests' daemons have always run;
    // a measurement of what the daemon and its clients cost turns it on.
    void useSharedMemory(bool on) { sharedMemory = on; }

    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    // Starts the daemon and waits until clients can connect. Returns false (the reason is in
    // log()) when it did not come up within the time-out.
    bool start(int timeoutMs = 30000)
    {
        if (!runtime.isValid())
            return false;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PULSE_RUNTIME_PATH", runtime.path().toUtf8());
        qputenv("PULSE_STATE_PATH", runtime.path().toUtf8());
        qputenv("PULSE_SERVER", serverAddress().toUtf8());
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList options{QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                  QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                                  sharedMemory ? QStringLiteral("--disable-shm=no") : QStringLiteral("--disable-shm=yes"),
                                  QStringLiteral("--load=module-native-protocol-unix socket=") + socketPath()};
        process.start(QStringLiteral("pulseaudio"), options + moduleOptions());
        if (!process.waitForStarted(timeoutMs))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (process.state() != QProcess::Running)
                return false;
            if (runClient(QStringLiteral("pactl"), {QStringLiteral("info")}) == 0)
                return true;
            QThread::msleep(30);
        }
        return false;
    }

    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }

    // Ends the daemon at once, as a crash would, leaving its clients' connections dead.
    void kill()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    bool isRunning() const { return process.state() == QProcess::Running; }

    // Runs a PulseAudio command-line client (pactl, parec, ...) against this daemon, in the C
    // locale so that what it prints can be parsed; output gets its standard output.
    int runClient(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const
    {
        QProcess client;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        client.setProcessEnvironment(env);
        client.start(program, arguments);
        if (!client.waitForFinished(10000)) {
            client.kill();
            client.waitForFinished();
            return -1;
        }
        if (output)
            *output = client.readAllStandardOutput();
        return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    }

    QString serverAddress() const { return QStringLiteral("unix:") + socketPath(); }
    QString firstSinkDescription() const { return firstDescription; }
    QString secondSinkDescription() const { return secondDescription; }
    QByteArray log() { return process.readAll(); }
    // The daemon's own folder, for files its modules use (a pipe source's pipe).
    QString folder() const { return runtime.path(); }
    qint64 processId() const { return process.processId(); }

private:
    QString socketPath() const { return runtime.path() + QStringLiteral("/native"); }

    QStringList moduleOptions() const
    {
        if (modules.isEmpty())
            return {sinkModule(QStringLiteral("kalvoro_sink_a"), firstDescription),
                    sinkModule(QStringLiteral("kalvoro_sink_b"), secondDescription)};
        QStringList options;
        for (const QString &m : modules)
            options << QStringLiteral("--load=") + m;
        return options;
    }

    QString sinkModule(const QString &name, const QString &description) const
    {
        return QStringLiteral("--load=module-null-sink sink_name=%1 rate=%2 channels=%3 "
                              "sink_properties=device.description=%4")
            .arg(name)
            .arg(rate)
            .arg(channels)
            .arg(description);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime.path());
        env.insert(QStringLiteral("PULSE_STATE_PATH"), runtime.path());
        env.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
        return env;
    }

    QString firstDescription;
    QString secondDescription;
    int rate;
    int channels;
    QTemporaryDir runtime;
    QStringList modules;
    bool sharedMemory = false;
    ChildProcess process;
};

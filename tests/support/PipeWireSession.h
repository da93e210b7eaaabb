#pragma once
// A private PipeWire session, as Debian 12's desktop runs it, started and ended by a test.
//
// Four processes in a runtime folder of their own, without systemd: a D-Bus session bus (the
// session manager wants one), the PipeWire daemon, its session manager (WirePlumber, which
// links streams to their targets and keeps the default devices) and its PulseAudio server. Each
// is waited for until it answers and ended by its own process; nothing outlives the object.
//
// The session holds two devices, as a user's desktop does: a null sink for the headphones and a
// virtual source for the microphone. Through PipeWire's JACK library each is a client named by
// its description: "Headphones" with playback_FL/FR (and monitor_FL/FR), "Mic" with
// capture_FL/FR, which carry what is played into its input_FL/FR.
//
// start() exports PULSE_SERVER, PULSE_RUNTIME_PATH and PIPEWIRE_RUNTIME_DIR, so the test's own
// PulseAudio clients, and its JACK clients where PipeWire's JACK library is the one loaded, talk
// to this session. Which libjack a process uses is fixed when it starts: a test binary meant for
// PipeWire's JACK runs with LD_LIBRARY_PATH=jackLibraryDirectory() (its test's environment) and
// checks jackLibraryLoaded(); child processes get jackEnvironment().

#include "ChildProcess.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class PipeWireSession
{
public:
    // Descriptions may hold spaces; they are also the devices' JACK client names.
    explicit PipeWireSession(QString headphonesDescription = QStringLiteral("Headphones"),
                             QString micDescription = QStringLiteral("Mic"))
        : headphones(std::move(headphonesDescription)),
          mic(std::move(micDescription)),
          // Unix socket paths are short (108 bytes): keep the folder directly under /tmp.
          runtime(QDir::tempPath() + QStringLiteral("/kalvoro-pw-XXXXXX"))
    {
    }

    ~PipeWireSession() { stop(); }

    PipeWireSession(const PipeWireSession &) = delete;
    PipeWireSession &operator=(const PipeWireSession &) = delete;

    // Starts the four processes one after another, each once the one before answers, then the
    // two devices. False (the reason in log()) when any did not come up within the time-out.
    bool start(int timeoutMs = 30000)
    {
        if (!runtime.isValid())
            return false;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(runtime.path()).mkpath(QStringLiteral("home"));
        exportEnvironment();
        QElapsedTimer timer;
        timer.start();
        const auto left = [&] { return qMax<qint64>(1, timeoutMs - timer.elapsed()); };
        if (!launch(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                     QStringLiteral("--address=unix:path=") + busPath()})
            || !waitUntil(left(), [this] {
                   return runClient(QStringLiteral("dbus-send"),
                                    {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.DBus"),
                                     QStringLiteral("--print-reply"), QStringLiteral("/"),
                                     QStringLiteral("org.freedesktop.DBus.GetId")})
                       == 0;
               }))
            return fail("the session bus did not answer");
        if (!launch(QStringLiteral("pipewire"), {})
            || !waitUntil(left(), [this] {
                   return runClient(QStringLiteral("pw-cli"), {QStringLiteral("info"), QStringLiteral("0")}) == 0;
               }))
            return fail("pipewire did not answer");
        // The session manager makes the "default" metadata once it is up.
        if (!launch(QStringLiteral("wireplumber"), {})
            || !waitUntil(left(), [this] { return metadata(QStringLiteral("default")).contains("Found"); }))
            return fail("wireplumber did not come up");
        if (!launch(QStringLiteral("pipewire-pulse"), {})
            || !waitUntil(left(), [this] { return runClient(QStringLiteral("pactl"), {QStringLiteral("info")}) == 0; }))
            return fail("pipewire-pulse did not answer");
        if (!addSink(QStringLiteral("kalvoro_headphones"), headphones, left())
            || !addSource(QStringLiteral("kalvoro_mic"), mic, left()))
            return false;
        return true;
    }

    // Ends each process by its own id, the last started first, and reaps it.
    void stop()
    {
        for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
            QProcess &p = **it;
            if (p.state() == QProcess::NotRunning)
                continue;
            p.terminate();
            if (!p.waitForFinished(5000)) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
    }

    // A null sink of that name (the PulseAudio name) and description, once the server lists it.
    bool addSink(const QString &name, const QString &description, int timeoutMs = 10000)
    {
        return addNullDevice(name, description, QString(), QStringLiteral("sinks"), timeoutMs);
    }

    // A virtual source: what is played into its input ports comes out of it.
    bool addSource(const QString &name, const QString &description, int timeoutMs = 10000)
    {
        return addNullDevice(name, description, QStringLiteral("media.class=\"Audio/Source/Virtual\""),
                             QStringLiteral("sources"), timeoutMs);
    }

    // Ends the session manager alone, as when WirePlumber crashed or was never started: the
    // devices made so far stay, the default devices go and nothing links new streams. Waits
    // until the server's PulseAudio side has no default sink.
    bool stopSessionManager(int timeoutMs = 10000)
    {
        if (processes.size() < 3)
            return fail("no session manager to stop");
        QProcess &manager = *processes[2];
        manager.terminate();
        if (!manager.waitForFinished(5000)) {
            manager.kill();
            manager.waitForFinished(5000);
        }
        return waitUntil(timeoutMs, [this] {
                   QByteArray out;
                   return runClient(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")}, &out) == 0
                       && !out.contains("kalvoro_");
               })
            || fail("the default sink stayed without the session manager");
    }

    // Takes the device of that description away, as a headset unplugged (its module unloaded),
    // and waits until no JACK client sees its ports. addSink or addSource brings it back.
    bool removeDevice(const QString &description, int timeoutMs = 10000)
    {
        for (auto it = modules.begin(); it != modules.end(); ++it) {
            if (it->first != description)
                continue;
            const QByteArray index = it->second;
            modules.erase(it);
            if (runClient(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::fromLatin1(index)}) != 0)
                return fail("pactl unload-module " + index + " failed");
            const QString client = QLatin1Char('^') + QRegularExpression::escape(description) + QLatin1Char(':');
            return waitUntil(timeoutMs, [&] { return jackPorts().filter(QRegularExpression(client)).isEmpty(); })
                || fail("the device " + description.toUtf8() + " stayed");
        }
        return fail("no device " + description.toUtf8() + " to remove");
    }

    // Forces the graph's rate and period (quantum), as a user does for JACK programs, and waits
    // until a JACK client sees both. Lasts until the session ends.
    bool forceGraph(int rate, int quantum, int timeoutMs = 15000)
    {
        for (const auto &[key, value] : {std::pair{QStringLiteral("clock.force-rate"), rate},
                                         std::pair{QStringLiteral("clock.force-quantum"), quantum}})
            if (runClient(QStringLiteral("pw-metadata"),
                          {QStringLiteral("-n"), QStringLiteral("settings"), QStringLiteral("0"), key,
                           QString::number(value)})
                != 0)
                return fail("pw-metadata failed");
        return waitUntil(timeoutMs, [&] {
                   return jackNumber(QStringLiteral("jack_samplerate")) == rate
                       && jackNumber(QStringLiteral("jack_bufsize")) == quantum;
               })
            || fail("the graph did not take the forced rate and quantum");
    }

    // Runs a PipeWire or PulseAudio command-line client against this session, in the C locale;
    // output gets its standard output.
    int runClient(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const
    {
        return run(program, arguments, environment(), output);
    }

    // Runs a JACK command-line client (jack_lsp, jack_connect, ...) through PipeWire's JACK library.
    int runJackClient(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const
    {
        return run(program, arguments, jackEnvironment(), output);
    }

    // The JACK ports of the session (jack_lsp's names), or of one client when given.
    QStringList jackPorts(const QString &client = QString()) const
    {
        QByteArray out;
        if (runJackClient(QStringLiteral("jack_lsp"), {}, &out) != 0)
            return {};
        QStringList ports = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!client.isEmpty())
            ports = ports.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(client)
                                                    + QLatin1Char(':')));
        return ports;
    }

    // What a PulseAudio client of this session needs in its environment.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), pulseFolder());
        env.insert(QStringLiteral("PULSE_SERVER"), pulseServer());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + busPath());
        // The session manager keeps its state (default devices, volumes) under HOME: not the user's.
        env.insert(QStringLiteral("HOME"), runtime.path() + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.path() + QStringLiteral("/home/config"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), runtime.path() + QStringLiteral("/home/state"));
        // A JACK server name left by another fixture would name a PipeWire remote that is not there.
        env.remove(QStringLiteral("JACK_DEFAULT_SERVER"));
        return env;
    }

    // ... and a JACK client through PipeWire's JACK library, as pw-jack sets it.
    QProcessEnvironment jackEnvironment() const
    {
        QProcessEnvironment env = environment();
        const QString before = env.value(QStringLiteral("LD_LIBRARY_PATH"));
        env.insert(QStringLiteral("LD_LIBRARY_PATH"),
                   before.isEmpty() ? jackLibraryDirectory() : jackLibraryDirectory() + QLatin1Char(':') + before);
        return env;
    }

    static QString jackLibraryDirectory() { return QStringLiteral("/usr/lib/x86_64-linux-gnu/pipewire-0.3/jack"); }

    // Whether this process runs on PipeWire's libjack rather than jackd2's.
    static bool jackLibraryLoaded()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly)
            && maps.readAll().contains((jackLibraryDirectory() + QStringLiteral("/libjack.so")).toUtf8());
    }

    QString headphonesDescription() const { return headphones; }
    QString micDescription() const { return mic; }
    QString headphonesName() const { return QStringLiteral("kalvoro_headphones"); }
    QString micName() const { return QStringLiteral("kalvoro_mic"); }
    QString pulseServer() const { return QStringLiteral("unix:") + pulseFolder() + QStringLiteral("/native"); }
    QString folder() const { return runtime.path(); }

    // The processes' ids in the order started (the bus, pipewire, wireplumber, pipewire-pulse).
    QList<qint64> processIds() const
    {
        QList<qint64> ids;
        for (const auto &p : processes)
            ids << p->processId();
        return ids;
    }

    bool isRunning() const
    {
        if (processes.size() < 4)
            return false;
        for (const auto &p : processes)
            if (p->state() != QProcess::Running)
                return false;
        return true;
    }

    // Everything the processes printed, and why start() failed, for a failure message.
    QByteArray log()
    {
        QByteArray all = reason;
        for (const auto &p : processes)
            all += "\n--- " + p->program().toUtf8() + " ---\n" + p->readAll();
        return all;
    }

private:
    bool launch(const QString &program, const QStringList &arguments)
    {
        processes.push_back(std::make_unique<ChildProcess>());
        QProcess &p = *processes.back();
        p.setProcessEnvironment(environment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        return p.waitForStarted(10000);
    }

    // Asks until the answer comes, the last process started has ended, or the time is up.
    bool waitUntil(qint64 timeoutMs, const std::function<bool()> &answered) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (answered())
                return true;
            if (!processes.empty() && processes.back()->state() != QProcess::Running)
                return false;
            QThread::msleep(20);
        }
        return false;
    }

    bool addNullDevice(const QString &name, const QString &description, const QString &extra,
                       const QString &listing, int timeoutMs)
    {
        // pipewire-pulse reads the properties as JSON, where a quoted value may hold spaces.
        // A media class given as an argument of its own is dropped: it goes into the properties.
        const QStringList arguments{QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                    QStringLiteral("sink_name=") + name,
                                    QStringLiteral("sink_properties={ device.description=\"%1\" %2 }")
                                        .arg(description, extra)};
        QByteArray index;
        if (runClient(QStringLiteral("pactl"), arguments, &index) != 0)
            return fail("pactl load-module " + name.toUtf8() + " failed");
        modules.push_back({description, index.trimmed()});
        const QString client = QLatin1Char('^') + QRegularExpression::escape(description) + QLatin1Char(':');
        return waitUntil(timeoutMs, [&] {
                   QByteArray out;
                   return runClient(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), listing},
                                    &out)
                           == 0
                       && QString::fromUtf8(out).contains(QLatin1Char('\t') + name + QLatin1Char('\t'))
                       && !jackPorts().filter(QRegularExpression(client)).isEmpty();
               })
            || fail("the device " + name.toUtf8() + " was not listed");
    }

    QByteArray metadata(const QString &name) const
    {
        QByteArray out;
        runClient(QStringLiteral("pw-metadata"), {QStringLiteral("-n"), name}, &out);
        return out;
    }

    int jackNumber(const QString &program) const
    {
        QByteArray out;
        if (runJackClient(program, {}, &out) != 0)
            return -1;
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        return ok ? n : -1;
    }

    static int run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                   QByteArray *output)
    {
        QProcess client;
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

    bool fail(const QByteArray &why)
    {
        reason += why + '\n';
        return false;
    }

    QString pulseFolder() const { return runtime.path() + QStringLiteral("/pulse"); }
    QString busPath() const { return runtime.path() + QStringLiteral("/bus"); }

    void exportEnvironment() const
    {
        qputenv("PIPEWIRE_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("PULSE_RUNTIME_PATH", pulseFolder().toUtf8());
        qputenv("PULSE_SERVER", pulseServer().toUtf8());
        qunsetenv("JACK_DEFAULT_SERVER");
    }

    QString headphones;
    QString mic;
    QTemporaryDir runtime;
    std::vector<std::unique_ptr<QProcess>> processes;
    // The devices added, by description, with the index of the module behind each.
    std::vector<std::pair<QString, QByteArray>> modules;
    QByteArray reason;
};

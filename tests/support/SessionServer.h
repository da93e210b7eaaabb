#pragma once
// The sound server a PulseSessionRig lays its devices out on: a private PulseAudio daemon, or a
// private PipeWire session (tests/support/PipeWireSession.h) through its PulseAudio server, as
// most desktops now run it. Either way the devices are the same modules, loaded by name and
// arguments as pactl load-module takes them, and the program talks to the server through
// libpulse alike.
//
// On PipeWire the session's own two devices stay beside the rig's, and the graph runs at its
// default rate (48000 Hz): streams and sinks at other rates are resampled on the way, as on a
// user's desktop. Ports may also be linked to one another directly (pw-link), in the graph's
// own cycle, where PulseAudio would need a remap sink, which on PipeWire is a loopback of a
// quantum or none, by the order its two halves happen to run in.

#include "PipeWireSession.h"
#include "PulseServer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

class SessionServer
{
public:
    enum class Kind { PulseAudio, PipeWire };

    // links: on PipeWire, output and input ports ("node:port") linked once the modules are in.
    SessionServer(Kind kind, QStringList moduleArguments, int sampleRate,
                  QList<QPair<QString, QString>> portLinks = {})
        : serverKind(kind), modules(std::move(moduleArguments)), links(std::move(portLinks))
    {
        if (kind == Kind::PulseAudio)
            pulse = std::make_unique<PulseServer>(modules, sampleRate);
        else
            pipewire = std::make_unique<PipeWireSession>();
    }

    SessionServer(const SessionServer &) = delete;
    SessionServer &operator=(const SessionServer &) = delete;

    Kind kind() const { return serverKind; }
    // PulseAudio's daemon with shared memory for the sound, as a user's runs (PipeWire's server
    // passes it so already); before start().
    void useSharedMemory(bool on)
    {
        if (pulse)
            pulse->useSharedMemory(on);
    }
    bool onPipeWire() const { return serverKind == Kind::PipeWire; }

    // Starts the server with the modules; on PipeWire, once the session is up, loads them and
    // waits until the server lists every sink they name. False (the reason in log()) otherwise.
    bool start()
    {
        if (pulse)
            return pulse->start();
        if (!pipewire->start())
            return false;
        for (const QString &m : modules)
            if (runClient(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + m.split(QLatin1Char(' ')))
                != 0) {
                reason += "pactl load-module " + m.toUtf8() + " failed\n";
                return false;
            }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            QByteArray listing;
            runClient(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")},
                      &listing);
            bool all = true;
            for (const QString &m : modules)
                for (const QString &word : m.split(QLatin1Char(' ')))
                    if (word.startsWith(QLatin1String("sink_name="))
                        && !listing.contains('\t' + word.mid(10).toUtf8() + '\t'))
                        all = false;
            if (all)
                return linkPorts();
            QThread::msleep(50);
        }
        reason += "the modules' sinks were not listed\n";
        return false;
    }

    void stop()
    {
        if (pulse)
            pulse->stop();
        else
            pipewire->stop();
    }

    int runClient(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const
    {
        return pulse ? pulse->runClient(program, arguments, output) : pipewire->runClient(program, arguments, output);
    }

    // The processes that do the server's work for the streams: the PulseAudio daemon, or
    // PipeWire's daemon (which runs the graph) and its PulseAudio server.
    QList<qint64> processIds() const
    {
        if (pulse)
            return {pulse->processId()};
        const QList<qint64> all = pipewire->processIds();
        return all.size() >= 4 ? QList<qint64>{all.at(1), all.at(3)} : QList<qint64>();
    }

    // A folder of the server's own, for files its modules use (a pipe source's pipe).
    QString folder() const { return pulse ? pulse->folder() : pipewire->folder(); }

    QByteArray log() { return reason + (pulse ? pulse->log() : pipewire->log()); }

    // On PipeWire the ports' links taken away and made again, the streams left as they are.
    bool relinkPorts()
    {
        for (const auto &link : links)
            runClient(QStringLiteral("pw-link"), {QStringLiteral("-d"), link.first, link.second});
        return linkPorts();
    }

private:
    // The ports come a moment after the server lists a sink: each link is tried for a while.
    bool linkPorts()
    {
        for (const auto &link : links) {
            QElapsedTimer timer;
            timer.start();
            while (runClient(QStringLiteral("pw-link"), {link.first, link.second}) != 0) {
                if (timer.elapsed() > 10000) {
                    reason += "pw-link " + link.first.toUtf8() + " " + link.second.toUtf8() + " failed\n";
                    return false;
                }
                QThread::msleep(50);
            }
        }
        return true;
    }

    Kind serverKind;
    QStringList modules;
    QList<QPair<QString, QString>> links;
    std::unique_ptr<PulseServer> pulse;
    std::unique_ptr<PipeWireSession> pipewire;
    QByteArray reason;
};

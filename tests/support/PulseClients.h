#pragma once
// What a private PulseAudio daemon (PulseServer) says about its clients' streams, and a device
// taken away under them: which sink or source each stream of a process sits on, as pactl lists
// them, and the module of a sink unloaded as an unplugged device would go.

#include "ChildProcess.h"
#include "PulseServer.h"

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace PulseClients {

struct Stream
{
    bool playback = false;
    // The sink's or source's name ("kalvoro_sink_b", "kalvoro_sink_a.monitor").
    QString device;
};

// pactl against the daemon (a PulseServer, or a PipeWireSession's PulseAudio server); false
// when it failed.
template <class Server> bool pactl(const Server &server, const QStringList &arguments, QString *output = nullptr)
{
    QByteArray printed;
    const bool ok = server.runClient(QStringLiteral("pactl"), arguments, &printed) == 0;
    if (output)
        *output = QString::fromUtf8(printed);
    return ok;
}

// The names of the sinks or sources by their index.
template <class Server> QMap<int, QString> deviceNames(const Server &server, bool sinks)
{
    QMap<int, QString> names;
    QString listing;
    pactl(server, {QStringLiteral("list"), QStringLiteral("short"), sinks ? QStringLiteral("sinks") : QStringLiteral("sources")},
          &listing);
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 2)
            names.insert(fields.at(0).toInt(), fields.at(1));
    }
    return names;
}

// The playback and record streams the process of that id has on the daemon, with the devices
// they sit on now.
template <class Server> std::vector<Stream> streamsOf(const Server &server, qint64 pid)
{
    std::vector<Stream> found;
    for (bool playback : {true, false}) {
        const QMap<int, QString> names = deviceNames(server, playback);
        QString listing;
        pactl(server, {QStringLiteral("list"), playback ? QStringLiteral("sink-inputs") : QStringLiteral("source-outputs")},
              &listing);
        const QRegularExpression device(playback ? QStringLiteral("^\\s*Sink: (\\d+)$") : QStringLiteral("^\\s*Source: (\\d+)$"));
        const QRegularExpression owner(QStringLiteral("^\\s*application\\.process\\.id = \"(\\d+)\"$"));
        // One block per stream, each from its "Sink Input #n" or "Source Output #n" on.
        for (const QString &block : listing.split(QRegularExpression(QStringLiteral("\\n(?=\\S)")), Qt::SkipEmptyParts)) {
            int at = -1;
            qint64 process = -1;
            for (const QString &line : block.split(QLatin1Char('\n'))) {
                const QRegularExpressionMatch d = device.match(line);
                if (d.hasMatch())
                    at = d.captured(1).toInt();
                const QRegularExpressionMatch o = owner.match(line);
                if (o.hasMatch())
                    process = o.captured(1).toLongLong();
            }
            if (process == pid && at >= 0)
                found.push_back({playback, names.value(at, QStringLiteral("#%1").arg(at))});
        }
    }
    return found;
}

// What streamsOf found, for a failure message.
inline QString describe(const std::vector<Stream> &streams)
{
    QStringList parts;
    for (const Stream &s : streams)
        parts << (s.playback ? QStringLiteral("playing into ") : QStringLiteral("recording from ")) + s.device;
    return parts.isEmpty() ? QStringLiteral("no stream") : parts.join(QStringLiteral(", "));
}

// Plays silence into a sink while it lives, as a microphone carries the sound of a room. A
// null sink with nothing playing into it renders two seconds at a time, so that a stream newly
// recording its monitor may wait that long for its first input: the player keeps it rendering
// in short pieces, as a device does.
class SilencePlayer
{
public:
    bool start(const PulseServer &server, const QString &sinkName)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server.serverAddress());
        player.setProcessEnvironment(env);
        player.setStandardInputFile(QStringLiteral("/dev/zero"));
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(QProcess::nullDevice());
        player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                               QStringLiteral("--latency-msec=20"), QStringLiteral("--device=") + sinkName});
        return player.waitForStarted(10000);
    }

    ~SilencePlayer()
    {
        if (player.state() != QProcess::NotRunning) {
            player.kill();
            player.waitForFinished(5000);
        }
    }

private:
    ChildProcess player;
};

// Unloads the module that made the sink of that name (its monitor goes with it), as a device
// that is unplugged goes. False when no module made it or pactl failed.
inline bool unloadSink(const PulseServer &server, const QString &sinkName)
{
    QString listing;
    if (!pactl(server, {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &listing))
        return false;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 3 && fields.at(2).split(QLatin1Char(' ')).contains(QStringLiteral("sink_name=") + sinkName))
            return pactl(server, {QStringLiteral("unload-module"), fields.at(0)});
    }
    return false;
}

} // namespace PulseClients

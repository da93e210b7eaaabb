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
// in short pieces, as a device does. latencyMs is what the player asks of the sink.
class SilencePlayer
{
public:
    bool start(const PulseServer &server, const QString &sinkName, int latencyMs = 20)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server.serverAddress());
        player.setProcessEnvironment(env);
        player.setStandardInputFile(QStringLiteral("/dev/zero"));
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(QProcess::nullDevice());
        player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                               QStringLiteral("--latency-msec=%1").arg(latencyMs),
                                               QStringLiteral("--device=") + sinkName});
        return player.waitForStarted(10000);
    }

    ~SilencePlayer() { stop(); }

    void stop()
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

// What the daemon says of a sink's latency, in microseconds: now, and as its streams configured
// it. -1 where it said nothing of that sink.
struct SinkLatency
{
    long now = -1;
    long configured = -1;
};

template <class Server> SinkLatency sinkLatency(const Server &server, const QString &sinkName)
{
    SinkLatency found;
    QString listing;
    if (!pactl(server, {QStringLiteral("list"), QStringLiteral("sinks")}, &listing))
        return found;
    const QRegularExpression latency(QStringLiteral("^\\s*Latency: (\\d+) usec, configured (\\d+) usec$"));
    for (const QString &block : listing.split(QRegularExpression(QStringLiteral("\\n(?=\\S)")), Qt::SkipEmptyParts)) {
        if (!block.contains(QRegularExpression(QStringLiteral("^\\s*Name: %1$").arg(QRegularExpression::escape(sinkName)),
                                               QRegularExpression::MultilineOption)))
            continue;
        for (const QString &line : block.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = latency.match(line);
            if (m.hasMatch()) {
                found.now = m.captured(1).toLong();
                found.configured = m.captured(2).toLong();
            }
        }
    }
    return found;
}

// What the playback stream of the process of that id has queued, in microseconds: in the
// stream's own buffer on the daemon, and in the device beyond it. -1 where there is none.
struct PlaybackQueue
{
    long buffer = -1;
    long device = -1;
    long total() const { return buffer < 0 || device < 0 ? -1 : buffer + device; }
};

template <class Server> PlaybackQueue playbackQueue(const Server &server, qint64 pid)
{
    PlaybackQueue found;
    QString listing;
    if (!pactl(server, {QStringLiteral("list"), QStringLiteral("sink-inputs")}, &listing))
        return found;
    const QRegularExpression buffer(QStringLiteral("^\\s*Buffer Latency: (\\d+) usec$"));
    const QRegularExpression device(QStringLiteral("^\\s*Sink Latency: (\\d+) usec$"));
    const QRegularExpression owner(QStringLiteral("^\\s*application\\.process\\.id = \"(\\d+)\"$"));
    for (const QString &block : listing.split(QRegularExpression(QStringLiteral("\\n(?=\\S)")), Qt::SkipEmptyParts)) {
        PlaybackQueue here;
        qint64 process = -1;
        for (const QString &line : block.split(QLatin1Char('\n'))) {
            if (const QRegularExpressionMatch m = buffer.match(line); m.hasMatch())
                here.buffer = m.captured(1).toLong();
            if (const QRegularExpressionMatch m = device.match(line); m.hasMatch())
                here.device = m.captured(1).toLong();
            if (const QRegularExpressionMatch m = owner.match(line); m.hasMatch())
                process = m.captured(1).toLongLong();
        }
        if (process == pid)
            found = here;
    }
    return found;
}

} // namespace PulseClients

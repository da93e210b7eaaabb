#pragma once
// Measures the delay a speaker hears through the engine on a private PulseAudio daemon, over
// time, in samples of the daemon's own clock.
//
// The engine reads the monitor of one null sink and plays into that same sink; a player (pacat)
// plays a train of clicks at random intervals into it as well, and a recorder (pacat) records
// its monitor. Each click therefore comes back once through the engine, quieter by the engine's
// gain (and again, quieter still, which the measurement ignores): the heard delay is the
// distance from a click to its first echo in the one recording, found by cross-correlating the
// recording with the known click train. Neither client's own start-up, buffering or stalls
// enter that distance, as long as the recorder loses nothing, which its queue on the daemon
// sees to. The engine's process may therefore be stopped (SIGSTOP) while the clients run on.

#include "PulseServer.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

class HeardDelayProbe
{
public:
    struct Window
    {
        double seconds = 0.0; // start of the window, in the player's time
        double delayMs = NAN; // NaN when no echo stood out (the engine was silent)
    };

    // sinkName: the sink that the engine reads the monitor of and plays into.
    HeardDelayProbe(QString sinkName, int sampleRate, double seconds, unsigned int seed = 1)
        : sink(std::move(sinkName)), rate(sampleRate)
    {
        std::mt19937 random(seed);
        // Between 80 and 200 ms apart: no two intervals alike, so that only the echo's own
        // distance lines every click up at once.
        std::uniform_int_distribution<int> gap(rate * 8 / 100, rate * 20 / 100);
        const std::int64_t length = static_cast<std::int64_t>(seconds * rate);
        for (std::int64_t at = rate / 10; at < length; at += gap(random))
            clicks.push_back(at);
        train.assign(static_cast<size_t>(length), 0.0f);
        for (std::int64_t at : clicks)
            train[static_cast<size_t>(at)] = ClickLevel;
    }

    ~HeardDelayProbe() { stop(); }

    HeardDelayProbe(const HeardDelayProbe &) = delete;
    HeardDelayProbe &operator=(const HeardDelayProbe &) = delete;

    // Starts the recorder; call before the engine starts, so that nothing is missed.
    bool startRecording()
    {
        if (!folder.isValid())
            return false;
        recorder.setStandardOutputFile(folder.filePath(QStringLiteral("recorded.raw")));
        recorder.setStandardErrorFile(QProcess::nullDevice());
        recorder.start(QStringLiteral("pacat"), arguments(QStringLiteral("--record"), sink + QStringLiteral(".monitor"))
                                                    << QStringLiteral("--latency-msec=20"));
        return recorder.waitForStarted(10000);
    }

    // Starts playing the clicks; the player's time begins here.
    bool startPlaying()
    {
        const QString path = folder.filePath(QStringLiteral("clicks.raw"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(reinterpret_cast<const char *>(train.data()), static_cast<qint64>(train.size() * sizeof(float)));
        file.close();
        player.setStandardInputFile(path);
        player.setStandardErrorFile(QProcess::nullDevice());
        player.start(QStringLiteral("pacat"), arguments(QStringLiteral("--playback"), sink));
        return player.waitForStarted(10000);
    }

    bool playerFinished() const { return player.state() == QProcess::NotRunning; }

    // Ends both clients and reads the recording.
    void stop()
    {
        for (QProcess *p : {&player, &recorder}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
        QFile file(folder.filePath(QStringLiteral("recorded.raw")));
        if (recording.empty() && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            recording.resize(static_cast<size_t>(bytes.size()) / sizeof(float));
            std::memcpy(recording.data(), bytes.constData(), recording.size() * sizeof(float));
        }
    }

    // The delay over windows of windowSeconds of clicks, one every stepSeconds. loopGain is the
    // engine's gain, from which the height of an echo follows.
    std::vector<Window> delays(double windowSeconds, double stepSeconds, double loopGain) const
    {
        std::vector<Window> out;
        const std::int64_t n = static_cast<std::int64_t>(recording.size());
        // The recording's index of the player's sample 0, once the clicks have been found.
        std::int64_t shift = 0;
        bool located = false;
        const std::int64_t window = static_cast<std::int64_t>(windowSeconds * rate);
        const std::int64_t step = static_cast<std::int64_t>(stepSeconds * rate);
        const std::int64_t longest = 3 * rate;
        const std::int64_t shortest = rate / 200;
        for (std::int64_t from = 0; from + window <= static_cast<std::int64_t>(train.size()); from += step) {
            std::vector<std::int64_t> in;
            for (std::int64_t at : clicks)
                if (at >= from && at < from + window)
                    in.push_back(at);
            Window w;
            w.seconds = static_cast<double>(from) / rate;
            if (in.size() < 3) {
                out.push_back(w);
                continue;
            }
            // The clicks themselves: where they line up best. The first window looks through the
            // whole recording; then the offset moves only as far as a client may have slipped.
            const std::int64_t lo = !located ? 0 : in.front() + shift - rate / 2;
            const std::int64_t hi = !located ? n : in.front() + shift + rate / 2;
            const std::int64_t found = bestLag(in, lo, hi);
            if (found < 0 || sumAt(in, found) < 0.5 * ClickLevel * static_cast<double>(in.size())) {
                out.push_back(w);
                continue;
            }
            shift = found - in.front();
            located = true;
            // Their first echo: the strongest line-up after them (a second echo is weaker by the
            // gain once more).
            const std::int64_t echo = bestLag(in, found + shortest, found + longest);
            const double expected = ClickLevel * loopGain * static_cast<double>(in.size());
            if (echo >= 0 && sumAt(in, echo) > 0.3 * expected)
                w.delayMs = 1000.0 * static_cast<double>(echo - found) / rate;
            out.push_back(w);
        }
        return out;
    }

    size_t recordedFrames() const { return recording.size(); }

    static constexpr float ClickLevel = 0.5f;

private:
    QStringList arguments(const QString &mode, const QString &device) const
    {
        return {mode, QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--channels=1"),
                QStringLiteral("--device=") + device};
    }

    double sumAt(const std::vector<std::int64_t> &in, std::int64_t lag) const
    {
        double s = 0.0;
        const std::int64_t first = in.front();
        for (std::int64_t at : in) {
            const std::int64_t i = lag + at - first;
            if (i >= 0 && i < static_cast<std::int64_t>(recording.size()))
                s += recording[static_cast<size_t>(i)];
        }
        return s;
    }

    // The lag (the recording's index of the window's first click) in [lo, hi) where the
    // clicks of in line up best; -1 when the range is empty.
    std::int64_t bestLag(const std::vector<std::int64_t> &in, std::int64_t lo, std::int64_t hi) const
    {
        lo = std::max<std::int64_t>(lo, 0);
        hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(recording.size()));
        std::int64_t best = -1;
        double bestSum = -1e30;
        for (std::int64_t lag = lo; lag < hi; ++lag) {
            const double s = sumAt(in, lag);
            if (s > bestSum) {
                bestSum = s;
                best = lag;
            }
        }
        return best;
    }

    QString sink;
    int rate;
    std::vector<std::int64_t> clicks;
    std::vector<float> train;
    std::vector<float> recording;
    QTemporaryDir folder;
    QProcess recorder;
    QProcess player;
};

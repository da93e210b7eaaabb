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

#include "ChildProcess.h"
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
    // engine's gain, from which the height of an echo follows; spreadMs how far the engine may
    // move single clicks against each other (the time-domain method places each on a period of
    // its own), 0 when it keeps them as they came.
    std::vector<Window> delays(double windowSeconds, double stepSeconds, double loopGain, double spreadMs = 0.0) const
    {
        std::vector<Window> out;
        const std::int64_t n = static_cast<std::int64_t>(recording.size());
        // The recording's index of the player's sample 0, once the clicks have been found.
        std::int64_t shift = 0;
        bool located = false;
        const std::int64_t window = static_cast<std::int64_t>(windowSeconds * rate);
        const std::int64_t step = static_cast<std::int64_t>(stepSeconds * rate);
        const std::int64_t longest = 3 * rate;
        const std::int64_t spread = static_cast<std::int64_t>(spreadMs * rate / 1000.0);
        const std::int64_t shortest = rate / 200;
        for (std::int64_t from = 0; from + window <= static_cast<std::int64_t>(train.size()); from += step) {
            std::vector<std::int64_t> in;
            for (std::int64_t at : clicks)
                if (at >= from && at < from + window)
                    in.push_back(at - from);
            Window w;
            w.seconds = static_cast<double>(from) / rate;
            if (in.size() < 3) {
                out.push_back(w);
                continue;
            }
            // The clicks themselves: where they line up best. The first window looks through the
            // whole recording; then the offset moves only as far as a client may have slipped.
            const std::int64_t lo = !located ? 0 : from + shift - rate / 2;
            const std::int64_t hi = !located ? n : from + shift + rate / 2;
            double height = 0.0;
            const std::int64_t found = bestLag(recording, 0, in, lo, hi, &height);
            if (found < 0 || height < 0.5 * ClickLevel * static_cast<double>(in.size())) {
                out.push_back(w);
                continue;
            }
            shift = found - from;
            located = true;

            // Their first echo: the strongest line-up after them, in the recording with the clicks
            // themselves taken out (with which some other click of the train lines up by chance),
            // each sample the largest within the spread around it. Most echoes of the window must
            // be there: a second echo is weaker by the gain once more, and a window the engine was
            // silent in has none. Then, within the spread, where most echoes meet exactly.
            const std::int64_t begin = found + shortest;
            const std::int64_t end = std::min(n, found + in.back() + longest + 2 * spread);
            if (end - begin < in.back() + 2 * shortest) {
                out.push_back(w);
                continue;
            }
            // A click as played stands out by its level, far above any echo, also where the
            // player slipped and it sits off the window's offset.
            std::vector<float> echoes(static_cast<size_t>(end - begin));
            for (std::int64_t i = begin; i < end; ++i) {
                const float v = recording[static_cast<size_t>(i)];
                echoes[static_cast<size_t>(i - begin)] = v > 0.7f * ClickLevel ? v - ClickLevel : v;
            }
            // An echo is the click through the engine's band-limited path: where its input is
            // resampled, a click falls between two samples and spreads over its neighbours. Each
            // sample with the two beside it holds the click's whole height wherever it fell.
            std::vector<float> near(echoes.size());
            for (size_t i = 0; i < echoes.size(); ++i)
                near[i] = echoes[i] + (i > 0 ? echoes[i - 1] : 0.0f) + (i + 1 < echoes.size() ? echoes[i + 1] : 0.0f);
            echoes.swap(near);
            std::vector<float> widened(echoes.size());
            for (size_t i = 0; i < echoes.size() && spread > 0; ++i) {
                const size_t a = i >= static_cast<size_t>(spread) ? i - static_cast<size_t>(spread) : 0;
                const size_t b = std::min(echoes.size(), i + static_cast<size_t>(spread) + 1);
                widened[i] = *std::max_element(echoes.begin() + static_cast<std::ptrdiff_t>(a),
                                               echoes.begin() + static_cast<std::ptrdiff_t>(b));
            }
            const std::int64_t span = end - begin - in.back();
            double echoHeight = 0.0;
            const std::int64_t coarse = bestLag(spread > 0 ? widened : echoes, begin, in, begin,
                                                begin + std::min(span, longest), &echoHeight);
            const double expected = ClickLevel * loopGain * static_cast<double>(in.size());
            // A window whose delay changed on the way splits its echoes in two; by chance, only
            // clicks moved apart line up with other echoes, and then only many at a time.
            if (coarse >= 0 && echoHeight > (spread > 0 ? 0.5 : 0.45) * expected) {
                const std::int64_t exact = bestLag(echoes, begin, in, coarse - spread, coarse + spread + 1, nullptr);
                w.delayMs = 1000.0 * static_cast<double>(exact - found) / rate;
            }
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

    // The lag in [lo, hi) at which signal (whose sample 0 is the recording's index origin)
    // summed at the clicks of in (offsets from the window's start) is largest, and that sum;
    // -1 when the range is empty.
    static std::int64_t bestLag(const std::vector<float> &signal, std::int64_t origin,
                                const std::vector<std::int64_t> &in, std::int64_t lo, std::int64_t hi,
                                double *height)
    {
        const std::int64_t size = static_cast<std::int64_t>(signal.size());
        std::int64_t best = -1;
        double bestSum = -1e30;
        for (std::int64_t lag = std::max(lo, origin); lag < std::min(hi, origin + size); ++lag) {
            double sum = 0.0;
            for (std::int64_t at : in) {
                const std::int64_t i = lag - origin + at;
                if (i < size)
                    sum += signal[static_cast<size_t>(i)];
            }
            if (sum > bestSum) {
                bestSum = sum;
                best = lag;
            }
        }
        if (height)
            *height = bestSum;
        return best;
    }

    QString sink;
    int rate;
    std::vector<std::int64_t> clicks;
    std::vector<float> train;
    std::vector<float> recording;
    QTemporaryDir folder;
    ChildProcess recorder;
    ChildProcess player;
};

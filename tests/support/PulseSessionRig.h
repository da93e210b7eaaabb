#pragma once
// A private PulseAudio daemon laid out as a user's desktop: a microphone and headphones as two
// devices, and one recording that holds what went into the program and what came out of it,
// side by side on one clock.
//
// One null sink ("hub", four channels) carries both: a mono remap sink on its first channel is
// the microphone ("Microfone": the program records its monitor, "Monitor of Microfone", into
// which a player plays the session's signal), a stereo remap sink on its last two the headphones
// ("Auscultadores", where the program plays). A recorder of the hub's monitor then has the input
// and the program's output side by side, with no offset between two recorders.
//
// With a clock offset (ppm), the microphone is instead a pipe source ("Microfone") that a
// thread of this process feeds at rate x (1 + ppm / 1e6) by the monotonic clock: a capture
// clock that runs fast or slow against the headphones' (the daemon's null sinks follow the
// same monotonic clock). The input then is not in the recording; the analysis places it by
// the feeder's pace instead.
//
// Link with kalvoro_testsupport; a QCoreApplication must exist.

#include "PulseServer.h"
#include "SessionSignal.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

class PulseSessionRig
{
public:
    static constexpr const char *Microphone = "Microfone";
    static constexpr const char *Headphones = "Auscultadores";
    // The names the program's device list shows for them.
    static constexpr const char *MicrophoneInput = "Monitor of Microfone";

    PulseSessionRig(int sampleRate, double seconds, double clockPpm = 0.0)
        : rate(sampleRate), ppm(clockPpm), signal(sampleRate, seconds), server(modules(sampleRate, clockPpm), sampleRate)
    {
    }

    ~PulseSessionRig() { stop(); }

    PulseSessionRig(const PulseSessionRig &) = delete;
    PulseSessionRig &operator=(const PulseSessionRig &) = delete;

    // Starts the daemon and the recorder; with a clock offset also the feeder, which plays
    // silence until play().
    bool start()
    {
        if (!folder.isValid() || !server.start())
            return false;
        recorder.setStandardOutputFile(folder.filePath(QStringLiteral("recorded.raw")));
        recorder.setStandardErrorFile(QProcess::nullDevice());
        recorder.start(QStringLiteral("pacat"), clientArguments(QStringLiteral("--record"), QStringLiteral("hub.monitor"), RecordedChannels)
                                                    << QStringLiteral("--latency-msec=20"));
        if (!recorder.waitForStarted(10000))
            return false;
        recorderStartedAt = std::chrono::steady_clock::now();
        if (ppm != 0.0) {
            if (!loadPipeSource())
                return false;
            feeding = true;
            feeder = std::thread([this] { feed(); });
        }
        return true;
    }

    // Plays the session's signal into the microphone.
    bool play()
    {
        if (ppm != 0.0) {
            playing = true;
            return true;
        }
        const QString path = folder.filePath(QStringLiteral("signal.raw"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(reinterpret_cast<const char *>(signal.samples.data()),
                   static_cast<qint64>(signal.samples.size() * sizeof(float)));
        file.close();
        player.setStandardInputFile(path);
        player.setStandardErrorFile(QProcess::nullDevice());
        player.start(QStringLiteral("pacat"), clientArguments(QStringLiteral("--playback"), QStringLiteral("src"), 1));
        return player.waitForStarted(10000);
    }

    bool finishedPlaying() const
    {
        return ppm != 0.0 ? fedAll.load() : player.state() == QProcess::NotRunning;
    }

    // Ends the clients and reads the recording into input and output.
    void stop()
    {
        feeding = false;
        if (feeder.joinable())
            feeder.join();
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
        if (input.empty() && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            const size_t frames = static_cast<size_t>(bytes.size()) / (RecordedChannels * sizeof(float));
            const float *v = reinterpret_cast<const float *>(bytes.constData());
            input.resize(frames);
            output.resize(frames);
            for (size_t i = 0; i < frames; ++i) {
                input[i] = v[RecordedChannels * i];
                output[i] = v[RecordedChannels * i + 2];
            }
        }
    }

    // The recording's index of the input's first sample: from the left channel on one clock;
    // with a clock offset, from when the feeder began to play it (in the recorder's samples,
    // counted from the recorder's start), which fixes the delay up to a constant.
    std::int64_t inputStart() const
    {
        if (ppm == 0.0)
            return SessionAnalysis::locateInput(signal, input);
        // The recorder's first sample came some milliseconds after its process started: placed
        // early by a margin, so that the delay found is larger than the true one by a constant.
        const double seconds = std::chrono::duration<double>(playStartedAt - recorderStartedAt).count() - 0.2;
        return static_cast<std::int64_t>(seconds * rate);
    }

    double inputScale() const { return 1.0 + ppm / 1e6; }

    // The name of the device the program records from.
    QString inputDevice() const { return QLatin1String(ppm != 0.0 ? Microphone : MicrophoneInput); }

    const int rate;
    const double ppm;
    SessionSignal signal;
    PulseServer server;
    std::vector<float> input;
    std::vector<float> output;

private:
    // The hub's channels: the microphone on the first, the headphones' two on the third and fourth.
    static constexpr size_t RecordedChannels = 4;

    static QStringList modules(int rate, double ppm)
    {
        QStringList m{QStringLiteral("module-null-sink sink_name=hub format=float32le rate=%1 channels=4 "
                                     "channel_map=front-left,front-right,rear-left,rear-right "
                                     "sink_properties=device.description=Hub")
                          .arg(rate),
                      QStringLiteral("module-remap-sink sink_name=out master=hub channels=2 "
                                     "master_channel_map=rear-left,rear-right channel_map=front-left,front-right "
                                     "sink_properties=device.description=%1")
                          .arg(QLatin1String(Headphones))};
        if (ppm == 0.0)
            m << QStringLiteral("module-remap-sink sink_name=src master=hub channels=1 master_channel_map=front-left "
                                "channel_map=mono sink_properties=device.description=%1")
                     .arg(QLatin1String(Microphone));
        return m;
    }

    // The pipe source of the drift mode; loaded once the daemon runs (its pipe lives in the
    // daemon's folder).
    bool loadPipeSource()
    {
        pipePath = server.folder() + QStringLiteral("/microphone.fifo");
        const int r = server.runClient(
            QStringLiteral("pactl"),
            {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"), QStringLiteral("source_name=mic"),
             QStringLiteral("file=") + pipePath, QStringLiteral("format=float32le"),
             QStringLiteral("rate=%1").arg(rate), QStringLiteral("channels=1"),
             QStringLiteral("source_properties=device.description=%1").arg(QLatin1String(Microphone))});
        return r == 0;
    }

private:
    QStringList clientArguments(const QString &mode, const QString &device, int channels) const
    {
        return {mode, QStringLiteral("--raw"), QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(rate),
                QStringLiteral("--channels=%1").arg(channels), QStringLiteral("--device=") + device};
    }

    // Writes silence, then the signal, into the pipe source at the offset clock's pace, 5 ms at
    // a time by the monotonic clock.
    void feed()
    {
        using Clock = std::chrono::steady_clock;
        const int fd = ::open(pipePath.toLocal8Bit().constData(), O_WRONLY);
        if (fd < 0)
            return;
        const double framesPerSecond = rate * (1.0 + ppm / 1e6);
        const int chunk = rate / 200;
        std::vector<float> buffer(static_cast<size_t>(chunk));
        const Clock::time_point began = Clock::now();
        std::int64_t written = 0;
        std::int64_t signalAt = -1;
        while (feeding.load()) {
            const double due = std::chrono::duration<double>(Clock::now() - began).count() * framesPerSecond;
            while (written + chunk <= due) {
                if (playing.load() && signalAt < 0) {
                    signalAt = 0;
                    // The signal's first sample enters the pipe now, by the feeder's clock.
                    playStartedAt = began + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(written / framesPerSecond));
                }
                for (int i = 0; i < chunk; ++i) {
                    float v = 0.0f;
                    if (signalAt >= 0 && signalAt < static_cast<std::int64_t>(signal.samples.size()))
                        v = signal.samples[static_cast<size_t>(signalAt++)];
                    else if (signalAt >= 0)
                        fedAll = true;
                    buffer[static_cast<size_t>(i)] = v;
                }
                const char *p = reinterpret_cast<const char *>(buffer.data());
                size_t left = buffer.size() * sizeof(float);
                while (left > 0) {
                    const ssize_t n = ::write(fd, p, left);
                    if (n <= 0)
                        break;
                    p += n;
                    left -= static_cast<size_t>(n);
                }
                written += chunk;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::close(fd);
    }

    QTemporaryDir folder;
    QProcess recorder;
    QProcess player;
    QString pipePath;
    std::thread feeder;
    std::atomic<bool> feeding{false};
    std::atomic<bool> playing{false};
    std::atomic<bool> fedAll{false};
    std::chrono::steady_clock::time_point recorderStartedAt;
    std::chrono::steady_clock::time_point playStartedAt;
};

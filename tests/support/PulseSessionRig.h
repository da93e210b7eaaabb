#pragma once
// A private sound server laid out as a user's desktop: a microphone and headphones as two
// devices, and one recording that holds what went into the program and what came out of it,
// side by side on one clock. The server is a PulseAudio daemon, or a PipeWire session through
// its PulseAudio server (tests/support/SessionServer.h), with the same devices.
//
// One null sink ("hub", four channels) carries both: a mono remap sink on its first channel is
// the microphone ("Microfone": the program records its monitor, "Monitor of Microfone", into
// which a player plays the session's signal), a stereo remap sink on its last two the headphones
// ("Auscultadores", where the program plays). A recorder of the hub's monitor then has the input
// and the program's output side by side, with no offset between two recorders. On PipeWire the
// microphone and the headphones are null sinks of their own whose monitors are linked to the
// hub's channels port by port: PipeWire's remap sinks are loopbacks, each a graph cycle late or
// not by the order its two halves run in, which would move the delay found by a cycle either
// way from one run to the next.
//
// With a clock offset (ppm: the microphone's clock that much faster than the headphones'), the
// microphone is instead a pipe source ("Microfone") that a thread of this process fills at
// rate * (1 + ppm / 1e6) frames a second by the monotonic clock: silence, then the session's
// signal, then silence. A pipe source passes on what its writer gives as it comes, so the
// writer's pace is the microphone's clock, as a sound card's is. The headphones are a null sink
// of their own, which keeps the monotonic clock (see ExactClockRate), and the recording is of
// their monitor: the output on the headphones' clock, the input where the writer put it, each
// of its frames at a known time of the same clock. The clock offset runs on PulseAudio only: the
// null sink's exact clock is PulseAudio's.
//
// Link with kalvoro_testsupport; a QCoreApplication must exist.

#include "ChildProcess.h"
#include "SessionServer.h"
#include "SessionSignal.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

class PulseSessionRig
{
public:
    static constexpr const char *Microphone = "Microfone";
    static constexpr const char *Headphones = "Auscultadores";
    // The name the program's device list shows for the microphone's input.
    static constexpr const char *MicrophoneInput = "Monitor of Microfone";

    PulseSessionRig(int sampleRate, double seconds, double clockPpm = 0.0,
                    SessionServer::Kind kind = SessionServer::Kind::PulseAudio)
        : rate(sampleRate), ppm(clockPpm), signal(sampleRate, seconds), server(kind, modules(sampleRate, clockPpm, kind), sampleRate, links(kind))
    {
    }

    ~PulseSessionRig()
    {
        stop();
        if (pipe >= 0)
            ::close(pipe);
    }

    PulseSessionRig(const PulseSessionRig &) = delete;
    PulseSessionRig &operator=(const PulseSessionRig &) = delete;

    // Starts the daemon and the recorder; with a clock offset also the microphone's writer.
    bool start()
    {
        if (!folder.isValid() || (ppm != 0.0 && server.onPipeWire()) || !server.start())
            return false;
        if (ppm != 0.0 && !loadPipeSource())
            return false;
        recordingPath = QFile::encodeName(folder.filePath(QStringLiteral("recorded.raw")));
        recorder.setStandardOutputFile(folder.filePath(QStringLiteral("recorded.raw")));
        recorder.setStandardErrorFile(QProcess::nullDevice());
        // On PipeWire the hub's own channel map: libpulse's default for four channels places them
        // elsewhere, and PipeWire then mixes the headphones' two into one of the recording's.
        QStringList recording = clientArguments(QStringLiteral("--record"),
                                                ppm == 0.0 ? QStringLiteral("hub.monitor") : QStringLiteral("out.monitor"),
                                                recordedChannels())
            << QStringLiteral("--latency-msec=20");
        if (ppm == 0.0 && server.onPipeWire())
            recording << QStringLiteral("--channel-map=front-left,front-right,rear-left,rear-right");
        recorder.start(QStringLiteral("pacat"), recording);
        if (!recorder.waitForStarted(10000))
            return false;
        recorderStartedAt = std::chrono::steady_clock::now();
        if (ppm != 0.0) {
            // Silence into the headphones from the start, as a desktop's other sounds keep a
            // device busy. A null sink that starts to play renders up to two seconds ahead
            // before the streams' latency reaches it, and a stream that came meanwhile would
            // wait those out unheard: the program starts once the sink plays near real time.
            player.setStandardInputFile(QStringLiteral("/dev/zero"));
            player.setStandardErrorFile(QProcess::nullDevice());
            player.start(QStringLiteral("pacat"), clientArguments(QStringLiteral("--playback"), QStringLiteral("out"), 2)
                                                      << QStringLiteral("--latency-msec=10"));
            if (!player.waitForStarted(10000) || !waitForHeadphonesNearRealTime())
                return false;
            writing = true;
            writer = std::thread([this] { write(); });
        }
        return true;
    }

    // Plays the session's signal into the microphone.
    bool play()
    {
        if (ppm != 0.0) {
            signalWanted = true;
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

    // Ends the clients and reads the recording into input and output.
    void stop()
    {
        writing = false;
        if (writer.joinable())
            writer.join();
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
        if (output.empty() && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            const size_t channels = recordedChannels();
            const size_t frames = static_cast<size_t>(bytes.size()) / (channels * sizeof(float));
            const float *v = reinterpret_cast<const float *>(bytes.constData());
            if (ppm == 0.0)
                input.resize(frames);
            output.resize(frames);
            for (size_t i = 0; i < frames; ++i) {
                if (ppm == 0.0)
                    input[i] = v[channels * i];
                output[i] = v[channels * i + (ppm == 0.0 ? 2 : 0)];
            }
        }
    }

    // The output's index of the input's first sample, for SessionAnalysis: on one clock where
    // the input lies in the recording. With a clock offset, where the headphones were when the
    // writer put the signal's first frame into the microphone, by the recorder's file: the file
    // grows some milliseconds after they played, so that the delays found are too large by that
    // constant. -1 when the input is not in the recording.
    std::int64_t inputStart() const
    {
        if (ppm == 0.0)
            return SessionAnalysis::locateInput(signal, input);
        if (grownAt.time_since_epoch().count() == 0 || signalBegan.time_since_epoch().count() == 0)
            return -1;
        // The headphones run on the monotonic clock: the last growth seen, less the time since
        // the signal began, dates their frame of that moment.
        const double before = std::chrono::duration<double>(grownAt - signalBegan).count();
        return grownFrames - static_cast<std::int64_t>(before * rate);
    }

    // Input frames per output frame, for SessionAnalysis.
    double inputScale() const { return 1.0 + ppm / 1e6; }

    // The name of the device the program records from.
    QString inputDevice() const { return QLatin1String(ppm == 0.0 ? MicrophoneInput : Microphone); }

    // With a clock offset: once the whole signal went into the microphone, and a second of
    // silence after it.
    bool played() const { return signalGiven.load(); }

    // With a clock offset: the most frames the microphone's pipe did not take at once (the
    // daemon fell behind reading it), which the writer gave later.
    std::int64_t writerBacklog() const { return backlog.load(); }

    const int rate;
    const double ppm;
    SessionSignal signal;
    SessionServer server;
    std::vector<float> input;
    std::vector<float> output;

private:
    // A null sink keeps time by adding up what each piece it plays lasts, in whole microseconds
    // rounded down: at most rates it runs some hundred ppm fast of the monotonic clock, the more
    // the smaller its pieces (400 ppm at 22050 Hz behind a low-latency stream). At a rate whose
    // frames last whole microseconds it keeps the clock exactly, which the drift mode needs: the
    // daemon resamples the streams to and from it.
    static constexpr int ExactClockRate = 50000;
    // The hub's channels: the microphone on the first, the headphones' two on the third and fourth.
    static constexpr size_t HubChannels = 4;

    size_t recordedChannels() const { return ppm == 0.0 ? HubChannels : 2; }

    static QStringList modules(int rate, double ppm, SessionServer::Kind kind)
    {
        if (kind == SessionServer::Kind::PipeWire)
            return {QStringLiteral("module-null-sink sink_name=hub format=float32le rate=%1 channels=4 "
                                   "channel_map=front-left,front-right,rear-left,rear-right "
                                   "sink_properties=device.description=Hub")
                        .arg(rate),
                    QStringLiteral("module-null-sink sink_name=src channels=1 channel_map=mono "
                                   "sink_properties=device.description=%1")
                        .arg(QLatin1String(Microphone)),
                    QStringLiteral("module-null-sink sink_name=out channels=2 sink_properties=device.description=%1")
                        .arg(QLatin1String(Headphones))};
        if (ppm != 0.0)
            return {QStringLiteral("module-null-sink sink_name=out format=float32le rate=%1 channels=2 "
                                   "sink_properties=device.description=%2")
                        .arg(ExactClockRate)
                        .arg(QLatin1String(Headphones))};
        return {QStringLiteral("module-null-sink sink_name=hub format=float32le rate=%1 channels=4 "
                               "channel_map=front-left,front-right,rear-left,rear-right "
                               "sink_properties=device.description=Hub")
                    .arg(rate),
                QStringLiteral("module-remap-sink sink_name=src master=hub channels=1 master_channel_map=front-left "
                               "channel_map=mono sink_properties=device.description=%1")
                    .arg(QLatin1String(Microphone)),
                QStringLiteral("module-remap-sink sink_name=out master=hub channels=2 "
                               "master_channel_map=rear-left,rear-right channel_map=front-left,front-right "
                               "sink_properties=device.description=%1")
                    .arg(QLatin1String(Headphones))};
    }

    // On PipeWire the devices' monitors into the hub's channels, as the remap sinks place them.
    static QList<QPair<QString, QString>> links(SessionServer::Kind kind)
    {
        if (kind != SessionServer::Kind::PipeWire)
            return {};
        return {{QStringLiteral("src:monitor_MONO"), QStringLiteral("hub:playback_FL")},
                {QStringLiteral("out:monitor_FL"), QStringLiteral("hub:playback_RL")},
                {QStringLiteral("out:monitor_FR"), QStringLiteral("hub:playback_RR")}};
    }

    double writerRate() const { return rate * (1.0 + ppm / 1e6); }

    // The microphone of the drift mode, a pipe source in the daemon's folder (which makes the
    // pipe), written without blocking: a daemon that falls behind takes the rest later.
    bool loadPipeSource()
    {
        const QString pipePath = server.folder() + QStringLiteral("/microphone.fifo");
        const int r = server.runClient(
            QStringLiteral("pactl"),
            {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"), QStringLiteral("source_name=mic"),
             QStringLiteral("file=") + pipePath, QStringLiteral("format=float32le"),
             QStringLiteral("rate=%1").arg(rate), QStringLiteral("channels=1"),
             QStringLiteral("source_properties=device.description=%1").arg(QLatin1String(Microphone))});
        if (r != 0)
            return false;
        pipe = ::open(pipePath.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        return pipe >= 0;
    }

    // Until the headphones' latency is below 50 ms, at most 10 s.
    bool waitForHeadphonesNearRealTime() const
    {
        for (int i = 0; i < 100; ++i) {
            QByteArray listing;
            if (server.runClient(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sinks")}, &listing) == 0) {
                const int at = listing.indexOf("\tLatency: ");
                bool ok = false;
                const long usec = at < 0 ? -1 : listing.mid(at + 10, listing.indexOf(' ', at + 10) - at - 10).toLong(&ok);
                if (ok && usec >= 0 && usec < 50000)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    QStringList clientArguments(const QString &mode, const QString &device, int channels) const
    {
        return {mode, QStringLiteral("--raw"), QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(rate),
                QStringLiteral("--channels=%1").arg(channels), QStringLiteral("--device=") + device};
    }

    // Gives the microphone its frames at the offset clock's pace, every 2 ms by the monotonic
    // clock. A device's clock does not wait for the machine: the writer runs above the
    // stream's real-time priority where the system grants it, and after a stop of the machine
    // gives at once all the frames that fell due meanwhile.
    void write()
    {
        sched_param priority{};
        priority.sched_priority = 6;
        pthread_setschedparam(pthread_self(), SCHED_RR, &priority);
        // A daemon gone from under the pipe makes a write fail, not end the process.
        sigset_t broken;
        sigemptyset(&broken);
        sigaddset(&broken, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &broken, nullptr);
        using Clock = std::chrono::steady_clock;
        const Clock::time_point began = Clock::now();
        const double framesPerSecond = writerRate();
        std::vector<float> frames(static_cast<size_t>(rate), 0.0f);
        std::int64_t given = 0;    // frames the pipe took
        std::int64_t signalAt = -1; // the writer's frame of the signal's first
        size_t heldBytes = 0;      // of a frame the pipe took only in part
        while (writing.load()) {
            const std::int64_t due =
                static_cast<std::int64_t>(std::chrono::duration<double>(Clock::now() - began).count() * framesPerSecond);
            if (signalAt < 0 && signalWanted.load()) {
                signalAt = given;
                signalBegan = began + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(static_cast<double>(given) / framesPerSecond));
            }
            if (signalAt >= 0 && given - signalAt >= static_cast<std::int64_t>(signal.samples.size()) + rate)
                signalGiven = true;
            std::int64_t wanted = std::min<std::int64_t>(due - given, static_cast<std::int64_t>(frames.size()));
            if (wanted > 0) {
                for (std::int64_t i = 0; i < wanted; ++i) {
                    const std::int64_t k = given + i - signalAt;
                    frames[static_cast<size_t>(i)] =
                        signalAt >= 0 && k < static_cast<std::int64_t>(signal.samples.size()) ? signal.samples[static_cast<size_t>(k)]
                                                                                            : 0.0f;
                }
                const char *bytes = reinterpret_cast<const char *>(frames.data()) + heldBytes;
                const ssize_t n = ::write(pipe, bytes, static_cast<size_t>(wanted) * sizeof(float) - heldBytes);
                if (n > 0) {
                    heldBytes += static_cast<size_t>(n);
                    given += static_cast<std::int64_t>(heldBytes / sizeof(float));
                    heldBytes %= sizeof(float);
                }
                backlog.store(std::max(backlog.load(), due - given));
            }
            noteRecorderGrowth();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The frames of the recording and when they were there: the first time its file is
    // seen larger, after a while of steady growth (the recorder's start is no such time).
    void noteRecorderGrowth()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - recorderStartedAt < std::chrono::seconds(1))
            return;
        struct stat info;
        if (::stat(recordingPath.constData(), &info) != 0)
            return;
        const std::int64_t frames = static_cast<std::int64_t>(info.st_size) / static_cast<std::int64_t>(recordedChannels() * sizeof(float));
        if (frames != grownFrames) {
            grownFrames = frames;
            grownAt = now;
        }
    }

    QTemporaryDir folder;
    ChildProcess recorder;
    ChildProcess player;
    int pipe = -1;
    std::thread writer;
    std::atomic<bool> writing{false};
    std::atomic<bool> signalWanted{false};
    std::atomic<bool> signalGiven{false};
    std::atomic<std::int64_t> backlog{0};
    // Set by the writer before the signal's first frame; read once it has stopped.
    std::chrono::steady_clock::time_point signalBegan;
    std::chrono::steady_clock::time_point recorderStartedAt;
    QByteArray recordingPath;
    std::int64_t grownFrames = 0;
    std::chrono::steady_clock::time_point grownAt;
};

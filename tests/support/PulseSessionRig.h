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
// With a clock offset (ppm: the microphone's clock that much faster than the headphones'), the
// headphones are instead a pipe sink that a thread of this process empties at
// rate / (1 + ppm / 1e6) frames a second by the monotonic clock, which the daemon's null sinks
// follow too: a pipe sink writes as fast as its reader takes, so the reader's pace is the
// headphones' clock. (A pipe source would not do for the microphone: the daemon reads it at the
// pace of its own clock, whatever the writer's.) The output is then what the reader took, in
// order: silence where the sink gave nothing before the session's signal began, and from then
// on every frame at its place on the reader's clock, a sink that fell behind giving the rest
// when it can (a device does not wait, but neither does its clock lose the time); the input
// stays on the hub's recording.
//
// Link with kalvoro_testsupport; a QCoreApplication must exist.

#include "PulseServer.h"
#include "SessionSignal.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

class PulseSessionRig
{
public:
    static constexpr const char *Microphone = "Microfone";
    static constexpr const char *Headphones = "Auscultadores";
    // The name the program's device list shows for the microphone's input.
    static constexpr const char *MicrophoneInput = "Monitor of Microfone";

    PulseSessionRig(int sampleRate, double seconds, double clockPpm = 0.0)
        : rate(sampleRate), ppm(clockPpm), signal(sampleRate, seconds), server(modules(sampleRate, clockPpm), sampleRate)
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

    // Starts the daemon and the recorder; with a clock offset also the headphones' reader.
    bool start()
    {
        if (!folder.isValid() || !server.start())
            return false;
        if (ppm != 0.0 && !loadPipeSink())
            return false;
        recordingPath = QFile::encodeName(folder.filePath(QStringLiteral("recorded.raw")));
        recorder.setStandardOutputFile(folder.filePath(QStringLiteral("recorded.raw")));
        recorder.setStandardErrorFile(QProcess::nullDevice());
        recorder.start(QStringLiteral("pacat"),
                       clientArguments(QStringLiteral("--record"), QStringLiteral("hub.monitor"), HubChannels)
                           << QStringLiteral("--latency-msec=20"));
        if (!recorder.waitForStarted(10000))
            return false;
        if (ppm != 0.0) {
            reading = true;
            reader = std::thread([this] { read(); });
        }
        return true;
    }

    // Plays the session's signal into the microphone.
    bool play()
    {
        const QString path = folder.filePath(QStringLiteral("signal.raw"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(reinterpret_cast<const char *>(signal.samples.data()),
                   static_cast<qint64>(signal.samples.size() * sizeof(float)));
        file.close();
        owing = true;
        player.setStandardInputFile(path);
        player.setStandardErrorFile(QProcess::nullDevice());
        player.start(QStringLiteral("pacat"), clientArguments(QStringLiteral("--playback"), QStringLiteral("src"), 1));
        return player.waitForStarted(10000);
    }

    // Ends the clients and reads the recording into input and output.
    void stop()
    {
        reading = false;
        if (reader.joinable())
            reader.join();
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
            const size_t frames = static_cast<size_t>(bytes.size()) / (HubChannels * sizeof(float));
            const float *v = reinterpret_cast<const float *>(bytes.constData());
            input.resize(frames);
            if (ppm == 0.0)
                output.resize(frames);
            for (size_t i = 0; i < frames; ++i) {
                input[i] = v[HubChannels * i];
                if (ppm == 0.0)
                    output[i] = v[HubChannels * i + 2];
            }
        }
        if (ppm != 0.0 && output.empty())
            output.swap(taken);
    }

    // The output's index of the input's first sample, for SessionAnalysis: on one clock where
    // the input lies in the recording. With a clock offset, where the reader was when the input
    // began on the hub, early by a margin (the recorder's first frame came some milliseconds
    // after its process started), so that the delays found are too large by a constant; -1 when
    // the input is not in the recording.
    std::int64_t inputStart() const
    {
        const std::int64_t located = SessionAnalysis::locateInput(signal, input);
        if (ppm == 0.0 || located < 0)
            return located;
        // When the hub's recorder had that frame: its file grew at the hub's rate, so the last
        // growth seen, less the frames since, dates any frame of it.
        if (grownAt.time_since_epoch().count() == 0)
            return -1;
        const double recordedBegan = std::chrono::duration<double>(grownAt - readerStartedAt).count()
                                     - static_cast<double>(grownFrames - located) / rate;
        const double inputBegan = recordedBegan - 0.2;
        return static_cast<std::int64_t>(inputBegan * readerRate());
    }

    // Input frames per output frame, for SessionAnalysis.
    double inputScale() const { return ppm == 0.0 ? 1.0 : rate / readerRate(); }

    // The name of the device the program records from.
    QString inputDevice() const { return QLatin1String(MicrophoneInput); }

    // With a clock offset: the most frames the reader wanted and did not find at once while the
    // signal played (the sink fell behind it), which it took later.
    std::int64_t readerShortfall() const { return shortfall.load(); }

    const int rate;
    const double ppm;
    SessionSignal signal;
    PulseServer server;
    std::vector<float> input;
    std::vector<float> output;

private:
    static constexpr int PageBytes = 4096;
    // The hub's channels: the microphone on the first, the headphones' two on the third and fourth.
    static constexpr size_t HubChannels = 4;

    static QStringList modules(int rate, double ppm)
    {
        QStringList m{QStringLiteral("module-null-sink sink_name=hub format=float32le rate=%1 channels=4 "
                                     "channel_map=front-left,front-right,rear-left,rear-right "
                                     "sink_properties=device.description=Hub")
                          .arg(rate),
                      QStringLiteral("module-remap-sink sink_name=src master=hub channels=1 master_channel_map=front-left "
                                     "channel_map=mono sink_properties=device.description=%1")
                          .arg(QLatin1String(Microphone))};
        if (ppm == 0.0)
            m << QStringLiteral("module-remap-sink sink_name=out master=hub channels=2 "
                                "master_channel_map=rear-left,rear-right channel_map=front-left,front-right "
                                "sink_properties=device.description=%1")
                     .arg(QLatin1String(Headphones));
        return m;
    }

    double readerRate() const { return rate / (1.0 + ppm / 1e6); }

    // The headphones of the drift mode, a pipe sink in the daemon's folder. The pipe holds one
    // page, as much as the sink takes it to hold and writes at a time (its latency): with
    // Linux's usual 64 KiB it would run that far ahead of its reader, more than any device does.
    // The reader takes a whole page at a time, like a device taking a period.
    bool loadPipeSink()
    {
        pipePath = server.folder() + QStringLiteral("/headphones.fifo");
        const QByteArray path = pipePath.toLocal8Bit();
        if (::mkfifo(path.constData(), 0600) != 0)
            return false;
        pipe = ::open(path.constData(), O_RDWR | O_NONBLOCK);
        if (pipe < 0 || ::fcntl(pipe, F_SETPIPE_SZ, PageBytes) < 0)
            return false;
        const int r = server.runClient(
            QStringLiteral("pactl"),
            {QStringLiteral("load-module"), QStringLiteral("module-pipe-sink"), QStringLiteral("sink_name=out"),
             QStringLiteral("file=") + pipePath, QStringLiteral("format=float32le"),
             QStringLiteral("rate=%1").arg(rate), QStringLiteral("channels=2"),
             QStringLiteral("sink_properties=device.description=%1").arg(QLatin1String(Headphones))});
        return r == 0;
    }

    QStringList clientArguments(const QString &mode, const QString &device, int channels) const
    {
        return {mode, QStringLiteral("--raw"), QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(rate),
                QStringLiteral("--channels=%1").arg(channels), QStringLiteral("--device=") + device};
    }

    // Takes the headphones' frames from the pipe at the offset clock's pace, 2 ms at a time by
    // the monotonic clock, keeping the first channel. A device's clock does not wait for the
    // machine: the reader runs above the stream's real-time priority where the system grants
    // it, so that a busy or stalling machine delays it as little as it can.
    void read()
    {
        sched_param priority{};
        priority.sched_priority = 6;
        pthread_setschedparam(pthread_self(), SCHED_RR, &priority);
        using Clock = std::chrono::steady_clock;
        const int fd = pipe;
        readerStartedAt = Clock::now();
        const double framesPerSecond = readerRate();
        constexpr size_t FrameBytes = 2 * sizeof(float);
        std::vector<char> bytes(static_cast<size_t>(rate) * FrameBytes);
        size_t held = 0; // bytes of a frame not yet whole
        std::int64_t got = 0;
        while (reading.load()) {
            const double due = std::chrono::duration<double>(Clock::now() - readerStartedAt).count() * framesPerSecond;
            const std::int64_t page = PageBytes / static_cast<std::int64_t>(FrameBytes);
            std::int64_t wanted = (static_cast<std::int64_t>(due) - got) / page * page;
            while (wanted > 0) {
                const size_t ask = std::min<size_t>(static_cast<size_t>(wanted) * FrameBytes, bytes.size()) - held;
                const ssize_t n = ::read(fd, bytes.data() + held, ask);
                if (n <= 0) {
                    if (!owing.load()) {
                        // Nothing there before the session's signal: the sink is not writing
                        // yet, or waits for the program's stream. That time is silence.
                        got += wanted;
                        taken.insert(taken.end(), static_cast<size_t>(wanted), 0.0f);
                        break;
                    }
                    // Once the signal plays, the sink that fell behind its reader owes what it
                    // did not give, and the reader takes it as it comes: in the long run the sink
                    // goes at the reader's pace, as a device's clock does, and the daemon's count
                    // of what was played stays that of the frames taken (silence put in their
                    // place would be played time the daemon never counted).
                    shortfall.store(std::max(shortfall.load(), wanted));
                    break;
                }
                held += static_cast<size_t>(n);
                const size_t whole = held / FrameBytes;
                for (size_t i = 0; i < whole; ++i) {
                    float left;
                    std::memcpy(&left, bytes.data() + i * FrameBytes, sizeof left);
                    taken.push_back(left);
                }
                std::memmove(bytes.data(), bytes.data() + whole * FrameBytes, held - whole * FrameBytes);
                held -= whole * FrameBytes;
                got += static_cast<std::int64_t>(whole);
                wanted -= static_cast<std::int64_t>(whole);
            }
            noteRecorderGrowth();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The frames of the hub's recording and when they were there: the first time its file is
    // seen larger, after a while of steady growth (the recorder's start is no such time).
    void noteRecorderGrowth()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - readerStartedAt < std::chrono::seconds(1))
            return;
        struct stat info;
        if (::stat(recordingPath.constData(), &info) != 0)
            return;
        const std::int64_t frames = static_cast<std::int64_t>(info.st_size) / static_cast<std::int64_t>(HubChannels * sizeof(float));
        if (frames != grownFrames) {
            grownFrames = frames;
            grownAt = now;
        }
    }

    QTemporaryDir folder;
    QProcess recorder;
    QProcess player;
    QString pipePath;
    int pipe = -1;
    std::thread reader;
    std::atomic<bool> reading{false};
    std::atomic<std::int64_t> shortfall{0};
    std::atomic<bool> owing{false};
    std::vector<float> taken;
    std::chrono::steady_clock::time_point readerStartedAt;
    QByteArray recordingPath;
    std::int64_t grownFrames = 0;
    std::chrono::steady_clock::time_point grownAt;
};

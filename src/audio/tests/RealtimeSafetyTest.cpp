// The callback path allocates nothing, takes no lock and makes no system call.
//
// Three views: streams through a real JACK server (live feedback and both file modes), where
// every allocation and lock wait of the callback thread is counted while the stream runs; the
// engine's callback on the desktop interface's own stream through a private PulseAudio daemon;
// and the callback driven directly on a thread of its own, where each call is also timed and
// every system call trapped; the desktop stream's pump (its resampler and its jumps) likewise.

#include "TestWaits.h"
#include "AppSettings.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "AudioStream.h"
#include "EffectChain.h"
#include "JackDummyServer.h"
#include "JackServerSlot.h"
#include "PlotFeed.h"
#include "PulseServer.h"
#include "RealtimeGuard.h"
#include "StreamPump.h"
#include "SyscallTrap.h"
#include "WaveStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs body on a thread of its own with the guard counting and the system-call trap installed
// (body itself enters and leaves the trap around what must make no call). False when the kernel
// refused the trap.
bool onGuardedThread(const std::function<void()> &body)
{
    bool installed = false;
    RealtimeGuard::resetCounts();
    SyscallTrap::reset();
    std::thread worker([&] {
        installed = SyscallTrap::install();
        if (!installed)
            return;
        RealtimeGuard::markThisThread();
        RealtimeGuard::setCounting(true);
        body();
        RealtimeGuard::setCounting(false);
        RealtimeGuard::unmarkThisThread();
    });
    worker.join();
    return installed;
}

// What the guarded thread did that the audio path must not.
void expectNoSystemCallAllocationOrLock()
{
    const RealtimeGuard::Counts c = RealtimeGuard::counts();
    EXPECT_EQ(SyscallTrap::count(), 0) << "first system call: " << SyscallTrap::firstCall();
    EXPECT_EQ(c.allocations, 0) << RealtimeGuard::firstOffence();
    EXPECT_EQ(c.frees, 0) << RealtimeGuard::firstOffence();
    EXPECT_EQ(c.lockWaits, 0) << RealtimeGuard::firstOffence();
}

// Stands in for the plotting thread: marks the thread it is called on and keeps the newest
// samples, as the real one does, without allocating.
class MarkingFeed : public PlotFeed
{
public:
    void feedSamples(unsigned int count, const float *samples, float gain) override
    {
        RealtimeGuard::markThisThread();
        const unsigned int n = std::min(count, static_cast<unsigned int>(sizeof(kept) / sizeof(kept[0])));
        for (unsigned int i = 0; i < n; ++i)
            kept[i] = samples[i] * gain;
        calls.fetch_add(1);
    }
    std::atomic<int> calls{0};
    float kept[4096] = {};
};

const char *methodName(int algorithm)
{
    return algorithm == EffectChain::TimeDomain ? "time domain" : "frequency domain";
}

// The engine on the server's system ports, as the main window sets it up.
void wireToJack(AudioOperations &engine, EffectChain &chain, PlotFeed &feed, int system, int rate)
{
    engine.effectChain = &chain;
    engine.plots = &feed;
    engine.apiNumber = AudioInterfaces::LowLatency;
    engine.inputDeviceId = system;
    engine.outputDeviceId = system;
    engine.inputChannels = 2;
    engine.outputChannels = 2;
    engine.sampleRate = rate;
    engine.bufferSize = 512;
    engine.targetGain = 0.2f;
}

// Counts the callback thread's allocations and lock waits while the GUI side moves the
// controls as the main window does and delivers its events; expects none.
void expectNothingCountedWhileControlsMove(AudioOperations &engine, EffectChain &chain, MarkingFeed &feed,
                                           const char *what)
{
    ASSERT_TRUE(waitFor([&] { return feed.calls.load() > 3; }));
    RealtimeGuard::resetCounts();
    RealtimeGuard::setCounting(true);
    const int from = feed.calls.load();
    for (int i = 0; i < 40; ++i) {
        engine.targetGain = (i % 2) ? 0.8f : 0.1f;
        engine.bypass = (i % 3) == 0;
        chain.setPitch((i * 7) % 200 - 100);
        chain.delayMs = 40.0f + static_cast<float>(i * 4);
        chain.updateDelay();
        QThread::msleep(25);
        QCoreApplication::processEvents();
    }
    const bool ran = waitFor([&] { return feed.calls.load() > from + 40; });
    RealtimeGuard::setCounting(false);
    const RealtimeGuard::Counts c = RealtimeGuard::counts();
    std::printf("%s: %d callbacks watched, %ld allocations, %ld frees, %ld lock waits %s\n", what,
                feed.calls.load() - from, c.allocations, c.frees, c.lockWaits, RealtimeGuard::firstOffence());
    EXPECT_TRUE(ran) << what;
    EXPECT_EQ(c.allocations, 0) << what << ": " << RealtimeGuard::firstOffence();
    EXPECT_EQ(c.frees, 0) << what << ": " << RealtimeGuard::firstOffence();
    EXPECT_EQ(c.lockWaits, 0) << what << ": " << RealtimeGuard::firstOffence();
}

TEST(RealtimeSafety, StreamThroughJackNeitherAllocatesNorLocks)
{
    JackDummyServer server(22050, 512);
    ASSERT_TRUE(startJackServerWhenFree(server)) << server.log().constData();
    const int system = jackDevice("system");
    ASSERT_GE(system, 0);

    for (int algorithm : {EffectChain::FrequencyDomain, EffectChain::TimeDomain}) {
        EffectChain chain;
        chain.sampleRate = 22050;
        chain.bufferSize = 512;
        chain.delayMs = 120.0f;
        chain.configure(algorithm);
        chain.updateDelay();
        chain.setPitch(60);
        MarkingFeed feed;
        AudioOperations engine;
        wireToJack(engine, chain, feed, system, 22050);

        // The server may drop a new client on a loaded machine: try again before failing.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            started = engine.startProcessing();
            if (!started)
                QThread::msleep(500);
        }
        ASSERT_TRUE(started) << engine.streamErrorText.toStdString();
        expectNothingCountedWhileControlsMove(engine, chain, feed, methodName(algorithm));

        engine.state = AudioOperations::Stopped;
        ASSERT_TRUE(waitFor([&] { return engine.streamLock->available() == 1; }));
    }
}

// The file modes through the same server: playing a WAV file through the chain (the callback
// reads the file) and live feedback recorded into one (the callback writes it). The reads and
// writes stay on the callback thread, as the file modes have them; what they must not do there
// is allocate or wait for a lock, also for the progress the GUI thread shows.
TEST(RealtimeSafety, FileModesThroughJackNeitherAllocateNorLock)
{
    // The low-latency interface plays files at 44100 Hz only.
    JackDummyServer server(44100, 512);
    ASSERT_TRUE(startJackServerWhenFree(server)) << server.log().constData();
    const int system = jackDevice("system");
    ASSERT_GE(system, 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());

    // Twenty seconds of a voiced tone, more than the test listens to.
    const QString input = dir.filePath(QStringLiteral("voz.wav"));
    {
        std::vector<std::int16_t> tone(44100 * 20);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<std::int16_t>(9000.0 * std::sin(2.0 * M_PI * 150.0 * static_cast<double>(i) / 44100.0));
        WaveStream writer;
        ASSERT_TRUE(writer.openWrite(input, 44100));
        std::vector<float> samples(tone.size());
        for (size_t i = 0; i < tone.size(); ++i)
            samples[i] = tone[i] / 32767.0f;
        ASSERT_TRUE(writer.write(samples.data(), static_cast<int>(samples.size())));
        ASSERT_TRUE(writer.closeWrite());
    }

    for (bool recording : {false, true}) {
        AppSettings settings;
        settings.resetToDefaults();
        settings.apiNumber = AudioInterfaces::LowLatency;
        EffectChain chain;
        chain.sampleRate = 44100;
        chain.bufferSize = 512;
        chain.configure(EffectChain::FrequencyDomain);
        chain.setPitch(40);
        MarkingFeed feed;
        // Before the engine, whose destructor still reports the progress.
        std::vector<float> progress;
        progress.reserve(10000);
        AudioOperations engine;
        engine.settings = &settings;
        wireToJack(engine, chain, feed, system, 44100);
        // A receiver on the GUI thread, as the program's would be: a signal emitted on the
        // callback thread would reach it queued, which allocates there.
        QObject receiver;
        QObject::connect(&engine, &AudioOperations::percentageChanged, &receiver, [&](float p) { progress.push_back(p); });

        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            engine.streamLock->acquire();
            engine.inputFileName = recording ? QString() : input;
            engine.outputFileName = recording ? dir.filePath(QStringLiteral("gravado.wav")) : QString();
            engine.recordInput = recording;
            started = recording ? engine.startLive() : engine.startFilePlayback();
            if (!started)
                QThread::msleep(500);
        }
        ASSERT_TRUE(started) << "error " << engine.errorCode << ": " << engine.streamErrorText.toStdString();
        expectNothingCountedWhileControlsMove(engine, chain, feed, recording ? "recording" : "file playback");
        if (!recording) {
            // The progress still reaches the GUI thread, growing.
            ASSERT_GE(progress.size(), 3u);
            EXPECT_GT(progress.back(), progress.front());
        }

        engine.state = AudioOperations::Stopped;
        ASSERT_TRUE(waitFor([&] { return engine.streamLock->available() == 1; }));
    }
}

// The desktop interface's own stream on a private PulseAudio daemon, live feedback through the
// engine's callback. The stream's thread also talks to the server, whose library allocates its
// messages: only the engine's callback is watched, the thread marked for each call alone by the
// stream's request, as the engine would make it but for that mark.
struct PulseCase
{
    int algorithm;
    int rate;
    int buffer;
};

std::atomic<bool> pulseCallbackOnGuiThread{false};

int markedEngineCallback(void *output, void *input, unsigned int frames, double time, RtAudioStreamStatus status,
                         void *engine)
{
    RealtimeGuard::markThisThread();
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        pulseCallbackOnGuiThread = true;
    const int result = AudioOperations::audioCallback(output, input, frames, time, status, engine);
    RealtimeGuard::unmarkThisThread();
    return result;
}

TEST(RealtimeSafety, EngineCallbackOnTheDesktopStreamNeitherAllocatesNorLocks)
{
    PulseServer server(QStringLiteral("KalvoroUnused"), QStringLiteral("KalvoroLoop"), 44100);
    ASSERT_TRUE(server.start()) << server.log().constData();
    const PulseCase cases[] = {
        {EffectChain::FrequencyDomain, 22050, 512},
        {EffectChain::TimeDomain, 22050, 512},
        {EffectChain::FrequencyDomain, 44100, 256},
    };
    for (const PulseCase &pc : cases) {
        const std::string what = std::string(methodName(pc.algorithm)) + " at " + std::to_string(pc.rate) + "/"
                                 + std::to_string(pc.buffer) + " on the desktop stream";
        EffectChain chain;
        chain.sampleRate = pc.rate;
        chain.bufferSize = pc.buffer;
        chain.delayMs = 120.0f;
        chain.configure(pc.algorithm);
        chain.updateDelay();
        chain.setPitch(60);
        chain.reset();
        MarkingFeed feed;
        AudioOperations engine;
        engine.effectChain = &chain;
        engine.plots = &feed;
        engine.inputChannels = 1;
        engine.outputChannels = 2;
        engine.targetGain = 0.2f;
        engine.gainStep = 0.05f;
        ASSERT_EQ(AudioOperations::audioCallback(nullptr, nullptr, 0, 0.0, 0, &engine), 1) << what;

        StreamRequest request;
        request.output = {QStringLiteral("KalvoroLoop"), -1, 2, QString()};
        request.input = {QStringLiteral("Monitor of KalvoroLoop"), -1, 1, QString()};
        request.sampleRate = pc.rate;
        request.frames = static_cast<unsigned int>(pc.buffer);
        request.numberOfBuffers = 3;
        request.callback = &markedEngineCallback;
        request.userData = &engine;
        AudioStream *stream = AudioInterfaces::createStream(AudioInterfaces::Desktop);
        ASSERT_TRUE(stream->keepsItsDelay()) << what << ": not the desktop interface's own stream";
        StreamFailure why;
        const bool opened = stream->open(request, &why) && stream->start(&why);
        if (!opened) {
            stream->release();
            FAIL() << what << ": " << why.text.toStdString();
        }
        EXPECT_EQ(request.frames, static_cast<unsigned int>(pc.buffer)) << what;
        expectNothingCountedWhileControlsMove(engine, chain, feed, what.c_str());
        stream->release();
        EXPECT_FALSE(pulseCallbackOnGuiThread.load()) << what;
    }
}

struct DirectCase
{
    int algorithm;
    int rate;
    int buffer;
    // As on the desktop interface, where the callback also notes the gaps between its calls.
    bool notesGaps = false;
};

// Drives the callback on a fresh thread that traps every system call, and prints the worst
// call time against the buffer period (printed only: timing belongs to the benchmarks).
TEST(RealtimeSafety, CallbackMakesNoSystemCallAndFitsItsPeriod)
{
    if (!SyscallTrap::available())
        GTEST_SKIP() << "system call trap needs Linux on x86-64";
    const DirectCase cases[] = {
        {EffectChain::FrequencyDomain, 22050, 512}, {EffectChain::TimeDomain, 22050, 512},
        {EffectChain::FrequencyDomain, 44100, 1024}, {EffectChain::TimeDomain, 44100, 1024},
        {EffectChain::TimeDomain, 11025, 256}, {EffectChain::FrequencyDomain, 22050, 512, true},
        {EffectChain::TimeDomain, 22050, 512, true},
    };
    for (const DirectCase &dc : cases) {
        EffectChain chain;
        chain.sampleRate = dc.rate;
        chain.bufferSize = dc.buffer;
        chain.delayMs = 150.0f;
        chain.configure(dc.algorithm);
        chain.setPitch(100);
        chain.reset();
        MarkingFeed feed;
        AudioOperations engine;
        engine.effectChain = &chain;
        engine.plots = &feed;
        engine.inputChannels = 1;
        engine.outputChannels = 2;
        engine.targetGain = 1.0f;
        engine.currentGain = 0.0f;
        engine.gainStep = 0.05f;
        engine.watchBacklog = dc.notesGaps;
        ASSERT_EQ(AudioOperations::audioCallback(nullptr, nullptr, 0, 0.0, 0, &engine), 1);

        // A voiced, gliding tone, so that the time-domain method finds periods to work on.
        const unsigned int frames = static_cast<unsigned int>(dc.buffer);
        const int calls = 400;
        std::vector<float> in(frames * static_cast<size_t>(calls));
        double phase = 0.0;
        for (size_t i = 0; i < in.size(); ++i) {
            const double f = 140.0 + 60.0 * std::sin(static_cast<double>(i) / dc.rate);
            phase += 2.0 * M_PI * f / dc.rate;
            in[i] = static_cast<float>(0.4 * std::sin(phase) + 0.2 * std::sin(2.0 * phase) + 0.1 * std::sin(3.0 * phase));
        }
        std::vector<float> out(frames * 2);

        long long worstNs = 0;
        double totalNs = 0.0;
        int results = 0;
        const bool installed = onGuardedThread([&] {
            for (int n = 0; n < calls; ++n) {
                const auto t0 = std::chrono::steady_clock::now();
                SyscallTrap::enter();
                results += AudioOperations::audioCallback(out.data(), in.data() + static_cast<size_t>(n) * frames, frames,
                                                          0.0, 0, &engine);
                SyscallTrap::leave();
                const long long ns =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
                worstNs = std::max(worstNs, ns);
                totalNs += static_cast<double>(ns);
            }
        });
        ASSERT_TRUE(installed) << "the kernel refused the seccomp filter";

        const double periodUs = 1e6 * dc.buffer / dc.rate;
        const RealtimeGuard::Counts c = RealtimeGuard::counts();
        std::printf("%s%s, %d Hz, buffer %d, block %d: worst callback %.1f us, mean %.1f us, period %.1f us "
                    "(worst %.1f %% of the period); %ld system calls, %ld allocations, %ld lock waits\n",
                    methodName(dc.algorithm), dc.notesGaps ? " noting gaps" : "", dc.rate, dc.buffer, chain.frameSize, worstNs / 1000.0,
                    totalNs / calls / 1000.0, periodUs, 100.0 * worstNs / 1000.0 / periodUs, SyscallTrap::count(),
                    c.allocations, c.lockWaits);
        EXPECT_EQ(results, 0);
        expectNoSystemCallAllocationOrLock();
        EXPECT_EQ(feed.calls.load(), calls);
    }
}

// The desktop stream's pump on its own thread, its input 1000 ppm fast so that the speed moves,
// with a pause of the output whose backlog is jumped and a loss of input whose gap is filled
// with silence: its
// resampler, its keeper and its jumps neither allocate nor lock nor call the system.
TEST(RealtimeSafety, DesktopPumpResamplesAndJumpsWithoutSystemCallsAllocationsOrLocks)
{
    if (!SyscallTrap::available())
        GTEST_SKIP() << "system call trap needs Linux on x86-64";
    struct Queue final : StreamPump::Output
    {
        bool queued(std::int64_t *frames) override
        {
            *frames = static_cast<std::int64_t>(frames_);
            return true;
        }
        bool write(const float *input) override
        {
            sum += input[0];
            frames_ += period;
            ++blocks;
            return true;
        }
        double frames_ = 0.0;
        int period = 0;
        int blocks = 0;
        double sum = 0.0;
    };
    for (int channels : {1, 2}) {
        constexpr int Rate = 22050;
        constexpr int Period = 256;
        constexpr int Fragment = 220;
        StreamPump pump;
        pump.reset(Rate, Period, channels, 3 * Period, Rate * 2);
        Queue output;
        output.period = Period;
        std::vector<float> piece(static_cast<std::size_t>(Fragment * channels));
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece[i] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i)));

        const bool installed = onGuardedThread([&] {
            SyscallTrap::enter();
            const double inputRate = Rate * 1.001;
            double clock = 0.0;
            for (int n = 1; n * Fragment / inputRate < 30.0; ++n) {
                const double at = n * Fragment / inputRate;
                // The output's device stops for 100 ms at 10 s (the path grows by as much); the
                // input loses 100 ms at 20 s (the path shrinks by as much).
                if (!(at > 10.0 && at < 10.1))
                    output.frames_ -= (at - clock) * Rate;
                clock = at;
                if (at > 20.0 && at < 20.1)
                    continue;
                pump.take(piece.data(), Fragment);
                pump.run(output, static_cast<std::int64_t>(at * 1e9));
            }
            SyscallTrap::leave();
        });
        ASSERT_TRUE(installed) << "the kernel refused the seccomp filter";
        expectNoSystemCallAllocationOrLock();
        // What the run was meant to go through.
        EXPECT_GT(output.blocks, 30 * Rate / Period * 9 / 10) << channels;
        EXPECT_GE(pump.jumps, 2) << channels;
        EXPECT_GE(pump.framesDropped, 0.09 * Rate) << channels;
        EXPECT_GE(pump.framesRepeated, 0.09 * Rate) << channels;
        EXPECT_GT(pump.framesResampled(), 0.5 * 30.0 * Rate * 1e-3) << channels;
    }
}

// The guard itself sees what it is meant to see.
TEST(RealtimeSafety, GuardCountsAllocationsAndLocksOfTheMarkedThreadOnly)
{
    RealtimeGuard::resetCounts();
    RealtimeGuard::setCounting(true);
    std::thread other([] {
        std::vector<int> v(100);
        (void)v;
    });
    other.join();
    EXPECT_EQ(RealtimeGuard::counts().allocations, 0);
    std::thread marked([] {
        RealtimeGuard::markThisThread();
        // Through a volatile pointer, so that the compiler cannot drop the pair.
        int *volatile p = new int[10];
        delete[] p;
        void *volatile q = std::malloc(32);
        std::free(q);
        pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
        pthread_mutex_lock(&m);
        pthread_mutex_unlock(&m);
        RealtimeGuard::unmarkThisThread();
    });
    marked.join();
    RealtimeGuard::setCounting(false);
    EXPECT_EQ(RealtimeGuard::counts().allocations, 2);
    EXPECT_EQ(RealtimeGuard::counts().frees, 2);
    EXPECT_EQ(RealtimeGuard::counts().lockWaits, 1);

    if (SyscallTrap::available()) {
        SyscallTrap::reset();
        bool installed = false;
        std::thread trapped([&] {
            installed = SyscallTrap::install();
            if (!installed)
                return;
            SyscallTrap::enter();
            (void)::write(-1, "", 0);
            SyscallTrap::leave();
        });
        trapped.join();
        EXPECT_TRUE(installed);
        EXPECT_EQ(SyscallTrap::count(), 1);
        EXPECT_EQ(SyscallTrap::firstCall(), static_cast<long>(SYS_write));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The engine against a real JACK server on the dummy driver, one private server per test:
// opening, starting, stopping and closing duplex streams, refused devices, device tests, a
// start that has to wait for the previous stream, and a server that dies under a stream.

#include "GuiTurns.h"
#include "TestWaits.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "AudioStream.h"
#include "EffectChain.h"
#include "JackDummyServer.h"
#include "JackServerSlot.h"
#include "PlotFeed.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

class CountingFeed : public PlotFeed
{
public:
    void feedSamples(unsigned int count, const float *, float) override
    {
        calls.fetch_add(1);
        frames.store(count);
    }
    std::atomic<int> calls{0};
    std::atomic<unsigned int> frames{0};
};

// Keeps the gain and the size of every callback's feed, without allocating.
class GainFeed : public PlotFeed
{
public:
    void feedSamples(unsigned int count, const float *, float gain) override
    {
        const int n = calls.load();
        if (n < Capacity) {
            frames[n] = count;
            gains[n] = gain;
        }
        calls.store(n + 1);
    }
    static constexpr int Capacity = 200000;
    std::atomic<int> calls{0};
    std::vector<unsigned int> frames = std::vector<unsigned int>(Capacity);
    std::vector<float> gains = std::vector<float>(Capacity);
};

class EngineJack : public ::testing::Test
{
protected:
    void startServer(int rate = 22050, int period = 512)
    {
        server = std::make_unique<JackDummyServer>(rate, period);
        ASSERT_TRUE(startJackServerWhenFree(*server)) << server->log().constData();
        system = jackDevice("system");
        ASSERT_GE(system, 0);
    }

    void SetUp() override
    {
        startServer();
        makeEngine();
    }

    void makeEngine()
    {
        engine = std::make_unique<AudioOperations>();
        chain.sampleRate = 22050;
        chain.bufferSize = 512;
        chain.configure(EffectChain::FrequencyDomain);
        chain.setPitch(0);
        engine->effectChain = &chain;
        engine->plots = &feed;
        engine->apiNumber = AudioInterfaces::LowLatency;
        engine->inputDeviceId = system;
        engine->outputDeviceId = system;
        engine->inputChannels = 1;
        engine->outputChannels = 2;
        engine->sampleRate = server->sampleRate();
        engine->bufferSize = 512;
        engine->numberOfBuffers = 3;
        engine->targetGain = 0.5f;
        QObject::connect(engine.get(), &AudioOperations::audioStop, engine.get(), [this] {
            stopOnTheGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            stops.fetch_add(1);
        }, Qt::DirectConnection);
        QObject::connect(engine.get(), &AudioOperations::throwErrorSignal, engine.get(), [this] {
            errorOnTheGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            errors.fetch_add(1);
        }, Qt::DirectConnection);
    }

    void TearDown() override
    {
        engine.reset();
        server.reset();
    }

    // Starts the stream; a loaded machine may make the server drop the new client as it
    // starts, and such a start is repeated (the signals of the failed attempt do not count).
    bool startRunning()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int stopsBefore = stops.load();
            const int errorsBefore = errors.load();
            if (engine->startProcessing())
                return true;
            std::printf("start failed with code %d: %s\n", engine->errorCode, qPrintable(engine->streamErrorText));
            QThread::msleep(500);
            stops = stopsBefore;
            errors = errorsBefore;
        }
        return false;
    }

    // Far beyond what a start, a close or a destructor takes on any machine, however loaded:
    // only a hang takes longer.
    static constexpr int HangMs = 30000;

    bool runsCallbacks(int count = 10)
    {
        const int from = feed.calls.load();
        return waitFor([&] { return feed.calls.load() >= from + count; });
    }

    std::unique_ptr<JackDummyServer> server;
    int system = -1;
    EffectChain chain;
    CountingFeed feed;
    std::unique_ptr<AudioOperations> engine;
    std::atomic<int> stops{0};
    std::atomic<int> errors{0};
    std::atomic<bool> stopOnTheGuiThread{false};
    std::atomic<bool> errorOnTheGuiThread{false};
};

// Whether any client of the engine's still has ports on the server.
bool engineHoldsPorts(const JackDummyServer &server)
{
    for (const QString &port : server.ports())
        if (port.startsWith(QLatin1String("RtApiJack")))
            return true;
    return false;
}

TEST_F(EngineJack, OpensStartsStopsAndClosesADuplexStream)
{
    ASSERT_TRUE(startRunning());
    EXPECT_EQ(engine->errorCode, AudioOperations::NoError);
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(engine->state.load(), AudioOperations::Running);
    EXPECT_EQ(engine->streamLock->available(), 0);
    ASSERT_TRUE(runsCallbacks());
    EXPECT_EQ(feed.frames.load(), 512u);
    EXPECT_EQ(engine->blockSize, 512);
    EXPECT_EQ(engine->bufferSize, 512);
    EXPECT_NEAR(engine->gainStep, 512.0 * 1000.0 / (500.0 * 22050.0), 1e-6);
    EXPECT_FLOAT_EQ(engine->currentGain, 0.5f);

    engine->state = AudioOperations::Stopped;
    ASSERT_TRUE(waitFor([&] { return stops.load() == 1; }));
    EXPECT_EQ(engine->streamLock->available(), 1);
    const int fed = feed.calls.load();
    QThread::msleep(200);
    EXPECT_EQ(feed.calls.load(), fed);
    EXPECT_EQ(stops.load(), 1);
    // Once the stop has reached the GUI thread, that thread closes the stopped stream: a
    // stopped engine holds no device (nor a client of the server).
    ASSERT_TRUE(waitFor([&] { return engine->audio == nullptr; }));
    EXPECT_FALSE(engineHoldsPorts(*server));
    EXPECT_EQ(stops.load(), 1);
    engine->closeAudio();
    EXPECT_EQ(engine->audio, nullptr);
    EXPECT_EQ(engine->streamLock->available(), 1);

    // And again on the same engine.
    ASSERT_TRUE(startRunning());
    ASSERT_TRUE(runsCallbacks());
    engine->state = AudioOperations::Stopped;
    ASSERT_TRUE(waitFor([&] { return stops.load() == 2; }));
}

TEST_F(EngineJack, RefusedDeviceIsAStreamOpenError)
{
    struct Case
    {
        const char *what;
        std::function<void(AudioOperations &)> spoil;
    };
    const Case cases[] = {
        {"no such output device", [](AudioOperations &e) { e.outputDeviceId = 99; }},
        {"no such input device", [](AudioOperations &e) { e.inputDeviceId = 99; }},
        {"no input channel", [](AudioOperations &e) { e.inputChannels = 0; }},
        {"negative output channels", [](AudioOperations &e) { e.outputChannels = -2; }},
        {"more output channels than the device has", [](AudioOperations &e) { e.outputChannels = 64; }},
        {"a rate the server does not run", [](AudioOperations &e) { e.sampleRate = 44100; }},
    };
    for (const Case &c : cases) {
        makeEngine();
        stops = 0;
        errors = 0;
        c.spoil(*engine);
        EXPECT_FALSE(engine->startProcessing()) << c.what;
        EXPECT_EQ(engine->errorCode, AudioOperations::StreamOpenError) << c.what;
        EXPECT_EQ(errors.load(), 1) << c.what;
        EXPECT_EQ(stops.load(), 1) << c.what;
        EXPECT_EQ(engine->state.load(), AudioOperations::Stopped) << c.what;
        EXPECT_EQ(engine->streamLock->available(), 1) << c.what;
        EXPECT_EQ(engine->audio, nullptr) << c.what;
        EXPECT_FALSE(engine->streamErrorText.isEmpty()) << c.what;
    }
    // The engine still works afterwards.
    makeEngine();
    EXPECT_TRUE(startRunning());
}

TEST_F(EngineJack, FileNamesSetByACallerStillGiveLiveFeedback)
{
    engine->inputFileName = QStringLiteral("voz.wav");
    engine->outputFileName = QStringLiteral("gravado.wav");
    ASSERT_TRUE(startRunning());
    EXPECT_TRUE(engine->inputFileName.isEmpty());
    EXPECT_TRUE(engine->outputFileName.isEmpty());
    EXPECT_FALSE(engine->recordInput);
    EXPECT_TRUE(runsCallbacks());
}

TEST_F(EngineJack, SampleRateBelowOneFailsWithoutAnErrorCode)
{
    engine->sampleRate = 0;
    EXPECT_FALSE(engine->startProcessing());
    EXPECT_EQ(engine->errorCode, AudioOperations::NoError);
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(stops.load(), 1);
    EXPECT_EQ(engine->streamLock->available(), 1);
    EXPECT_EQ(engine->audio, nullptr);
}

TEST_F(EngineJack, ProbeDevicesTellsWhetherTheStreamOpens)
{
    const int jack = AudioInterfaces::LowLatency;
    EXPECT_TRUE(engine->probeDevices(system, 2, system, 1, 22050, 512, 3, jack));
    EXPECT_TRUE(engine->probeDevices(system, 2, system, 2, 22050, 256, 2, jack));
    EXPECT_FALSE(engine->probeDevices(99, 2, system, 1, 22050, 512, 3, jack));
    EXPECT_FALSE(engine->probeDevices(system, 2, system, 0, 22050, 512, 3, jack));
    EXPECT_FALSE(engine->probeDevices(system, 2, system, 1, 32000, 512, 3, jack));
    EXPECT_EQ(engine->streamLock->available(), 1);
    EXPECT_EQ(engine->audio, nullptr);
    EXPECT_EQ(stops.load(), 0);
    EXPECT_EQ(errors.load(), 0);

    // A running stream is left alone.
    ASSERT_TRUE(startRunning());
    AudioStream *running = engine->audio;
    EXPECT_FALSE(engine->probeDevices(system, 2, system, 1, 22050, 512, 3, jack));
    EXPECT_EQ(engine->audio, running);
    EXPECT_TRUE(runsCallbacks());
}

TEST_F(EngineJack, StartWaitsForThePreviousStreamToStop)
{
    ASSERT_TRUE(startRunning());
    ASSERT_TRUE(runsCallbacks());
    // The stop request and the next start come together, before the callback has seen the
    // request: the start waits for the stop path, then opens a new stream.
    engine->state = AudioOperations::Stopped;
    ASSERT_TRUE(engine->startProcessing()) << engine->streamErrorText.toStdString();
    EXPECT_EQ(errors.load(), 0);
    ASSERT_TRUE(waitFor([&] { return stops.load() == 1; }));
    // The stop came from the old stream's last callback, on its own thread; a start that had
    // given up waiting would have closed the stream itself, here, and failed.
    EXPECT_FALSE(stopOnTheGuiThread.load());
    ASSERT_TRUE(runsCallbacks());
    EXPECT_EQ(engine->state.load(), AudioOperations::Running);
    EXPECT_EQ(engine->streamLock->available(), 0);
}

TEST_F(EngineJack, OptionsDialogClosingAPendingStopDoesNotLoseTheStream)
{
    ASSERT_TRUE(startRunning());
    ASSERT_TRUE(runsCallbacks());
    // Stop pressed and the options dialog opened at once: its closeAudio may take the stream
    // away before the last callback ran. The semaphore must come back all the same.
    engine->state = AudioOperations::Stopped;
    engine->closeAudio();
    EXPECT_EQ(engine->streamLock->available(), 1);
    ASSERT_TRUE(waitFor([&] { return stops.load() >= 1; }));
    EXPECT_TRUE(engine->probeDevices(system, 2, system, 1, 22050, 512, 3, AudioInterfaces::LowLatency));
    // Given back once, not twice: the next start takes it without waiting.
    EXPECT_EQ(engine->streamLock->available(), 1);
    ASSERT_TRUE(startRunning());
    EXPECT_EQ(engine->streamLock->available(), 0);
}

// A change of volume takes the ramp's time in real time, however small the buffer the driver
// grants: 0.5 to 1.0 is half of the full-scale 500 ms. The gain of each callback and the frames
// it carried are taken from the plot feed, so the time is the stream's own.
TEST_F(EngineJack, VolumeRampTakesItsTimeAtASmallPeriod)
{
    engine.reset();
    startServer(22050, 64);
    makeEngine();
    GainFeed gains;
    engine->plots = &gains;
    engine->targetGain = 0.5f;
    ASSERT_TRUE(startRunning());
    EXPECT_EQ(engine->bufferSize, 64);
    const int period = 64;
    struct Case
    {
        const char *what;
        float from;
        float to;
    } cases[] = {{"up", 0.5f, 1.0f}, {"down", 1.0f, 0.5f}};
    for (const Case &c : cases) {
        ASSERT_TRUE(waitFor([&] { return gains.calls.load() > 10 && gains.gains[gains.calls.load() - 1] == c.from; }));
        const int from = gains.calls.load();
        engine->targetGain = c.to;
        ASSERT_TRUE(waitFor([&] {
            const int n = gains.calls.load();
            return n > from && gains.gains[n - 1] == c.to;
        }));
        ASSERT_LT(gains.calls.load(), GainFeed::Capacity);
        // From the last callback at the old gain to the first at the new one.
        int first = from;
        while (gains.gains[first] == c.from)
            ++first;
        int last = first;
        long long frames = 0;
        while (gains.gains[last] != c.to) {
            EXPECT_EQ(gains.frames[last], static_cast<unsigned int>(period));
            frames += gains.frames[last];
            ++last;
        }
        const double ms = 1000.0 * static_cast<double>(frames) / 22050.0;
        std::printf("volume %s from %.1f to %.1f at a %d-frame period: %.1f ms over %d callbacks\n", c.what, c.from,
                    c.to, period, ms, last - first);
        EXPECT_NEAR(ms, 250.0, 6.0) << c.what;
    }
    // The feed goes before the fixture's engine would stop the stream.
    engine.reset();
}

// A driver that grants less than the configured buffer (JACK runs at its own period) shapes
// the accumulators, not the processing block: the next start runs the same block as the first.
TEST_F(EngineJack, GrantedSmallerBufferKeepsTheBlockOfTheConfiguredOneOverStarts)
{
    engine.reset();
    startServer(22050, 64);
    for (int algorithm : {EffectChain::FrequencyDomain, EffectChain::TimeDomain}) {
        makeEngine();
        chain.configure(algorithm);
        std::vector<int> blocks;
        for (int start = 0; start < 3; ++start) {
            stops = 0;
            ASSERT_TRUE(startRunning());
            EXPECT_EQ(engine->bufferSize, 64);
            blocks.push_back(chain.frameSize);
            EXPECT_EQ(engine->blockSize, chain.frameSize);
            ASSERT_TRUE(runsCallbacks());
            engine->state = AudioOperations::Stopped;
            ASSERT_TRUE(waitFor([&] { return stops.load() == 1; }));
        }
        std::printf("%s, configured 512, granted 64: blocks %d, %d, %d\n",
                    algorithm == EffectChain::TimeDomain ? "time domain" : "frequency domain", blocks[0], blocks[1],
                    blocks[2]);
        EXPECT_EQ(blocks, std::vector<int>(3, 512));

        // A buffer the owner configures afresh counts again.
        engine->bufferSize = 256;
        chain.configure(algorithm);
        ASSERT_TRUE(startRunning());
        EXPECT_EQ(chain.frameSize, algorithm == EffectChain::TimeDomain ? 512 : 256);
        engine->state = AudioOperations::Stopped;
        ASSERT_TRUE(waitFor([&] { return engine->streamLock->available() == 1; }));
    }
}

// When the server dies, RtAudio closes the stream from a thread of its own and libjack cancels
// its client thread; now and then that cancel lands in a frame that may not unwind and the
// process aborts ("terminate called without an active exception") inside those libraries,
// whatever the engine does or does not do. These scenarios therefore run in a child process,
// started by DeadJackServerInChild below: that abort is reported and the scenario run again,
// while a hang or a failed expectation still fails.
class DeadJackServer : public EngineJack
{
protected:
    // Kills in a row in the suite, and the slices of the GUI thread's turns counted after each.
    static constexpr int SuiteKills = 6;
    static constexpr int KillSliceMs = 500;
    // Of the fifty ticks the 10 ms timer has in a slice on a quiet machine.
    static constexpr int FewestTurnsPerSlice = 3;

    static bool inChild() { return !qEnvironmentVariableIsEmpty("KALVORO_DEAD_SERVER_CHILD"); }

    void SetUp() override
    {
        if (!inChild())
            GTEST_SKIP() << "runs in a child process";
        EngineJack::SetUp();
    }
};

TEST(DeadJackServerInChild, NeitherTheNextStartNorTheDestructorHangs)
{
    const QString program = QCoreApplication::applicationFilePath();
    for (const char *scenario : {"DeadJackServer.NextStartDoesNotHang", "DeadJackServer.DestructorOfARunningStreamReturns",
                                 "DeadJackServer.EndedStreamIsReportedAndTheNextStartWorksOnceTheServerIsBack",
                                 "DeadJackServer.ServerKilledTimesInARowNeverHoldsTheGuiThread"}) {
        bool passed = false;
        for (int attempt = 0; attempt < 4 && !passed; ++attempt) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KALVORO_DEAD_SERVER_CHILD"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(program, {QStringLiteral("--gtest_filter=") + QLatin1String(scenario)});
            ASSERT_TRUE(child.waitForStarted(10000));
            // The scenario waits at most a few stream time-outs; far longer is a hang.
            const bool finished = child.waitForFinished(240000);
            const QByteArray output = child.readAll();
            if (!finished) {
                child.kill();
                child.waitForFinished();
                FAIL() << scenario << " hung:\n" << output.constData();
            }
            if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) {
                passed = output.contains("[  PASSED  ] 1 test");
                EXPECT_TRUE(passed) << scenario << " did not run:\n" << output.constData();
                break;
            }
            if (child.exitStatus() == QProcess::CrashExit && output.contains("terminate called without an active exception")) {
                std::printf("%s: libjack aborted while tearing down its client thread; running it again\n", scenario);
                continue;
            }
            FAIL() << scenario << " failed:\n" << output.constData();
        }
        EXPECT_TRUE(passed) << scenario << " kept aborting inside libjack";
    }
}

TEST_F(DeadJackServer, NextStartDoesNotHang)
{
    ASSERT_TRUE(startRunning());
    ASSERT_TRUE(runsCallbacks());
    server->kill();
    engine->state = AudioOperations::Stopped;

    qint64 ms = millisecondsTaken([&] { EXPECT_FALSE(engine->startProcessing()); });
    EXPECT_LT(ms, HangMs) << "ms the start took after the server died";
    EXPECT_EQ(engine->errorCode, AudioOperations::StreamOpenError);
    EXPECT_GE(errors.load(), 1);
    EXPECT_GE(stops.load(), 1);
    EXPECT_EQ(engine->streamLock->available(), 1);

    // With the server gone the next start fails without waiting for a stream: none holds the
    // semaphore.
    ms = millisecondsTaken([&] { EXPECT_FALSE(engine->startProcessing()); });
    EXPECT_EQ(engine->errorCode, AudioOperations::StreamOpenError);
    EXPECT_LT(ms, HangMs) << "ms the second start took with the server gone";
    EXPECT_EQ(engine->streamLock->available(), 1);

    ms = millisecondsTaken([&] { engine.reset(); });
    EXPECT_LT(ms, HangMs) << "ms the destructor took with the server gone";
}

// The server dies under a running stream: the engine notices without "Parar", closes the
// stream, and reports the stop and the stream error on the GUI thread (where the window shows
// the error and returns to the ready state). Once the server is back, a start works again.
TEST_F(DeadJackServer, EndedStreamIsReportedAndTheNextStartWorksOnceTheServerIsBack)
{
    ASSERT_TRUE(startRunning());
    ASSERT_TRUE(runsCallbacks());
    stops = 0;
    errors = 0;
    server->kill();

    bool reported = false;
    const qint64 ms = millisecondsTaken([&] { reported = waitFor([&] { return stops.load() >= 1 && errors.load() >= 1; }, HangMs); });
    ASSERT_TRUE(reported) << "no stop and error within " << ms << " ms of the server's death";
    std::printf("the ended stream was reported after %lld ms\n", static_cast<long long>(ms));
    QThread::msleep(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(stops.load(), 1);
    EXPECT_EQ(errors.load(), 1);
    EXPECT_TRUE(stopOnTheGuiThread.load());
    EXPECT_TRUE(errorOnTheGuiThread.load());
    EXPECT_EQ(engine->errorCode, AudioOperations::StreamStartError);
    EXPECT_EQ(engine->state.load(), AudioOperations::Stopped);
    EXPECT_EQ(engine->streamLock->available(), 1);
    EXPECT_EQ(engine->audio, nullptr);

    ASSERT_TRUE(startJackServerWhenFree(*server)) << server->log().constData();
    ASSERT_TRUE(startRunning()) << engine->streamErrorText.toStdString();
    EXPECT_EQ(engine->errorCode, AudioOperations::NoError);
    ASSERT_TRUE(runsCallbacks());
    engine->state = AudioOperations::Stopped;
    ASSERT_TRUE(waitFor([&] { return engine->audio == nullptr; }));
}

// The server killed under running feedback again and again, each time a fresh one, by turns
// outright (SIGKILL, as a crash) and told to end (SIGTERM, as a user ending it): every loss is
// reported, the GUI thread turns throughout (the turns of its event loop are counted, in
// slices from the kill until a while after the report), and the next start, on the next
// server, works. KALVORO_JACK_KILLS sets how many times (the suite's count by default).
TEST_F(DeadJackServer, ServerKilledTimesInARowNeverHoldsTheGuiThread)
{
    const int kills = qEnvironmentVariableIsSet("KALVORO_JACK_KILLS") ? qEnvironmentVariableIntValue("KALVORO_JACK_KILLS")
                                                                       : SuiteKills;
    int fewestTurns = -1;
    int totalTurns = 0;
    for (int k = 0; k < kills; ++k) {
        if (k > 0)
            startServer();
        ASSERT_TRUE(startRunning()) << "kill " << k + 1 << ": " << engine->streamErrorText.toStdString();
        ASSERT_TRUE(runsCallbacks()) << "kill " << k + 1;
        stops = 0;
        errors = 0;
        GuiTurns turns;
        const std::int64_t from = turns.now();
        if (k % 2 == 0)
            server->kill();
        else
            server->terminate();
        const bool reported = waitFor([&] { return stops.load() >= 1 && errors.load() >= 1; }, HangMs);
        waitFor([] { return false; }, 1000);
        const std::int64_t to = turns.now();
        const int fewest = turns.fewestPerSlice(from, to, KillSliceMs);
        std::printf("kill %d: reported after %lld ms, %d GUI turns until a second after, at least %d in each %d ms\n",
                    k + 1, static_cast<long long>((to - from) / 1000000 - 1000), turns.between(from, to), fewest,
                    KillSliceMs);
        fewestTurns = k == 0 ? fewest : std::min(fewestTurns, fewest);
        totalTurns += turns.between(from, to);
        ASSERT_TRUE(reported) << "kill " << k + 1 << " was not reported";
        EXPECT_EQ(stops.load(), 1) << "kill " << k + 1;
        EXPECT_EQ(errors.load(), 1) << "kill " << k + 1;
        EXPECT_NE(engine->errorCode, AudioOperations::NoError) << "kill " << k + 1;
        EXPECT_EQ(engine->streamLock->available(), 1) << "kill " << k + 1;
        EXPECT_EQ(engine->audio, nullptr) << "kill " << k + 1;
        EXPECT_GE(fewest, FewestTurnsPerSlice) << "kill " << k + 1 << ": the GUI thread was held up";
    }
    std::printf("%d kills survived; %d GUI turns counted, at least %d in each %d ms\n", kills, totalTurns, fewestTurns,
                KillSliceMs);
    // And once more after the last kill.
    startServer();
    ASSERT_TRUE(startRunning()) << engine->streamErrorText.toStdString();
    EXPECT_TRUE(runsCallbacks());
}

TEST_F(DeadJackServer, DestructorOfARunningStreamReturns)
{
    ASSERT_TRUE(startRunning());
    ASSERT_TRUE(runsCallbacks());
    server->kill();
    QThread::msleep(100);
    const qint64 ms = millisecondsTaken([&] { engine.reset(); });
    EXPECT_LT(ms, HangMs) << "ms the destructor took after the server died";
}

TEST_F(EngineJack, DestructorStopsARunningStream)
{
    ASSERT_TRUE(startRunning());
    ASSERT_TRUE(runsCallbacks());
    const qint64 ms = millisecondsTaken([&] { engine.reset(); });
    EXPECT_LT(ms, HangMs) << "ms the destructor took";
    EXPECT_EQ(stops.load(), 1);
    // The destructor waited for the stream's last callback, which reported the stop on its own
    // thread; one that had given up waiting would have closed the stream itself, here.
    EXPECT_FALSE(stopOnTheGuiThread.load());
}

// The server's period is the buffer RtAudio grants, whatever was asked for. A period of 2048
// frames needs larger accumulators than the usual ones and a frame size the shifters can take.
TEST_F(EngineJack, GrantedBufferLargerThanRequestedRuns)
{
    engine.reset();
    startServer(22050, 2048);
    makeEngine();
    ASSERT_TRUE(startRunning());
    EXPECT_EQ(engine->bufferSize, 2048);
    EXPECT_EQ(engine->blockSize, 512);
    EXPECT_GE(engine->accumulatorLength, 512 + 2 * 2048);
    ASSERT_TRUE(runsCallbacks(5));
    EXPECT_EQ(feed.frames.load(), 2048u);
    engine->state = AudioOperations::Stopped;
    ASSERT_TRUE(waitFor([&] { return stops.load() == 1; }));

    // The granted size is kept for the next start, which fits the block to it.
    ASSERT_TRUE(startRunning());
    EXPECT_EQ(engine->blockSize, 1024);
    EXPECT_EQ(engine->errorCode, AudioOperations::NoError);
    ASSERT_TRUE(runsCallbacks(5));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The desktop interface's server stopped (SIGSTOP) for ten seconds under running feedback, as a
// server that stops answering: the GUI thread keeps turning throughout, the lost stream is
// reported while the server is still stopped, a stop asked for meanwhile ("Parar") is carried
// out meanwhile too, and once the server goes on the next start works. On a private PulseAudio
// daemon; the GUI thread's turns are counted, never timed.

#include "CountingFeed.h"
#include "GuiTurns.h"
#include "ProcessFreeze.h"
#include "TestWaits.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "EffectChain.h"
#include "PlotFeed.h"
#include "PulseServer.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace {

constexpr int FreezeMs = 10000;
constexpr int SliceMs = 1000;
// Of the hundred ticks a second the 10 ms timer has on a quiet machine: a slice with fewer saw
// the GUI thread held up for most of it.
constexpr int FewestTurnsPerSlice = 5;

struct Case
{
    const char *what;
    // "Parar" pressed this long into the freeze; 0: the engine left to find the loss itself.
    int stopAfterMs;
};

TEST(EnginePulseFrozen, ServerStoppedForTenSecondsHoldsNeitherTheGuiThreadNorTheStop)
{
    PulseServer server(QStringLiteral("KalvoroUnused"), QStringLiteral("KalvoroLoop"), 22050);
    ASSERT_TRUE(server.start()) << server.log().constData();
    const int output = pulseDevice("KalvoroLoop");
    const int input = pulseDevice("Monitor of KalvoroLoop");
    ASSERT_TRUE(output >= 0 && input >= 0);

    EffectChain chain;
    chain.sampleRate = 22050;
    chain.bufferSize = 512;
    chain.configure(EffectChain::FrequencyDomain);
    chain.setPitch(0);
    CountingFeed feed;
    AudioOperations engine;
    engine.effectChain = &chain;
    engine.plots = &feed;
    engine.apiNumber = AudioInterfaces::Desktop;
    engine.inputDeviceId = input;
    engine.outputDeviceId = output;
    engine.inputChannels = 1;
    engine.outputChannels = 2;
    engine.sampleRate = 22050;
    engine.bufferSize = 512;
    engine.numberOfBuffers = 3;
    engine.targetGain = 0.3f;

    ProcessFreeze *freeze = nullptr;
    int stopsWhileStopped = 0;
    int errorsWhileStopped = 0;
    int stops = 0;
    int errors = 0;
    QObject::connect(&engine, &AudioOperations::audioStop, &engine, [&] {
        ++stops;
        stopsWhileStopped += freeze && freeze->isStopped() ? 1 : 0;
    });
    QObject::connect(&engine, &AudioOperations::throwErrorSignal, &engine, [&] {
        ++errors;
        errorsWhileStopped += freeze && freeze->isStopped() ? 1 : 0;
    });
    const auto runsCallbacks = [&] {
        const int from = feed.calls.load();
        return waitFor([&] { return feed.calls.load() >= from + 20; }, 30000);
    };

    const Case cases[] = {{"left alone", 0}, {"Parar pressed", 1000}};
    for (const Case &c : cases) {
        ASSERT_TRUE(engine.startProcessing()) << c.what << ": " << engine.streamErrorText.toStdString();
        ASSERT_TRUE(runsCallbacks()) << c.what << ": " << feed.calls.load() << " callbacks in all, the engine's state "
                                     << engine.state.load() << ", error " << engine.errorCode << ", stops " << stops
                                     << ", errors " << errors << " (" << engine.streamErrorText.toStdString() << ")";
        stops = errors = stopsWhileStopped = errorsWhileStopped = 0;

        GuiTurns turns;
        const std::int64_t from = turns.now();
        std::int64_t to = from;
        int errorCode = AudioOperations::NoError;
        {
            ProcessFreeze stopped(server.processId(), FreezeMs);
            freeze = &stopped;
            if (c.stopAfterMs > 0) {
                waitFor([&] { return !stopped.isStopped(); }, c.stopAfterMs);
                // What the window's stop button does.
                engine.state = AudioOperations::Stopped;
            }
            // The event loop runs on through the freeze, the engine's watch in it.
            waitFor([&] { return !stopped.isStopped(); }, 4 * FreezeMs);
            to = turns.now();
            errorCode = engine.errorCode;
            freeze = nullptr;
        }

        const std::vector<int> perSlice = turns.perSlice(from, to, SliceMs);
        QStringList shown;
        for (int n : perSlice)
            shown << QString::number(n);
        std::printf("%s: %d GUI turns in the %lld ms the server was stopped, per second %s; stops %d, errors %d "
                    "while it was\n",
                    c.what, turns.between(from, to), static_cast<long long>((to - from) / 1000000),
                    qPrintable(shown.join(QLatin1Char(' '))), stopsWhileStopped, errorsWhileStopped);
        ASSERT_GE(perSlice.size(), static_cast<size_t>(FreezeMs / SliceMs - 1)) << c.what;
        EXPECT_GE(turns.fewestPerSlice(from, to, SliceMs), FewestTurnsPerSlice)
            << c.what << ": the GUI thread was held up while the server was stopped";
        EXPECT_EQ(stopsWhileStopped, 1) << c.what << ": the stop did not come while the server was stopped";
        if (c.stopAfterMs > 0) {
            EXPECT_EQ(errors, 0) << c.what;
            EXPECT_EQ(errorCode, AudioOperations::NoError) << c.what;
        } else {
            EXPECT_EQ(errorsWhileStopped, 1) << c.what << ": the loss was not reported while the server was stopped";
            EXPECT_NE(errorCode, AudioOperations::NoError) << c.what;
        }
        EXPECT_EQ(stops, 1) << c.what;
        EXPECT_EQ(engine.state.load(), AudioOperations::Stopped) << c.what;
        EXPECT_EQ(engine.streamLock->available(), 1) << c.what;
        EXPECT_EQ(engine.audio, nullptr) << c.what;

        // The server goes on: the next start works.
        ASSERT_TRUE(engine.startProcessing()) << c.what << ": " << engine.streamErrorText.toStdString();
        EXPECT_EQ(engine.errorCode, AudioOperations::NoError) << c.what;
        EXPECT_TRUE(runsCallbacks()) << c.what << ": " << feed.calls.load() << " callbacks in all, the engine's state "
                                     << engine.state.load() << ", error " << engine.errorCode << " ("
                                     << engine.streamErrorText.toStdString() << ")";
        engine.state = AudioOperations::Stopped;
        ASSERT_TRUE(waitFor([&] { return engine.streamLock->available() == 1 && engine.audio == nullptr; })) << c.what;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The engine on the desktop interface (stored number 6, PulseAudio here) against a private
// daemon with null sinks: device tests and one live stream started and stopped.

#include "CountingFeed.h"
#include "TestWaits.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "EffectChain.h"
#include "PlotFeed.h"
#include "PulseServer.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

class EnginePulse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.log().constData();
        output = pulseDevice("OutSink");
        input = pulseDevice("Monitor of InSink");
        ASSERT_GE(output, 0);
        ASSERT_GE(input, 0);
    }

    PulseServer server{QStringLiteral("InSink"), QStringLiteral("OutSink")};
    int input = -1;
    int output = -1;
};

TEST_F(EnginePulse, ProbeDevicesTellsWhetherTheStreamOpens)
{
    AudioOperations engine;
    const int pulse = AudioInterfaces::Desktop;
    EXPECT_TRUE(engine.probeDevices(output, 2, input, 1, 22050, 512, 3, pulse)) << engine.streamErrorText.toStdString();
    EXPECT_TRUE(engine.probeDevices(output, 2, input, 2, 44100, 1024, 4, pulse)) << engine.streamErrorText.toStdString();
    EXPECT_FALSE(engine.probeDevices(99, 2, input, 1, 22050, 512, 3, pulse));
    EXPECT_FALSE(engine.probeDevices(output, 2, 99, 1, 22050, 512, 3, pulse));
    // A monitor source has no output channels, a sink no input channels.
    EXPECT_FALSE(engine.probeDevices(input, 2, input, 1, 22050, 512, 3, pulse));
    EXPECT_FALSE(engine.probeDevices(output, 2, output, 1, 22050, 512, 3, pulse));
    EXPECT_EQ(engine.streamLock->available(), 1);
    EXPECT_EQ(engine.audio, nullptr);
}

TEST_F(EnginePulse, StartsAndStopsALiveStream)
{
    EffectChain chain;
    chain.sampleRate = 22050;
    chain.bufferSize = 512;
    chain.configure(EffectChain::FrequencyDomain);
    chain.setPitch(0);
    CountingFeed feed;
    AudioOperations engine;
    std::atomic<int> stops{0};
    QObject::connect(&engine, &AudioOperations::audioStop, &engine, [&] { stops.fetch_add(1); }, Qt::DirectConnection);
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
    engine.targetGain = 0.5f;

    ASSERT_TRUE(engine.startProcessing()) << engine.streamErrorText.toStdString();
    EXPECT_EQ(engine.errorCode, AudioOperations::NoError);
    // The desktop server takes a moment to reach its full rate.
    ASSERT_TRUE(waitFor([&] { return feed.calls.load() > 10; }));
    engine.state = AudioOperations::Stopped;
    ASSERT_TRUE(waitFor([&] { return stops.load() == 1; }));
    EXPECT_EQ(engine.streamLock->available(), 1);
    // Closing a stopped stream waits for nothing; only a hang takes this long.
    const qint64 ms = millisecondsTaken([&] { engine.closeAudio(); });
    EXPECT_LT(ms, 30000) << "ms closing the stopped stream took";
    EXPECT_EQ(engine.audio, nullptr);
    EXPECT_EQ(engine.streamLock->available(), 1);
    EXPECT_EQ(stops.load(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

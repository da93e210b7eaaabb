// The whole live path through a real JACK server (jackd2, or PipeWire's JACK library where that
// is the libjack loaded): a libjack source plays an impulse and a tone into the engine's input,
// a libjack sink records both output channels. The delay is
// measured to the sample on the server's frame clock, the tone's pitch by its spectrum.

#include "CountingFeed.h"
#include "TestWaits.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "EffectChain.h"
#include "JackTestServer.h"
#include "JackTestClient.h"
#include "PlotFeed.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr int Period = 512;
constexpr size_t ImpulseAt = 1000;
constexpr size_t ToneAt = 8000;
constexpr size_t ToneLength = Rate;
constexpr float ToneHz = 440.0f;

std::vector<float> testSignal()
{
    std::vector<float> s(ToneAt + ToneLength, 0.0f);
    s[ImpulseAt] = 0.5f;
    for (size_t i = 0; i < ToneLength; ++i)
        s[ToneAt + i] = 0.3f * std::sin(2.0f * 3.14159265f * ToneHz * static_cast<float>(i) / Rate);
    return s;
}

// The strongest frequency of x between 100 and 2000 Hz, in 1 Hz steps.
float dominantFrequency(const std::vector<float> &x, size_t from, size_t count)
{
    float best = 0.0f;
    double bestPower = -1.0;
    for (int f = 100; f <= 2000; ++f) {
        const double w = 2.0 * M_PI * f / Rate;
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < count; ++i) {
            re += x[from + i] * std::cos(w * static_cast<double>(i));
            im -= x[from + i] * std::sin(w * static_cast<double>(i));
        }
        const double power = re * re + im * im;
        if (power > bestPower) {
            bestPower = power;
            best = static_cast<float>(f);
        }
    }
    return best;
}

struct Capture
{
    std::vector<float> left;
    std::vector<float> right;
    long long offset = 0; // frame of the sink's first sample minus frame of the source's first
    size_t unbroken = 0;  // frames recorded before the server first missed a cycle
};

// The two output channels over the frames recorded before the server first missed a cycle: a
// missed cycle may leave a port's buffer half written when the sink reads it.
::testing::AssertionResult sameChannelsWhileUnbroken(const Capture &c)
{
    for (size_t i = 0; i < c.unbroken && i < c.left.size(); ++i)
        if (c.left[i] != c.right[i])
            return ::testing::AssertionFailure() << "left " << c.left[i] << " and right " << c.right[i] << " at frame "
                                                 << i << " of " << c.unbroken << " unbroken";
    return ::testing::AssertionSuccess();
}

class EndToEnd : public ::testing::Test
{
protected:
    // The server's period; the engine is configured for Period frames whatever it is.
    virtual int serverPeriod() const { return Period; }

    void SetUp() override
    {
        server = std::make_unique<JackTestServer>(Rate, serverPeriod());
        ASSERT_TRUE(server->start()) << server->log().constData();
        source.load(testSignal());
        ASSERT_TRUE(source.open());
        ASSERT_TRUE(sink.open());
        input = jackDevice("kvsource");
        output = jackDevice("kvsink");
        ASSERT_GE(input, 0);
        ASSERT_GE(output, 0);
        chain.sampleRate = Rate;
        chain.bufferSize = Period;
        engine.effectChain = &chain;
        engine.plots = &feed;
        engine.apiNumber = AudioInterfaces::LowLatency;
        engine.inputDeviceId = input;
        engine.outputDeviceId = output;
        engine.inputChannels = 1;
        engine.outputChannels = 2;
        engine.sampleRate = Rate;
        engine.bufferSize = Period;
        engine.numberOfBuffers = 3;
        engine.targetGain = 1.0f;
    }

    // Plays the signal into what the sink records and returns how many recorded frames came
    // before the server first missed a cycle (all when it missed none). A missed cycle shifts
    // what follows it, so a delay read off the impulse counts only from a take in which the
    // sink got past the stretch before the tone, where the impulse comes out, unbroken; the
    // tone's spectrum does not mind. The notice of a missed cycle may come a little late, so
    // the frames recorded shortly before it are not counted.
    size_t playUntilACycleIsMissed()
    {
        const int xruns = source.xruns();
        size_t unbroken = 0;
        sink.record();
        source.play();
        EXPECT_TRUE(waitFor([&] {
            if (source.xruns() == xruns)
                unbroken = sink.recordedFrames();
            return sink.full() && source.finished();
        }));
        if (source.xruns() == xruns)
            return unbroken;
        const size_t notice = 4 * Period;
        return unbroken > notice ? unbroken - notice : 0;
    }

    // Runs one stream with the chain set as given and records what comes out. A loaded machine
    // may make the server miss a cycle before the impulse is out; such a take is repeated.
    // A pitch measured on the spectrum does not mind a missed cycle (exactCycles false).
    Capture run(int algorithm, float delayMs, int pitch, bool bypass, bool exactCycles = true)
    {
        Capture c;
        for (int attempt = 0; attempt < 20; ++attempt) {
            chain.configure(algorithm);
            chain.delayMs = delayMs;
            chain.updateDelay();
            chain.setPitch(pitch);
            engine.bypass = bypass;
            if (!engine.startProcessing()) {
                // The server may drop a new client on a loaded machine.
                std::printf("start failed: %s\n", qPrintable(engine.streamErrorText));
                QThread::msleep(500);
                continue;
            }
            const int from = feed.calls.load();
            EXPECT_TRUE(waitFor([&] { return feed.calls.load() > from + 4; }));
            // RtAudio connects the stream's ports when it starts; give the connections a cycle.
            EXPECT_TRUE(server->waitForPort(QStringLiteral("RtApiJack:inport 0")));
            QThread::msleep(100);
            c.unbroken = playUntilACycleIsMissed();
            engine.state = AudioOperations::Stopped;
            EXPECT_TRUE(waitFor([&] { return engine.streamLock->available() == 1; }));
            c.left = sink.channel(0);
            c.right = sink.channel(1);
            c.offset = static_cast<long long>(sink.firstFrame()) - static_cast<long long>(source.firstFrame());
            if (c.unbroken >= ToneAt || !exactCycles)
                return c;
            std::printf("the server missed a cycle; measuring again\n");
        }
        ADD_FAILURE() << "the server kept missing cycles or dropping the stream";
        return c;
    }

    // Position of the impulse in the source's time, from the loudest sample of the output.
    static long long impulseDelay(const Capture &c)
    {
        // Between the impulse and the tone, in the sink's time.
        const long long begin = std::max(0LL, static_cast<long long>(ImpulseAt) - c.offset);
        const long long end = std::min(static_cast<long long>(c.left.size()), static_cast<long long>(ToneAt) - c.offset);
        size_t peak = static_cast<size_t>(begin);
        for (size_t i = static_cast<size_t>(begin); i < static_cast<size_t>(end); ++i)
            if (std::fabs(c.left[i]) > std::fabs(c.left[peak]))
                peak = i;
        return c.offset + static_cast<long long>(peak) - static_cast<long long>(ImpulseAt);
    }

    std::unique_ptr<JackTestServer> server;
    JackTestSource source;
    JackTestSink sink{ToneAt + ToneLength + 3 * Rate / 2};
    int input = -1;
    int output = -1;
    EffectChain chain;
    CountingFeed feed;
    AudioOperations engine;
};

TEST_F(EndToEnd, DelayIsTheRingPlusTheShifterToTheSample)
{
    // The server's own delay from one client to the next, without the engine.
    ASSERT_EQ(server->runClient(QStringLiteral("jack_connect"), {source.portName(), sink.portNames().at(0)}), 0);
    ASSERT_EQ(server->runClient(QStringLiteral("jack_connect"), {source.portName(), sink.portNames().at(1)}), 0);
    QThread::msleep(100);
    Capture direct;
    for (int attempt = 0; attempt < 20 && direct.unbroken < ToneAt; ++attempt) {
        direct.unbroken = playUntilACycleIsMissed();
        direct.left = sink.channel(0);
        direct.offset = static_cast<long long>(sink.firstFrame()) - static_cast<long long>(source.firstFrame());
    }
    ASSERT_GE(direct.unbroken, ToneAt) << "the server kept missing cycles";
    const long long clientDelay = impulseDelay(direct);
    std::printf("client to client: %lld frames\n", clientDelay);
    ASSERT_EQ(server->runClient(QStringLiteral("jack_disconnect"), {source.portName(), sink.portNames().at(0)}), 0);
    ASSERT_EQ(server->runClient(QStringLiteral("jack_disconnect"), {source.portName(), sink.portNames().at(1)}), 0);

    // Bypass with the minimum delay: what the server and RtAudio add. RtAudio's JACK side calls
    // the callback before it copies the cycle's input, so the input reaches the callback one
    // period late; with a buffer equal to the block the engine itself adds nothing.
    const Capture base = run(EffectChain::FrequencyDomain, 40.0f, 0, true);
    const long long serverDelay = impulseDelay(base);
    std::printf("through the engine with no delay: %lld frames\n", serverDelay);
    EXPECT_EQ(serverDelay, clientDelay + Period);
    EXPECT_TRUE(sameChannelsWhileUnbroken(base));

    const int ring = static_cast<int>(std::floor(0.06f * Rate + 0.5f));
    const Capture bypassed = run(EffectChain::FrequencyDomain, 100.0f, 0, true);
    EXPECT_EQ(impulseDelay(bypassed), serverDelay + ring);
    EXPECT_TRUE(sameChannelsWhileUnbroken(bypassed));

    const Capture shifted = run(EffectChain::FrequencyDomain, 100.0f, 0, false);
    EXPECT_EQ(impulseDelay(shifted), serverDelay + ring + 2 * Period);
    EXPECT_TRUE(sameChannelsWhileUnbroken(shifted));
}

TEST_F(EndToEnd, PitchPlusOneHundredWithTheFrequencyMethodIsAnOctaveUp)
{
    const Capture c = run(EffectChain::FrequencyDomain, 40.0f, 100, false);
    EXPECT_TRUE(sameChannelsWhileUnbroken(c));
    // The middle of the tone, well clear of its edges and the delays.
    const size_t from = static_cast<size_t>(static_cast<long long>(ToneAt + Rate / 4) - c.offset);
    const float f = dominantFrequency(c.left, from, Rate / 2);
    std::printf("tone in: %.0f Hz, out: %.0f Hz\n", ToneHz, f);
    EXPECT_NEAR(f, 2.0f * ToneHz, 10.0f);

    const Capture plain = run(EffectChain::FrequencyDomain, 40.0f, 0, false);
    EXPECT_NEAR(dominantFrequency(plain.left, from, Rate / 2), ToneHz, 10.0f);
}

// A server at 64 frames while 512 are configured: RtAudio grants 64, and every start, not only
// the first, runs the frequency-domain method with the block of the configured buffer, so the
// voice comes out at the pitch asked for each time.
class SmallPeriodEndToEnd : public EndToEnd
{
protected:
    int serverPeriod() const override { return 64; }
};

TEST_F(SmallPeriodEndToEnd, TwoStartsGiveTheSameBlockAndThePitchAskedFor)
{
    // A harmonic voice at 150 Hz in place of the tone: a block of 64 frames cannot resolve it
    // and brings it out far below the pitch due.
    const float voiceHz = 150.0f;
    std::vector<float> voice(ToneAt + ToneLength, 0.0f);
    for (size_t i = 0; i < ToneLength; ++i)
        for (int h = 1; h <= 8; ++h)
            voice[ToneAt + i] += 0.12f / static_cast<float>(h)
                                 * std::sin(2.0f * 3.14159265f * voiceHz * static_cast<float>(h) * static_cast<float>(i) / Rate);
    source.load(voice);
    const float due = voiceHz * std::sqrt(2.0f);
    for (int start = 0; start < 2; ++start) {
        // A server at 64 frames misses cycles on a loaded machine, which the spectrum does not mind.
        const Capture c = run(EffectChain::FrequencyDomain, 40.0f, 50, false, false);
        const size_t from = static_cast<size_t>(static_cast<long long>(ToneAt + Rate / 4) - c.offset);
        const float f = dominantFrequency(c.left, from, Rate / 2);
        std::printf("start %d at a 64-frame period: block %d, voice in %.0f Hz, out %.0f Hz (%.0f Hz due)\n",
                    start + 1, chain.frameSize, voiceHz, f, due);
        EXPECT_EQ(engine.bufferSize, 64);
        EXPECT_EQ(chain.frameSize, Period) << "start " << start + 1;
        EXPECT_NEAR(f, due, 10.0f) << "start " << start + 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

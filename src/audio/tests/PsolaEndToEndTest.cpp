// The time-domain method on the live path through a real JACK server: a libjack source plays an
// impulse and a steady voice into the engine's input, a libjack sink records the output. The
// shifter's block of delay is measured to the sample, the voice's period on the output.

#include "CountingFeed.h"
#include "TestWaits.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "EffectChain.h"
#include "JackDummyServer.h"
#include "JackServerSlot.h"
#include "JackTestClient.h"
#include "PlotFeed.h"
#include "PsolaSignals.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr int Period = 512;   // the driver buffer; the time-domain block at 22050 Hz is 512 too
constexpr size_t ImpulseAt = 1000;
constexpr size_t VoiceAt = 8000;
constexpr size_t VoiceLength = Rate;
constexpr int VoicePeriod = 100;   // 220.5 Hz

std::vector<float> testSignal()
{
    std::vector<float> s(VoiceAt, 0.0f);
    s[ImpulseAt] = 0.5f;
    const std::vector<float> voice = psolatest::pulseTrain(VoiceLength, VoicePeriod, 0.3f);
    s.insert(s.end(), voice.begin(), voice.end());
    return s;
}

struct Capture
{
    std::vector<float> left;
    std::vector<float> right;
    long long offset = 0;   // frame of the sink's first sample minus frame of the source's first
};

class PsolaEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startJackServerWhenFree(server)) << server.log().constData();
        source.load(testSignal());
        ASSERT_TRUE(source.open());
        ASSERT_TRUE(sink.open());
        const int input = jackDevice("kvsource");
        const int output = jackDevice("kvsink");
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

    // One stream with the time-domain method; a take in which the server missed a cycle is
    // repeated, since the miss shifts everything after it, and so is a start that a loaded
    // server turned away.
    Capture run(int pitch, bool bypass)
    {
        Capture c;
        for (int attempt = 0; attempt < 20; ++attempt) {
            chain.configure(EffectChain::TimeDomain);
            chain.delayMs = chain.minDelayMs;
            chain.updateDelay();
            chain.setPitch(pitch);
            engine.bypass = bypass;
            if (!engine.startProcessing()) {
                std::printf("start failed: %s\n", qPrintable(engine.streamErrorText));
                QThread::msleep(500);
                continue;
            }
            const int from = feed.calls.load();
            EXPECT_TRUE(waitFor([&] { return feed.calls.load() > from + 4; }));
            EXPECT_TRUE(server.waitForPort(QStringLiteral("RtApiJack:inport 0")));
            QThread::msleep(100);
            const int xruns = source.xruns();
            sink.record();
            source.play();
            EXPECT_TRUE(waitFor([&] { return sink.full() && source.finished(); }));
            engine.state = AudioOperations::Stopped;
            EXPECT_TRUE(waitFor([&] { return engine.streamLock->available() == 1; }));
            c.left = sink.channel(0);
            c.right = sink.channel(1);
            c.offset = static_cast<long long>(sink.firstFrame()) -
                       static_cast<long long>(source.firstFrame());
            if (source.xruns() == xruns)
                return c;
            std::printf("the server missed a cycle; measuring again\n");
        }
        ADD_FAILURE() << "the server kept missing cycles or dropping the stream";
        return c;
    }

    // Position of the impulse in the source's time, from the loudest sample before the voice.
    static long long impulseDelay(const Capture &c)
    {
        const long long begin = std::max(0LL, static_cast<long long>(ImpulseAt) - c.offset);
        const long long end = std::min(static_cast<long long>(c.left.size()),
                                       static_cast<long long>(VoiceAt) - c.offset);
        long long peak = begin;
        for (long long i = begin; i < end; ++i)
            if (std::fabs(c.left[i]) > std::fabs(c.left[peak]))
                peak = i;
        return c.offset + peak - static_cast<long long>(ImpulseAt);
    }

    // The period of the middle half of the voice on the output.
    static int voicePeriod(const Capture &c)
    {
        const long long from = static_cast<long long>(VoiceAt + VoiceLength / 4) - c.offset;
        return psolatest::periodOf(&c.left[from], int(VoiceLength / 2), 10, 2 * Period - 10);
    }

    JackDummyServer server{Rate, Period};
    JackTestSource source;
    JackTestSink sink{VoiceAt + VoiceLength + Rate};
    EffectChain chain;
    CountingFeed feed;
    AudioOperations engine;
};

TEST_F(PsolaEndToEnd, TimeDomainMethodShiftsTheLiveVoiceOneBlockLate)
{
    const Capture bypassed = run(0, true);
    const long long base = impulseDelay(bypassed);
    std::printf("through the engine, bypassed: %lld frames\n", base);
    EXPECT_EQ(voicePeriod(bypassed), VoicePeriod);

    const Capture plain = run(0, false);
    EXPECT_EQ(chain.frameSize, Period);
    EXPECT_EQ(impulseDelay(plain), base + Period);
    EXPECT_EQ(plain.left, plain.right);
    EXPECT_EQ(voicePeriod(plain), VoicePeriod);

    const struct {
        int pitch;
        int period;
    } cases[] = {{100, VoicePeriod / 2}, {-100, 2 * VoicePeriod}};
    for (const auto &c : cases) {
        const Capture shifted = run(c.pitch, false);
        EXPECT_EQ(shifted.left, shifted.right);
        const int measured = voicePeriod(shifted);
        std::printf("pitch %d: period %d frames\n", c.pitch, measured);
        EXPECT_NEAR(measured, c.period, 1) << "pitch " << c.pitch;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The real-time callback driven directly with buffers, the way a driver calls it: block
// accumulation for buffers smaller, equal and larger than the block, the gain ramp, bypass,
// the output channel layout and the stop path.

#include "AudioOperations.h"
#include "EffectChain.h"
#include "PlotFeed.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class CountingFeed : public PlotFeed
{
public:
    void feedSamples(unsigned int count, const float *samples, float gain) override
    {
        ++calls;
        fed.insert(fed.end(), samples, samples + count);
        lastGain = gain;
    }
    int calls = 0;
    std::vector<float> fed;
    float lastGain = -1.0f;
};

// An engine and a chain prepared the way startLive prepares them, without a stream.
struct Rig
{
    explicit Rig(int buffer, int block, int inputChannels = 1, int outputChannels = 2)
    {
        chain.sampleRate = 22050;
        // The frequency-domain method takes the buffer as its block; with bypass on the output
        // is the delayed input whatever the shifter does.
        chain.bufferSize = block;
        chain.configure(EffectChain::FrequencyDomain);
        chain.setPitch(0);
        chain.reset();
        engine.effectChain = &chain;
        engine.plots = &feed;
        engine.bufferSize = buffer;
        engine.sampleRate = 22050;
        engine.streamSampleRate = 22050;
        engine.inputChannels = inputChannels;
        engine.outputChannels = outputChannels;
        engine.bypass = true;
        engine.targetGain = 1.0f;
        engine.currentGain = 1.0f;
        engine.blockSize = chain.frameSize;
        engine.gainStep = static_cast<float>(std::max(block, buffer) * 1000.0 / (500.0 * 22050));
        EXPECT_EQ(AudioOperations::audioCallback(nullptr, nullptr, 0, 0.0, 0, &engine), 1);
        EXPECT_EQ(engine.state.load(), AudioOperations::Running);
    }

    // One driver buffer of the input signal from position `at`; returns the output buffer.
    std::vector<float> call(unsigned int frames, const std::vector<float> &signal, size_t at, int *result = nullptr)
    {
        std::vector<float> in(frames * static_cast<size_t>(engine.inputChannels));
        for (unsigned int i = 0; i < frames; ++i)
            for (int c = 0; c < engine.inputChannels; ++c)
                in[i * static_cast<size_t>(engine.inputChannels) + static_cast<size_t>(c)] =
                    c == 0 ? signal[at + i] : -7.0f;
        std::vector<float> out(frames * static_cast<size_t>(engine.outputChannels), -9.0f);
        const int r = AudioOperations::audioCallback(out.data(), in.data(), frames, 0.0, 0, &engine);
        if (result)
            *result = r;
        return out;
    }

    EffectChain chain;
    AudioOperations engine;
    CountingFeed feed;
};

std::vector<float> signal(size_t n)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>((i % 1000) + 1) / 2000.0f;
    return v;
}

// Channel 0 of interleaved frames.
std::vector<float> left(const std::vector<float> &out, int channels)
{
    std::vector<float> v;
    for (size_t i = 0; i < out.size(); i += static_cast<size_t>(channels))
        v.push_back(out[i]);
    return v;
}

TEST(AudioCallback, BufferEqualToTheBlockPlaysTheBlockOfThatCallback)
{
    Rig rig(512, 512);
    const std::vector<float> s = signal(512 * 6);
    for (int n = 0; n < 6; ++n) {
        const int before = rig.chain.writeIndex;
        const std::vector<float> out = left(rig.call(512, s, 512u * n), 2);
        EXPECT_EQ((rig.chain.writeIndex - before + rig.chain.ringLength) % rig.chain.ringLength, 512);
        for (size_t i = 0; i < 512; ++i)
            ASSERT_EQ(out[i], s[512u * n + i]) << n << " " << i;
    }
}

TEST(AudioCallback, BufferOfHalfABlockProcessesEverySecondCallback)
{
    Rig rig(256, 512);
    const std::vector<float> s = signal(256 * 10);
    int processed = 0;
    for (int n = 0; n < 10; ++n) {
        const int before = rig.chain.writeIndex;
        const std::vector<float> out = left(rig.call(256, s, 256u * n), 2);
        const bool blockRan = rig.chain.writeIndex != before;
        EXPECT_EQ(blockRan, n % 2 == 1) << n;
        processed += blockRan;
        for (size_t i = 0; i < 256; ++i) {
            // The first callback plays silence; after it the output runs one buffer behind.
            const float expected = n == 0 ? 0.0f : s[256u * (n - 1) + i];
            ASSERT_EQ(out[i], expected) << n << " " << i;
        }
    }
    EXPECT_EQ(processed, 5);
}

TEST(AudioCallback, BufferOfOneAndAHalfBlocksKeepsTheRemainder)
{
    Rig rig(768, 512);
    const std::vector<float> s = signal(768 * 6);
    std::vector<float> out = left(rig.call(768, s, 0), 2);
    // One block processed, silence played, 512 processed and 256 unprocessed samples kept.
    EXPECT_EQ(rig.chain.writeIndex, 512);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    out = left(rig.call(768, s, 768), 2);
    EXPECT_EQ(rig.chain.writeIndex, 512 * 3);
    for (size_t i = 0; i < 768; ++i)
        ASSERT_EQ(out[i], s[i]) << i;
    for (int n = 2; n < 6; ++n) {
        out = left(rig.call(768, s, 768u * n), 2);
        for (size_t i = 0; i < 768; ++i)
            ASSERT_EQ(out[i], s[768u * (n - 1) + i]) << n << " " << i;
    }
}

// Any buffer against any block: every callback plays either a whole silent buffer (while the
// accumulated samples do not yet cover the buffer; together these are no longer than one
// block) or the next samples of the input. Nothing is lost, doubled or written outside the
// accumulators.
TEST(AudioCallback, AnyBufferAgainstAnyBlockKeepsTheStreamIntact)
{
    for (int block : {128, 256, 512, 1024}) {
        for (unsigned int frames : {64u, 100u, 128u, 300u, 512u, 700u, 1024u, 1500u}) {
            Rig rig(static_cast<int>(frames), block);
            const size_t calls = 40;
            const std::vector<float> s = signal(frames * calls);
            std::vector<float> played;
            size_t silent = 0;
            for (size_t n = 0; n < calls; ++n) {
                const std::vector<float> o = left(rig.call(frames, s, frames * n), 2);
                if (std::all_of(o.begin(), o.end(), [](float v) { return v == 0.0f; })) {
                    ++silent;
                } else {
                    played.insert(played.end(), o.begin(), o.end());
                }
            }
            const size_t b = static_cast<size_t>(rig.chain.frameSize);
            EXPECT_LE(silent, (b + frames - 1) / frames) << b << " " << frames;
            ASSERT_EQ(played.size(), frames * (calls - silent));
            for (size_t i = 0; i < played.size(); ++i)
                ASSERT_EQ(played[i], s[i]) << b << " " << frames << " " << i;
        }
    }
}

TEST(AudioCallback, GainRampsTowardTheVolumeInBothDirections)
{
    Rig rig(512, 512);
    EXPECT_NEAR(rig.engine.gainStep, 0.0464, 0.0001);
    const std::vector<float> s(512 * 60, 0.5f);
    rig.engine.currentGain = 0.0f;
    rig.engine.targetGain = 1.0f;
    const int up = static_cast<int>(std::ceil(1.0f / rig.engine.gainStep));
    float expected = 0.0f;
    for (int n = 0; n < up + 2; ++n) {
        expected = std::min(1.0f, expected + rig.engine.gainStep);
        const std::vector<float> out = rig.call(512, s, 512u * n);
        ASSERT_FLOAT_EQ(out[0], 0.5f * expected) << n;
        ASSERT_FLOAT_EQ(out[1023], 0.5f * expected) << n;
        ASSERT_FLOAT_EQ(rig.feed.lastGain, expected) << n;
    }
    EXPECT_EQ(up, 22);
    rig.engine.targetGain = 0.0f;
    int steps = 0;
    while (rig.engine.currentGain > 0.0f && steps < 100) {
        rig.call(512, s, 0);
        ++steps;
    }
    EXPECT_EQ(steps, up);
}

TEST(AudioCallback, FirstCallbackPlaysAtTheVolumeSetBeforeTheStart)
{
    Rig rig(512, 512);
    rig.engine.currentGain = 0.3f;
    rig.engine.targetGain = 0.3f;
    const std::vector<float> s(512, 0.5f);
    const std::vector<float> out = rig.call(512, s, 0);
    EXPECT_FLOAT_EQ(out[0], 0.15f);
}

TEST(AudioCallback, BypassPlaysTheDelayedInput)
{
    Rig rig(512, 512);
    rig.chain.delayMs = 80.0f;
    rig.chain.updateDelay();
    const int d = rig.chain.delaySamples.load();
    ASSERT_EQ(d, 882);
    rig.engine.targetGain = 0.5f;
    rig.engine.currentGain = 0.5f;
    const std::vector<float> s = signal(512 * 8);
    std::vector<float> out;
    for (size_t n = 0; n < 8; ++n) {
        const std::vector<float> o = left(rig.call(512, s, 512 * n), 2);
        out.insert(out.end(), o.begin(), o.end());
    }
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], static_cast<int>(i) < d ? 0.0f : 0.5f * s[i - static_cast<size_t>(d)]) << i;
}

TEST(AudioCallback, ChannelLayouts)
{
    struct Case
    {
        int inputChannels;
        int outputChannels;
    };
    for (const Case c : {Case{1, 2}, Case{2, 2}, Case{1, 1}, Case{2, 4}}) {
        Rig rig(256, 256, c.inputChannels, c.outputChannels);
        const std::vector<float> s = signal(256 * 3);
        for (size_t n = 0; n < 3; ++n) {
            const std::vector<float> out = rig.call(256, s, 256 * n);
            // The buffer is exactly filled: one value per channel of every frame, each channel
            // carrying channel 0 of the input.
            ASSERT_EQ(out.size(), 256u * static_cast<size_t>(c.outputChannels));
            for (size_t i = 0; i < 256; ++i)
                for (int ch = 0; ch < c.outputChannels; ++ch)
                    ASSERT_EQ(out[i * static_cast<size_t>(c.outputChannels) + static_cast<size_t>(ch)], s[256 * n + i])
                        << c.inputChannels << " " << c.outputChannels << " " << i;
        }
        EXPECT_EQ(rig.feed.fed, s);
    }
}

// Whatever the chain produces, the device gets finite samples: a sample that is not a number
// or infinite (from a broken input or a shifter's state it poisoned) becomes silence. With the
// bypass on, everything else passes as it came, unclipped.
TEST(AudioCallback, OutputToTheDeviceIsAlwaysFinite)
{
    struct Case
    {
        const char *what;
        int algorithm;
        bool bypass;
    };
    const Case cases[] = {
        {"time domain", EffectChain::TimeDomain, false},
        {"time domain, bypass", EffectChain::TimeDomain, true},
        {"frequency domain", EffectChain::FrequencyDomain, false},
        {"frequency domain, bypass", EffectChain::FrequencyDomain, true},
    };
    std::vector<float> s(512 * 8);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.95f * static_cast<float>(std::sin(2.0 * M_PI * 150.0 * static_cast<double>(i) / 22050.0));
    s[700] = NAN;
    s[701] = INFINITY;
    s[1800] = -INFINITY;
    s[2500] = -NAN;
    s[2501] = 3.0e38f;
    for (const Case &c : cases) {
        Rig rig(512, 512);
        rig.chain.configure(c.algorithm);
        rig.chain.setPitch(40);
        rig.chain.reset();
        rig.engine.bypass = c.bypass;
        ASSERT_EQ(AudioOperations::audioCallback(nullptr, nullptr, 0, 0.0, 0, &rig.engine), 1);
        for (size_t n = 0; n < 8; ++n) {
            const std::vector<float> out = rig.call(512, s, 512 * n);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_TRUE(std::isfinite(out[i])) << c.what << ": call " << n << ", sample " << i;
            if (!c.bypass)
                continue;
            for (size_t i = 0; i < 512; ++i) {
                const float in = s[512 * n + i];
                // 3e38 stays finite; with the gain of 1 it passes as it is.
                const float expected = std::isfinite(in) ? in : 0.0f;
                ASSERT_EQ(out[2 * i], expected) << c.what << ": call " << n << ", sample " << i;
                ASSERT_EQ(out[2 * i + 1], expected) << c.what << ": call " << n << ", sample " << i;
            }
        }
    }
}

TEST(AudioCallback, StopRunsOnceAndTheEndedStreamPlaysSilence)
{
    Rig rig(512, 512);
    QSignalSpy stops(&rig.engine, &AudioOperations::audioStop);
    QSignalSpy progress(&rig.engine, &AudioOperations::percentageChanged);
    // As a started stream: the stream owns the semaphore's resource.
    ASSERT_TRUE(rig.engine.streamLock->tryAcquire());
    rig.engine.streamHeld = true;
    const std::vector<float> s = signal(512 * 3);
    int result = -1;
    rig.call(512, s, 0, &result);
    EXPECT_EQ(result, 0);
    const int fedBefore = rig.feed.calls;

    // The stream keeps running until the GUI thread stops it (RtAudio's own stop, asked for
    // from the callback, would race with the deletion of the stream): every call from the
    // stop on plays silence, and only the first one ends the stream.
    rig.engine.state = AudioOperations::Stopped;
    for (int n = 0; n < 3; ++n) {
        const std::vector<float> out = rig.call(512, s, 512, &result);
        EXPECT_EQ(result, 0);
        for (float v : out)
            ASSERT_EQ(v, 0.0f);
    }
    EXPECT_EQ(stops.count(), 1);
    // The stop path only stores the closed reader's progress; the GUI thread reports it once
    // the stop has reached it.
    EXPECT_EQ(progress.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(0).toFloat(), 0.0f);
    EXPECT_EQ(rig.engine.streamLock->available(), 1);
    EXPECT_EQ(rig.feed.calls, fedBefore);
    EXPECT_EQ(rig.engine.state.load(), AudioOperations::Stopped);
}

TEST(AudioCallback, BlockSizeThatIsNotPositiveIsAnEffectErrorAndStopsAtOnce)
{
    EffectChain chain;
    chain.sampleRate = 22050;
    chain.bufferSize = 0;
    chain.configure(EffectChain::FrequencyDomain);
    AudioOperations engine;
    engine.effectChain = &chain;
    EXPECT_EQ(AudioOperations::audioCallback(nullptr, nullptr, 0, 0.0, 0, &engine), 1);
    EXPECT_EQ(engine.errorCode, AudioOperations::EffectError);
    EXPECT_EQ(engine.state.load(), AudioOperations::Stopped);
    engine.state = AudioOperations::Running;
    std::vector<float> in(64), out(128, -9.0f);
    EXPECT_EQ(AudioOperations::audioCallback(out.data(), in.data(), 64, 0.0, 0, &engine), 0);
    EXPECT_EQ(out, std::vector<float>(128, 0.0f));
}

TEST(AudioCallback, ResetCallStopsTheEngine)
{
    Rig rig(512, 512);
    EXPECT_EQ(AudioOperations::audioCallback(nullptr, nullptr, static_cast<unsigned int>(-1), 0.0, 0, &rig.engine), 1);
    EXPECT_EQ(rig.engine.state.load(), AudioOperations::Stopped);
}

TEST(AudioCallback, BufferLargerThanTheAccumulatorsPlaysSilence)
{
    Rig rig(512, 512);
    const unsigned int frames = 4000;
    const std::vector<float> s(frames, 0.5f);
    const std::vector<float> out = rig.call(frames, s, 0);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST(WaveFileName, NeedsOneCharacterBeforeTheExtension)
{
    EXPECT_TRUE(isWaveFileName(QStringLiteral("a.wav")));
    EXPECT_TRUE(isWaveFileName(QStringLiteral("/tmp/Voz.WAV")));
    EXPECT_TRUE(isWaveFileName(QStringLiteral("x.wav.wav")));
    EXPECT_FALSE(isWaveFileName(QStringLiteral(".wav")));
    EXPECT_FALSE(isWaveFileName(QStringLiteral("a.wave")));
    EXPECT_FALSE(isWaveFileName(QStringLiteral("a.wav ")));
    EXPECT_FALSE(isWaveFileName(QString()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

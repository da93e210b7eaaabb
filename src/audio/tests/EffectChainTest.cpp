// The processing chain on its own: frame sizes, delay arithmetic, pitch factors, the ring and
// the bypass.

#include "EffectChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One row of the frame-size table: the method, the sample rate, the buffer size the device
// granted, and the frameSize configure must choose. A frame of 0 means no shifter is built.
struct FrameCase
{
    int algorithm;
    int rate;
    int buffer;
    int frame;
};

class FrameSizeTest : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(FrameSizeTest, FollowsTheMethodRateAndBuffer)
{
    const FrameCase c = GetParam();
    EffectChain chain;
    // An earlier configuration must not leak into the next one.
    chain.sampleRate = 44100;
    chain.bufferSize = 1024;
    chain.configure(EffectChain::TimeDomain);
    chain.sampleRate = c.rate;
    chain.bufferSize = c.buffer;
    chain.configure(c.algorithm);
    EXPECT_EQ(chain.frameSize, c.frame);
    EXPECT_EQ(chain.algorithm, c.algorithm);
    // Only the chosen method's shifter may exist, and only when the frame is positive. A shifter
    // left over from the 44100 Hz time-domain setup above would fail here.
    if (c.algorithm == EffectChain::FrequencyDomain) {
        EXPECT_EQ(chain.phaseVocoder != nullptr, c.frame > 0);
        EXPECT_EQ(chain.psola, nullptr);
    } else {
        EXPECT_EQ(chain.phaseVocoder, nullptr);
        EXPECT_EQ(chain.psola != nullptr, c.frame > 0);
    }
}

// The rows fix the choice by example. For the time domain at 11025 Hz, a 128 buffer gets 256, a
// 512 buffer gets 512, and a 1024 buffer stops at 512. At 22050 Hz, 128 rises to 512 and 2048
// stops at 1024. For the frequency domain at 22050 Hz, 128 gets 256 and 300 falls to 256.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameSizeTest,
    ::testing::Values(
        FrameCase{EffectChain::TimeDomain, 11025, 128, 256}, FrameCase{EffectChain::TimeDomain, 11025, 256, 256},
        FrameCase{EffectChain::TimeDomain, 11025, 512, 512}, FrameCase{EffectChain::TimeDomain, 11025, 1024, 512},
        FrameCase{EffectChain::TimeDomain, 8000, 128, 256}, FrameCase{EffectChain::TimeDomain, 12000, 1024, 512},
        FrameCase{EffectChain::TimeDomain, 22050, 128, 512}, FrameCase{EffectChain::TimeDomain, 22050, 256, 512},
        FrameCase{EffectChain::TimeDomain, 22050, 512, 512}, FrameCase{EffectChain::TimeDomain, 22050, 1024, 1024},
        FrameCase{EffectChain::TimeDomain, 32000, 128, 1024}, FrameCase{EffectChain::TimeDomain, 44100, 512, 1024},
        FrameCase{EffectChain::FrequencyDomain, 22050, 128, 256},
        FrameCase{EffectChain::FrequencyDomain, 11025, 128, 128},
        FrameCase{EffectChain::FrequencyDomain, 44100, 512, 512},
        FrameCase{EffectChain::FrequencyDomain, 22050, 1024, 1024},
        // Granted buffers the rules were not made for get the largest block the shifters take.
        FrameCase{EffectChain::FrequencyDomain, 22050, 2048, 1024},
        FrameCase{EffectChain::FrequencyDomain, 22050, 300, 256},
        FrameCase{EffectChain::TimeDomain, 22050, 2048, 1024},
        FrameCase{EffectChain::TimeDomain, 11025, 700, 512},
        // Not positive: no shifter, so that the engine reports the fault.
        FrameCase{EffectChain::FrequencyDomain, 22050, 0, 0}));

TEST(EffectChain, TimeDomainBelow8000HzKeepsTheFrameAndPassesTheDelayedBlock)
{
    EffectChain chain;
    chain.sampleRate = 22050;
    chain.bufferSize = 256;
    // A frequency-domain setup at frame 256 comes first, so the time-domain call at 7000 Hz can
    // show it keeps that frame instead of computing a new one.
    chain.configure(EffectChain::FrequencyDomain);
    ASSERT_EQ(chain.frameSize, 256);
    chain.sampleRate = 7000;
    chain.bufferSize = 1024;
    chain.delayMs = 50.0f;
    chain.configure(EffectChain::TimeDomain);
    EXPECT_EQ(chain.frameSize, 256);
    EXPECT_EQ(chain.phaseVocoder, nullptr);
    EXPECT_EQ(chain.psola, nullptr);
    chain.reset();
    // The delay rows all fit (ms − 40) × rate / 1000, rounded. Here that gives (50 − 40) × 7 = 70.
    ASSERT_EQ(chain.delaySamples.load(), 70);

    // The outputs start at −1, so any sample process fails to write shows up in the comparison.
    std::vector<float> in(1024), out;
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i + 1) / 2048.0f;
    for (int b = 0; b < 4; ++b) {
        std::vector<float> block(in.begin() + b * 256, in.begin() + (b + 1) * 256), o(256, -1.0f);
        chain.process(block.data(), o.data(), false);
        out.insert(out.end(), o.begin(), o.end());
    }
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], i < 70 ? 0.0f : in[i - 70]) << i;
}

// One delay row: the delay in ms, the sample rate, and the expected delaySamples.
struct DelayCase
{
    float ms;
    int rate;
    int samples;
};

class DelayTest : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(DelayTest, ConfigureAndUpdateAgree)
{
    const DelayCase c = GetParam();
    EffectChain chain;
    chain.sampleRate = c.rate;
    chain.bufferSize = 512;
    chain.delayMs = c.ms;
    chain.configure(EffectChain::FrequencyDomain);
    EXPECT_EQ(chain.delaySamples.load(), c.samples);
    // The −1 makes updateDelay write the value again rather than leave configure's result in
    // place. The 30 ms row gives 0 from configure and skips this step.
    chain.delaySamples = -1;
    if (c.ms >= chain.minDelayMs) {
        chain.updateDelay();
        EXPECT_EQ(chain.delaySamples.load(), c.samples);
    }
}

// Worked rows: 200 ms at 22050 Hz gives 160 × 22.05 = 3528, and 100 ms at 11025 Hz gives 60 ×
// 11.025 = 661.5, rounded to 662.
INSTANTIATE_TEST_SUITE_P(Arithmetic, DelayTest,
                         ::testing::Values(DelayCase{40.0f, 22050, 0}, DelayCase{200.0f, 22050, 3528},
                                           DelayCase{200.0f, 44100, 7056}, DelayCase{100.0f, 11025, 662},
                                           DelayCase{30.0f, 22050, 0}));

TEST(EffectChain, PitchFactorFollowsTheMethod)
{
    struct Case
    {
        int value;
        float timeDomain;
        float frequencyDomain;
    };
    // The time domain takes value / 200, so 50 gives 0.25. The frequency domain takes 2^(value /
    // 100), so 50 gives √2 and −100 gives 0.5.
    for (const Case c : {Case{100, 0.5f, 2.0f}, Case{-100, -0.5f, 0.5f}, Case{0, 0.0f, 1.0f}, Case{50, 0.25f, std::sqrt(2.0f)}}) {
        EffectChain chain;
        chain.configure(EffectChain::TimeDomain);
        chain.setPitch(c.value);
        EXPECT_FLOAT_EQ(chain.pitchFactor.load(), c.timeDomain) << c.value;
        chain.configure(EffectChain::FrequencyDomain);
        chain.setPitch(c.value);
        EXPECT_FLOAT_EQ(chain.pitchFactor.load(), c.frequencyDomain) << c.value;
        // An unknown method leaves the factor alone.
        chain.configure(7);
        // The algorithm is set by hand, so setPitch sees the unknown method whatever configure(7)
        // stored.
        chain.algorithm = 7;
        chain.setPitch(-c.value);
        EXPECT_FLOAT_EQ(chain.pitchFactor.load(), c.frequencyDomain) << c.value;
    }
}

// Feeds a ramp through the chain block by block and returns what came out.
std::vector<float> run(EffectChain &chain, const std::vector<float> &in, bool bypass, std::vector<float> *delayed = nullptr)
{
    // The input is cut into frameSize blocks and a trailing partial block is dropped. After
    // process the input buffer holds the delayed input, so the optional delayed vector collects
    // what the ring gave back.
    std::vector<float> out;
    const size_t b = static_cast<size_t>(chain.frameSize);
    for (size_t at = 0; at + b <= in.size(); at += b) {
        std::vector<float> block(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + b)), o(b);
        chain.process(block.data(), o.data(), bypass);
        out.insert(out.end(), o.begin(), o.end());
        if (delayed)
            delayed->insert(delayed->end(), block.begin(), block.end());
    }
    return out;
}

std::vector<float> ramp(size_t n)
{
    // A sine with a period-7 step on top, so no two nearby blocks are alike and any shift by the
    // wrong count fails an exact comparison.
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = std::sin(static_cast<float>(i) * 0.05f) * 0.3f + static_cast<float>(i % 7) * 0.01f;
    return v;
}

TEST(EffectChain, BypassGivesTheDelayedInputWhileTheShifterRuns)
{
    EffectChain chain;
    chain.sampleRate = 22050;
    chain.bufferSize = 512;
    chain.delayMs = 100.0f;
    chain.configure(EffectChain::FrequencyDomain);
    chain.setPitch(100);
    chain.reset();
    const int d = chain.delaySamples.load();
    // The frequency-domain frame at 22050 Hz with a 512 buffer is 512. The delay is (100 − 40) ×
    // 22.05 = 1323.
    ASSERT_EQ(d, 1323);
    const std::vector<float> in = ramp(512 * 12);
    std::vector<float> delayed;
    const std::vector<float> out = run(chain, in, true, &delayed);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const float expected = static_cast<int>(i) < d ? 0.0f : in[i - static_cast<size_t>(d)];
        // Bypass gives the exact delayed input even at pitch 100, and the buffer written back
        // holds the same samples. The shifter's result never reaches the output.
        ASSERT_EQ(out[i], expected) << i;
        ASSERT_EQ(delayed[i], expected) << i;
    }
}

TEST(EffectChain, MinimumDelayLeavesTheBlockUnchanged)
{
    EffectChain chain;
    chain.sampleRate = 22050;
    chain.bufferSize = 256;
    chain.delayMs = 40.0f;
    chain.configure(EffectChain::FrequencyDomain);
    chain.reset();
    const std::vector<float> in = ramp(256 * 5);
    std::vector<float> delayed;
    // At 40 ms the delay is 0, so the block written back equals the block given.
    run(chain, in, false, &delayed);
    EXPECT_EQ(delayed, in);
}

TEST(EffectChain, FrequencyDomainDelaysByTwoBlocks)
{
    EffectChain chain;
    chain.sampleRate = 22050;
    chain.bufferSize = 256;
    chain.configure(EffectChain::FrequencyDomain);
    chain.setPitch(0);
    chain.reset();
    std::vector<float> in(256 * 8, 0.0f);
    // A single impulse away from a block boundary. At pitch 0 the frequency domain must return it
    // 2 × 256 samples later, at 812.
    in[300] = 0.5f;
    const std::vector<float> out = run(chain, in, false);
    size_t peak = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i]) > std::fabs(out[peak]))
            peak = i;
    EXPECT_EQ(peak, 300u + 2u * 256u);
}

TEST(EffectChain, TimeDomainPassesAQuietSignalOneBlockLate)
{
    // Far below the shifter's energy gate every block is unvoiced and comes out as it went in,
    // one block late, after the ring's delay.
    EffectChain chain;
    chain.sampleRate = 22050;
    chain.bufferSize = 256;
    chain.delayMs = 60.0f;
    chain.configure(EffectChain::TimeDomain);
    ASSERT_NE(chain.psola, nullptr);
    ASSERT_EQ(chain.frameSize, 512);
    chain.setPitch(100);
    chain.reset();
    // The expected lag is the ring's delay, (60 − 40) × 22.05 = 441, plus one 512 frame.
    const int d = chain.delaySamples.load() + chain.frameSize;
    std::vector<float> in = ramp(512 * 10);
    for (float &v : in)
        v *= 1e-6f;
    const std::vector<float> out = run(chain, in, false);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<int>(i) < d ? 0.0f : in[i - static_cast<size_t>(d)]) << i;
}

TEST(EffectChain, FullBypassCopiesTheInputUntouched)
{
    EffectChain chain;
    chain.sampleRate = 22050;
    chain.bufferSize = 512;
    chain.delayMs = 150.0f;
    chain.configure(EffectChain::FrequencyDomain);
    chain.reset();
    // The bypass flag is set after reset, and a 150 ms delay is configured. The exact equality
    // shows neither the ring nor the shifter touches the signal.
    chain.fullBypass = true;
    const std::vector<float> in = ramp(512 * 3);
    EXPECT_EQ(run(chain, in, false), in);
}

TEST(EffectChain, SecondResetWithoutProcessingChangesNothing)
{
    EffectChain chain;
    chain.sampleRate = 22050;
    chain.bufferSize = 512;
    chain.configure(EffectChain::FrequencyDomain);
    chain.reset();
    EXPECT_TRUE(chain.freshlyReset);
    // The ring and write index are poked, so a second reset that clears them would be seen.
    chain.ring[17] = 0.25f;
    chain.writeIndex = 40;
    chain.reset();
    EXPECT_EQ(chain.ring[17], 0.25f);
    EXPECT_EQ(chain.writeIndex, 40);

    std::vector<float> block(512, 0.1f), out(512);
    chain.process(block.data(), out.data(), false);
    EXPECT_FALSE(chain.freshlyReset);
    chain.reset();
    // After process has run, reset clears the ring and rewinds the write index again.
    EXPECT_EQ(chain.ring[17], 0.0f);
    EXPECT_EQ(chain.writeIndex, 0);
}

TEST(EffectChain, DelayOutsideTheRingIsHeldToIt)
{
    // The GUI writes the delay while the stream runs; no value it writes may take the read
    // position outside the ring.
    for (int bad : {-100000, -1, 9000, 1 << 30}) {
        EffectChain chain;
        chain.sampleRate = 44100;
        chain.bufferSize = 1024;
        chain.configure(EffectChain::FrequencyDomain);
        chain.reset();
        // The delay is written after reset, as the GUI does while the stream runs.
        chain.delaySamples = bad;
        const std::vector<float> in = ramp(1024 * 12);
        std::vector<float> delayed;
        run(chain, in, true, &delayed);
        // A negative delay is held to 0. A large one is held to ringLength − frameSize, which is
        // 9844 − 1024 = 8820 here, so 9000 and 1 << 30 both read 8820 samples back.
        const int held = bad < 0 ? 0 : chain.ringLength - chain.frameSize;
        for (size_t i = 0; i < delayed.size(); ++i)
            ASSERT_EQ(delayed[i], static_cast<int>(i) < held ? 0.0f : in[i - static_cast<size_t>(held)]) << bad << " " << i;
    }
}

TEST(EffectChain, RingHoldsTheLargestBlockAndDelay)
{
    EffectChain chain;
    // 9844 is 8820 + 1024, and 8820 samples are 200 ms at 44100 Hz. The ring length and work
    // length are fixed before any configure call.
    EXPECT_EQ(chain.ringLength, 9844);
    EXPECT_EQ(chain.workLength, 1024);
    chain.sampleRate = 44100;
    chain.delayMs = 200.0f;
    chain.bufferSize = 1024;
    chain.configure(EffectChain::FrequencyDomain);
    // The largest delay plus the largest frame must fit in the ring, or the read position would
    // leave it.
    EXPECT_LE(chain.delaySamples.load() + chain.frameSize, chain.ringLength);
}

} // namespace

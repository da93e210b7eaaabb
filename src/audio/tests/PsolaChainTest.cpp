// The processing chain with the time-domain method: the shifter it makes, its reset, and the
// live path through it.

#include "EffectChain.h"
#include "PSOLA.h"
#include "PsolaSignals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using psolatest::periodOf;
using psolatest::pulseTrain;

// Rate and buffer are set before configure; the tests read what configure derived from them
// (frameSize, the shifter's block, frame and rate).
void configureTimeDomain(EffectChain &chain, int rate, int buffer)
{
    chain.sampleRate = rate;
    chain.bufferSize = buffer;
    chain.configure(EffectChain::TimeDomain);
}

// 11025 Hz with a 256 buffer gives frames of 256, against 512 for 22050 Hz with the same buffer
// below.
TEST(PsolaChain, ElevenKilohertzWithA256BufferGivesBlocksOf256)
{
    EffectChain chain;
    // Earlier configurations, of either method, must not leak into this one.
    configureTimeDomain(chain, 44100, 1024);
    // Switching to the frequency-domain method and back must leave the phase vocoder null and the
    // shifter rebuilt for the new rate and buffer.
    chain.configure(EffectChain::FrequencyDomain);
    configureTimeDomain(chain, 11025, 256);
    EXPECT_EQ(chain.frameSize, 256);
    ASSERT_NE(chain.psola, nullptr);
    EXPECT_EQ(chain.phaseVocoder, nullptr);
    EXPECT_EQ(chain.psola->blockSize(), 256);
    // The shifter analyses a frame twice its block: 512 for a block of 256.
    EXPECT_EQ(chain.psola->frameSize(), 512);
    EXPECT_EQ(chain.psola->rate(), 11025);
}

TEST(PsolaChain, EveryOfferedRateAndBufferMakesAShifterForTheFrame)
{
    // Sixteen combinations, each on a fresh chain so that none inherits another's shifter.
    for (int rate : {11025, 22050, 32000, 44100}) {
        for (int buffer : {128, 256, 512, 1024}) {
            EffectChain chain;
            configureTimeDomain(chain, rate, buffer);
            ASSERT_NE(chain.psola, nullptr) << rate << " Hz, buffer " << buffer;
            EXPECT_EQ(chain.psola->blockSize(), chain.frameSize);
            EXPECT_EQ(chain.psola->rate(), rate);
        }
    }
}

TEST(PsolaChain, ResetRunsOneBlockOfSilenceThroughTheShifter)
{
    EffectChain chain;
    configureTimeDomain(chain, 22050, 512);
    // Eight blocks of a pulse train with a 110-sample period leave the shifter voiced, so the
    // reset has a state to clear.
    chain.setPitch(40);
    const int B = chain.frameSize;
    std::vector<float> x = pulseTrain(8 * B, 110, 0.3f);
    std::vector<float> out(B);
    for (int b = 0; b < 8; ++b)
        chain.process(&x[b * B], out.data(), false);
    ASSERT_TRUE(chain.psola->voiced());

    chain.reset();
    // A shifter only reset would still report the energy 0 of its empty state; one silent frame
    // analysed gives -40 dB.
    EXPECT_NEAR(chain.psola->frameEnergy(), -40.0f, 1e-4f);
    EXPECT_FALSE(chain.psola->voiced());
    // The whole work buffer, not just its first block, must be zero after the reset.
    for (int i = 0; i < chain.workLength; ++i)
        ASSERT_EQ(chain.work[i], 0.0f);

    // Nothing of the voice before the reset comes out after it.
    std::vector<float> silence(B, 0.0f);
    // Exact zeros: any leftover of the earlier voice in the shifter's overlap would show up here.
    chain.process(silence.data(), out.data(), false);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

// Method 0 live: the voice leaves one block late, its pitch moved by the slider.
TEST(PsolaChain, TimeDomainShiftsTheVoiceOneBlockLate)
{
    const int rate = 22050;
    const int period = 100;
    const struct {
        int pitch;
        double ratio;
    } cases[] = {{0, 1.0}, {100, 0.5}, {-100, 2.0}, {50, 0.75}};
    for (const auto &c : cases) {
        EffectChain chain;
        // The smallest delay, so the block of latency is the only lateness to expect.
        chain.delayMs = chain.minDelayMs;
        configureTimeDomain(chain, rate, 256);
        chain.setPitch(c.pitch);
        chain.reset();
        const int B = chain.frameSize;
        // 22050 Hz with a buffer of 256 must give frames of 512.
        ASSERT_EQ(B, 512);
        const std::vector<float> x = pulseTrain(40 * B, period, 0.3f, 7);
        std::vector<float> block(B);
        std::vector<float> y(x.size());
        for (int b = 0; b < 40; ++b) {
            std::copy(&x[b * B], &x[b * B] + B, block.begin());
            chain.process(block.data(), &y[b * B], false);
        }
        if (c.pitch == 0) {
            // At pitch 0 the output is the input exactly one block later, from the second block
            // on.
            for (std::size_t i = B; i < x.size(); ++i)
                ASSERT_NEAR(y[i], x[i - B], 1e-5f) << "sample " << i;
        }
        // The first eight blocks are skipped while the shifter settles; the period is searched
        // between 10 and 2B-10 samples of lag and must land within one sample.
        const int settled = 8 * B;
        EXPECT_NEAR(periodOf(&y[settled], int(y.size()) - settled, 10, 2 * B - 10),
                    period * c.ratio, 1.0)
            << "pitch " << c.pitch;
    }
}

TEST(PsolaChain, BypassGivesTheDelayedVoiceWhileTheShifterKeepsRunning)
{
    EffectChain chain;
    chain.delayMs = chain.minDelayMs + 10.0f;   // 220.5 samples at 22050 Hz
    configureTimeDomain(chain, 22050, 512);
    chain.setPitch(100);
    chain.reset();
    const int B = chain.frameSize;
    const int delay = chain.delaySamples;
    // The 220.5 samples round up to 221.
    ASSERT_EQ(delay, 221);
    const std::vector<float> x = pulseTrain(12 * B, 90, 0.3f);
    std::vector<float> block(B);
    std::vector<float> y(x.size());
    for (int b = 0; b < 12; ++b) {
        std::copy(&x[b * B], &x[b * B] + B, block.begin());
        chain.process(block.data(), &y[b * B], true);
    }
    // Exact equality: in bypass the delayed input passes untouched, with no shift or smoothing on
    // it.
    for (std::size_t i = delay; i < x.size(); ++i)
        ASSERT_EQ(y[i], x[i - delay]) << "sample " << i;
    // The shifter still analysed every block while bypassed, so it reports the voice as voiced.
    EXPECT_TRUE(chain.psola->voiced());
}

} // namespace

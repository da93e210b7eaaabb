#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PSOLA.h"
#include "PsolaSignals.h"

namespace {

using psolatest::noise;
using psolatest::periodOf;
using psolatest::pulseTrain;

struct ShifterRun {
    std::vector<float> output;
    std::vector<bool> voiced;
    std::vector<int> period;
};

// Feeds x block by block (its length a multiple of the block) and records each block's decision.
ShifterRun runShifter(PSOLA &shifter, const std::vector<float> &x, float factor)
{
    const int B = shifter.blockSize();
    ShifterRun r;
    r.output.assign(x.size(), 0.0f);
    for (std::size_t first = 0; first + B <= x.size(); first += B) {
        shifter.process(&x[first], &r.output[first], factor);
        r.voiced.push_back(shifter.voiced());
        r.period.push_back(shifter.period());
    }
    return r;
}

ShifterRun runShifter(int B, int fs, const std::vector<float> &x, float factor)
{
    PSOLA shifter(B, fs);
    return runShifter(shifter, x, factor);
}

// x followed by y, each a whole number of blocks.
std::vector<float> operator+(std::vector<float> x, const std::vector<float> &y)
{
    x.insert(x.end(), y.begin(), y.end());
    return x;
}

// A voice-like mixture: silence, a vowel, a breath of noise, a lower vowel, loud noise, silence.
std::vector<float> mixture(int B)
{
    return std::vector<float>(3 * B, 0.0f) + pulseTrain(12 * B, 100, 0.3f) +
           noise(3 * B, 0.05f, 9) + pulseTrain(12 * B, 160, 0.25f, 33) + noise(4 * B, 0.5f, 4) +
           std::vector<float>(3 * B, 0.0f);
}

struct Config {
    int blockSize;
    int sampleRate;
};

class PsolaConfigs : public ::testing::TestWithParam<Config> {};

TEST_P(PsolaConfigs, SilenceGivesSilenceOneBlockLate)
{
    const Config c = GetParam();
    PSOLA shifter(c.blockSize, c.sampleRate);
    EXPECT_EQ(shifter.delay(), c.blockSize);
    std::vector<float> out(c.blockSize, 1.0f);
    const std::vector<float> silence(c.blockSize, 0.0f);
    for (int b = 0; b < 6; ++b) {
        shifter.process(silence.data(), out.data(), 0.3f);
        EXPECT_FALSE(shifter.voiced());
        EXPECT_NEAR(shifter.frameEnergy(), -40.0f, 1e-4f);
        for (float v : out)
            ASSERT_EQ(v, 0.0f);
    }
}

// Whenever a block and the one before it are unvoiced, the block leaves exactly as the previous
// input block: quiet noise is always unvoiced, and the mixture passes through such pairs too.
TEST_P(PsolaConfigs, UnvoicedAfterUnvoicedIsBitExactOneBlockLate)
{
    const Config c = GetParam();
    const int B = c.blockSize;
    const std::vector<float> quiet = noise(20 * B, 1e-6f, 77);
    const std::vector<float> signals[] = {quiet, mixture(B)};
    for (const std::vector<float> &x : signals) {
        const ShifterRun r = runShifter(B, c.sampleRate, x, 0.4f);
        int pairs = 0;
        for (std::size_t b = 1; b < r.voiced.size(); ++b) {
            if (r.voiced[b] || r.voiced[b - 1])
                continue;
            ++pairs;
            ASSERT_EQ(std::memcmp(&r.output[b * B], &x[(b - 1) * B], sizeof(float) * B), 0)
                << "block " << b;
        }
        EXPECT_GE(pairs, 4);
    }
    for (bool v : runShifter(B, c.sampleRate, quiet, 0.0f).voiced)
        EXPECT_FALSE(v);
    // The block before the first is silence.
    const ShifterRun r = runShifter(B, c.sampleRate, quiet, 0.0f);
    for (int i = 0; i < B; ++i)
        ASSERT_EQ(r.output[i], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(BlocksAndRates, PsolaConfigs,
                         ::testing::Values(Config{256, 11025}, Config{512, 22050},
                                           Config{1024, 32000}, Config{1024, 44100},
                                           Config{256, 8000}));

struct Voice {
    int blockSize;
    int sampleRate;
    int period;
};

class PsolaVoices : public ::testing::TestWithParam<Voice> {};

// With the pitch unchanged the synthesis marks fall on the analysis marks and the raised-cosine
// halves of neighbouring grains add up to one: the voice leaves as it came, one block late.
TEST_P(PsolaVoices, FactorZeroKeepsASteadyVoiceOneBlockLate)
{
    const Voice v = GetParam();
    const int B = v.blockSize;
    const std::vector<float> x = pulseTrain(30 * B, v.period, 0.3f, 5);
    const ShifterRun r = runShifter(B, v.sampleRate, x, 0.0f);
    for (int i = 0; i < B; ++i)
        ASSERT_EQ(r.output[i], 0.0f);
    for (std::size_t i = B; i < x.size(); ++i)
        ASSERT_NEAR(r.output[i], x[i - B], 1e-5f) << "sample " << i;
    for (std::size_t b = 4; b < r.voiced.size(); ++b) {
        EXPECT_TRUE(r.voiced[b]) << "block " << b;
        EXPECT_EQ(r.period[b], v.period) << "block " << b;
    }
}

// An octave up halves the period of the output, an octave down doubles it; a quarter of the
// way scales it by 3/4 and 4/3.
TEST_P(PsolaVoices, FactorScalesTheOutputPeriod)
{
    const Voice v = GetParam();
    const int B = v.blockSize;
    const std::vector<float> x = pulseTrain(40 * B, v.period, 0.3f);
    const struct {
        float factor;
        double ratio;
    } cases[] = {{0.5f, 0.5}, {-0.5f, 2.0}, {0.25f, 0.75}, {-0.25f, 1.0 / 0.75}};
    for (const auto &c : cases) {
        const ShifterRun r = runShifter(B, v.sampleRate, x, c.factor);
        const int settled = 8 * B;
        const int measured =
            periodOf(&r.output[settled], int(x.size()) - settled, 10, 2 * B - 10);
        EXPECT_NEAR(measured, v.period * c.ratio, 1.0) << "factor " << c.factor;
    }
}

INSTANTIATE_TEST_SUITE_P(Pitches, PsolaVoices,
                         ::testing::Values(Voice{512, 22050, 100}, Voice{512, 22050, 93},
                                           Voice{256, 11025, 50}, Voice{1024, 44100, 200},
                                           Voice{1024, 32000, 150}));

TEST(Psola, FactorsBeyondHalfAnOctaveActAsHalfAnOctave)
{
    const int B = 512;
    const std::vector<float> x = mixture(B);
    const struct {
        float beyond;
        float limit;
    } cases[] = {{0.8f, 0.5f}, {1.0f, 0.5f}, {7.0f, 0.5f}, {-0.75f, -0.5f}, {-3.0f, -0.5f}};
    for (const auto &c : cases) {
        const ShifterRun beyond = runShifter(B, 22050, x, c.beyond);
        const ShifterRun limit = runShifter(B, 22050, x, c.limit);
        EXPECT_EQ(std::memcmp(beyond.output.data(), limit.output.data(),
                              sizeof(float) * x.size()),
                  0)
            << "factor " << c.beyond;
    }
}

// Onset and release cross-fade between the grains and the dry signal without a seam: at factor 0
// the output is the input one block late through both, into silence as into breath noise.
TEST(Psola, OnsetsAndReleasesAreSeamlessAtFactorZero)
{
    const int B = 512;
    const std::vector<float> x = std::vector<float>(2 * B, 0.0f) + pulseTrain(8 * B, 120, 0.3f) +
                                 noise(3 * B, 0.05f, 23) +
                                 pulseTrain(8 * B, 90, 0.2f, 40) + std::vector<float>(3 * B, 0.0f);
    const ShifterRun r = runShifter(B, 22050, x, 0.0f);
    int onsets = 0;
    int releases = 0;
    for (std::size_t b = 1; b < r.voiced.size(); ++b) {
        onsets += r.voiced[b] && !r.voiced[b - 1];
        releases += !r.voiced[b] && r.voiced[b - 1];
    }
    EXPECT_EQ(onsets, 2);
    EXPECT_EQ(releases, 2);
    for (std::size_t i = B; i < x.size(); ++i)
        ASSERT_NEAR(r.output[i], x[i - B], 1e-5f) << "sample " << i;
}

// A voice whose period glides from 90 to 130 samples: the marks of each block continue from the
// carried ones with the period gliding from block to block, on the analysis side as on the
// synthesis side, so that at factor 0 the voice still leaves untouched; an octave up halves the
// gliding period.
TEST(Psola, GlidingPitchIsFollowed)
{
    const int B = 512;
    const int blocks = 40;
    std::vector<float> x(blocks * B);
    double phase = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        phase += 2.0 * M_PI / (90.0 + 40.0 * double(n) / double(x.size()));
        double v = 0.0;
        for (int h = 1; h <= 40; ++h)
            v += std::cos(h * phase);
        x[n] = float(0.3 * v / 40);
    }
    const ShifterRun same = runShifter(B, 22050, x, 0.0f);
    for (int b = 2; b < blocks; ++b) {
        EXPECT_TRUE(same.voiced[b]) << "block " << b;
        EXPECT_GT(same.period[b], same.period[b - 1]) << "block " << b;
    }
    for (std::size_t i = B; i < x.size(); ++i)
        ASSERT_NEAR(same.output[i], x[i - B], 1e-5f) << "sample " << i;

    // Around block 21 the input's period is 111 samples; a short stretch keeps the glide small.
    const ShifterRun up = runShifter(B, 22050, x, 0.5f);
    EXPECT_NEAR(periodOf(&up.output[21 * B], B, 10, 200), 111 / 2.0, 1.5);
}

TEST(Psola, FewerThanTwoCandidatesIsUnvoiced)
{
    // A lone pulse at the start of the frame has a perfectly flat spectrum: no cepstral peak at
    // all, although the frame is loud enough to be voiced.
    const int B = 512;
    PSOLA shifter(B, 22050);
    std::vector<float> block(B, 0.0f);
    std::vector<float> out(B);
    block[0] = 0.5f;
    shifter.process(block.data(), out.data(), 0.0f);
    const std::vector<float> silence(B, 0.0f);
    shifter.process(silence.data(), out.data(), 0.0f);
    EXPECT_GT(shifter.frameEnergy(), PSOLA::energyThreshold);
    EXPECT_LT(shifter.candidateCount(), 2);
    EXPECT_FALSE(shifter.voiced());
    EXPECT_EQ(shifter.period(), 0);

    const float one[1] = {5.0f};
    EXPECT_EQ(PSOLA::peakiness(one, 1, 0), 0.0f);
    EXPECT_EQ(PSOLA::peakiness(one, 0, 0), 0.0f);
    const float three[3] = {1.0f, 4.0f, 2.0f};
    EXPECT_FLOAT_EQ(PSOLA::peakiness(three, 3, 1), 4.0f / (1.5f + 0.01f));
}

TEST(Psola, PeriodOfMaxPeriodLessOneOrMoreIsUnvoiced)
{
    // 8000 Hz with blocks of 1024: the lowest pitch is 12.8 Hz, periods up to 623 fit the frame
    // three times.
    const int B = 1024;
    const int fs = 8000;
    PSOLA probe(B, fs);
    ASSERT_EQ(probe.maxPeriod(), 624);
    EXPECT_NEAR(probe.lowestPitch(), 12.8125f, 1e-4f);
    EXPECT_EQ(PSOLA(512, 22050).maxPeriod(), 459);

    const struct {
        int period;
        bool voiced;
    } cases[] = {{621, true}, {622, true}, {623, false}, {624, false}};
    for (const auto &c : cases) {
        PSOLA shifter(B, fs);
        const std::vector<float> x = pulseTrain(12 * B, c.period, 0.3f);
        std::vector<float> out(B);
        for (int b = 0; b < 12; ++b) {
            shifter.process(&x[b * B], out.data(), 0.0f);
            if (b < 3)
                continue;
            ASSERT_EQ(shifter.candidatePeriod(0), c.period) << "block " << b;
            EXPECT_EQ(shifter.voiced(), c.voiced) << "period " << c.period << " block " << b;
            EXPECT_EQ(shifter.period(), c.voiced ? c.period : 0);
        }
    }
}

TEST(Psola, OutputNeverExceedsTheClip)
{
    const int B = 512;
    const std::vector<float> loud = pulseTrain(20 * B, 110, 1.0f) + noise(8 * B, 1.0f, 5) +
                                    pulseTrain(12 * B, 70, 3.0f);
    for (float factor : {-0.5f, -0.2f, 0.0f, 0.3f, 0.5f}) {
        const ShifterRun r = runShifter(B, 22050, loud, factor);
        float largest = 0.0f;
        for (float v : r.output) {
            ASSERT_LE(std::fabs(v), 0.85f);
            largest = std::max(largest, std::fabs(v));
        }
        EXPECT_EQ(largest, 0.85f) << "factor " << factor;
    }
}

TEST(Psola, InPlaceEqualsSeparateBuffers)
{
    const int B = 256;
    const std::vector<float> x = mixture(B);
    for (float factor : {-0.4f, 0.0f, 0.35f}) {
        const ShifterRun separate = runShifter(B, 11025, x, factor);
        PSOLA shifter(B, 11025);
        std::vector<float> inPlace = x;
        for (std::size_t first = 0; first < x.size(); first += B)
            shifter.process(&inPlace[first], &inPlace[first], factor);
        EXPECT_EQ(std::memcmp(inPlace.data(), separate.output.data(), sizeof(float) * x.size()),
                  0)
            << "factor " << factor;
    }
}

// A driver block of garbage must neither hang the audio thread (a NaN compares neither way in
// the cepstral peak walk) nor leave the shifter unable to pass or shift the voice afterwards.
TEST(Psola, NotANumberAndInfinityPassWithoutHangingAndTheShifterRecovers)
{
    const int B = 512;
    for (float garbage : {std::nanf(""), INFINITY, -INFINITY}) {
        PSOLA shifter(B, 22050);
        std::vector<float> out(B);
        const std::vector<float> voice = pulseTrain(6 * B, 100, 0.3f);
        for (int b = 0; b < 6; ++b)
            shifter.process(&voice[b * B], out.data(), 0.5f);
        ASSERT_TRUE(shifter.voiced());

        std::vector<float> bad = pulseTrain(B, 100, 0.3f);
        bad[17] = garbage;
        bad[300] = garbage;
        shifter.process(bad.data(), out.data(), 0.5f);
        const std::vector<float> quiet = noise(4 * B, 1e-6f, 8);
        for (int b = 0; b < 4; ++b)
            shifter.process(&quiet[b * B], out.data(), 0.5f);
        // Three blocks on, the garbage has left both histories: quiet noise passes bit-exact.
        EXPECT_FALSE(shifter.voiced());
        EXPECT_EQ(std::memcmp(out.data(), &quiet[2 * B], sizeof(float) * B), 0);

        const ShifterRun again = runShifter(shifter, pulseTrain(10 * B, 100, 0.3f), 0.5f);
        EXPECT_TRUE(again.voiced.back());
        EXPECT_NEAR(periodOf(&again.output[5 * B], 5 * B, 10, 2 * B - 10), 50, 1.0);
    }
}

// The block the transform cannot take ends the program at construction, before the audio
// thread ever sees the shifter.
TEST(Psola, BlockSizeTheTransformRefusesEndsTheProgram)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(PSOLA(2048, 44100), ::testing::ExitedWithCode(0), "^ERROR: TRANSFORM::init:11\n$");
    EXPECT_EXIT(PSOLA(384, 22050), ::testing::ExitedWithCode(0), "^ERROR: TRANSFORM::init:9\n$");
    for (int B : {256, 512, 1024}) {
        PSOLA shifter(B, 22050);
        EXPECT_EQ(shifter.blockSize(), B);
        EXPECT_EQ(shifter.frameSize(), 2 * B);
    }
}

// After a reset the shifter must run as a new one on any input. An input that opens with
// silence clears the voiced state by itself, so one that is voiced from its first sample is
// needed to see a reset that forgets it.
TEST(Psola, ResetBehavesAsNew)
{
    const int B = 512;
    struct Case {
        const char *what;
        std::vector<float> input;
    };
    const Case cases[] = {
        {"opening with silence", mixture(B)},
        {"voiced from the first sample", pulseTrain(10 * B, 120, 0.35f, 17) + mixture(B)},
    };
    for (const Case &c : cases) {
        const ShifterRun fresh = runShifter(B, 22050, c.input, 0.2f);
        PSOLA shifter(B, 22050);
        runShifter(shifter, pulseTrain(7 * B, 133, 0.4f), -0.3f);
        ASSERT_TRUE(shifter.voiced()) << c.what;
        shifter.reset();
        const ShifterRun again = runShifter(shifter, c.input, 0.2f);
        EXPECT_EQ(std::memcmp(again.output.data(), fresh.output.data(), sizeof(float) * c.input.size()), 0)
            << c.what;
        EXPECT_EQ(again.voiced, fresh.voiced) << c.what;
        EXPECT_EQ(again.period, fresh.period) << c.what;
    }
}

} // namespace

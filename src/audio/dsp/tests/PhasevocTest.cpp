#include "FFTPLAN.h"
#include "PHASEVOC.h"
#include "REALFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double TwoPi = 6.283185307179586;

struct Size {
    int block;
    int rate;
};

// Every block size the chain can hand the shifter, at every rate the options dialog offers.
std::vector<Size> chainSizes()
{
    std::vector<Size> sizes;
    for (int rate : {11025, 22050, 32000, 44100})
        for (int block : {128, 256, 512, 1024})
            sizes.push_back({block, rate});
    return sizes;
}

std::string sizeName(const testing::TestParamInfo<Size> &info)
{
    return "B" + std::to_string(info.param.block) + "_" + std::to_string(info.param.rate) + "Hz";
}

// Runs a whole signal through the shifter block by block (the tail that does not fill a block
// is left out) and returns what came out.
std::vector<float> run(PHASEVOC &pv, const std::vector<float> &in, float factor)
{
    const int b = pv.blockSize();
    std::vector<float> out(in.size(), 0.0f);
    for (size_t pos = 0; pos + b <= in.size(); pos += b)
        pv.process(in.data() + pos, out.data() + pos, factor);
    return out;
}

std::vector<float> sine(size_t length, double frequency, double rate, double amplitude)
{
    std::vector<float> s(length);
    for (size_t n = 0; n < length; ++n)
        s[n] = static_cast<float>(amplitude * std::sin(TwoPi * frequency * double(n) / rate));
    return s;
}

// A voice-like test signal: a gliding harmonic series with a little noise.
std::vector<float> voiceLike(size_t length, double rate, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<float> s(length);
    double phase = 0.0;
    for (size_t n = 0; n < length; ++n) {
        const double f0 = 140.0 + 30.0 * std::sin(TwoPi * 3.0 * double(n) / rate);
        phase += TwoPi * f0 / rate;
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += 0.25 / h * std::sin(h * phase);
        s[n] = static_cast<float>(v + noise(gen));
    }
    return s;
}

// Frequency of the strongest component between lo and hi Hz, by a coarse and then a fine scan
// of the Hann-windowed spectrum of the segment.
double dominantFrequency(const float *x, size_t length, double rate, double lo, double hi)
{
    std::vector<double> hann(length);
    for (size_t n = 0; n < length; ++n)
        hann[n] = 0.5 - 0.5 * std::cos(TwoPi * double(n) / double(length));
    auto power = [&](double f) {
        std::complex<double> acc = 0.0, rotor = 1.0;
        const std::complex<double> step = std::polar(1.0, -TwoPi * f / rate);
        for (size_t n = 0; n < length; ++n) {
            acc += hann[n] * double(x[n]) * rotor;
            rotor *= step;
        }
        return std::norm(acc);
    };
    auto scan = [&](double from, double to, double step) {
        double best = from, bestPower = -1.0;
        for (double f = from; f <= to; f += step) {
            const double p = power(f);
            if (p > bestPower) {
                bestPower = p;
                best = f;
            }
        }
        return best;
    };
    const double coarse = scan(lo, hi, 2.0);
    return scan(coarse - 2.0, coarse + 2.0, 0.05);
}

double rms(const float *x, size_t length)
{
    double sum = 0.0;
    for (size_t n = 0; n < length; ++n)
        sum += double(x[n]) * x[n];
    return std::sqrt(sum / double(length));
}

class PhasevocSizes : public testing::TestWithParam<Size> {};

TEST_P(PhasevocSizes, SilenceGivesExactSilence)
{
    const Size s = GetParam();
    PHASEVOC pv(s.block, s.rate);
    const std::vector<float> in(size_t(s.block) * 12, 0.0f);
    for (float factor : {0.5f, 1.0f, 1.41421354f, 2.0f}) {
        const std::vector<float> out = run(pv, in, factor);
        for (float v : out)
            ASSERT_EQ(v, 0.0f) << "factor " << factor;
    }
}

TEST_P(PhasevocSizes, ImpulseLeavesTwoBlocksLater)
{
    const Size s = GetParam();
    PHASEVOC pv(s.block, s.rate);
    std::vector<float> in(size_t(s.block) * 10, 0.0f);
    const size_t at = size_t(3 * s.block + 7);
    in[at] = 0.5f;
    const std::vector<float> out = run(pv, in, 1.0f);
    const auto peak = std::max_element(out.begin(), out.end(),
                                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(size_t(peak - out.begin()), at + 2 * size_t(s.block));
    EXPECT_GT(*peak, 0.25f);
}

TEST_P(PhasevocSizes, SteadySineComesOutDelayedAtOneAndAHalfTimesItsAmplitude)
{
    const Size s = GetParam();
    PHASEVOC pv(s.block, s.rate);
    const double amplitude = 0.3;
    const double frequency = 0.0437 * s.rate; // between bins, about 1 kHz at 22050 Hz
    const std::vector<float> in = sine(size_t(s.block) * 24, frequency, s.rate, amplitude);
    const std::vector<float> out = run(pv, in, 1.0f);
    const size_t delay = 2 * size_t(s.block);
    // Once four frames have overlapped the output is the input, delayed and scaled.
    double worst = 0.0;
    for (size_t n = delay + 4 * size_t(s.block); n < out.size(); ++n)
        worst = std::max(worst, std::fabs(double(out[n]) - 1.5 * double(in[n - delay])));
    EXPECT_LT(worst, 1e-3 * amplitude);
}

// The frame arithmetic comes in a baseline and an AVX2 version, chosen by the processor; the
// choice must never change the sound.
TEST_P(PhasevocSizes, EveryVectorLevelGivesTheSameOutputBitForBit)
{
    if (!simdlevel::supported(simdlevel::Avx2))
        GTEST_SKIP() << "this processor has no AVX2";
    const Size s = GetParam();
    const std::vector<float> in = voiceLike(size_t(s.block) * 40, s.rate, 5);
    for (float factor : {0.5f, 0.8908987f, 1.0f, 1.4142135f, 2.0f}) {
        PHASEVOC baseline(s.block, s.rate, simdlevel::Baseline);
        PHASEVOC avx2(s.block, s.rate, simdlevel::Avx2);
        const std::vector<float> a = run(baseline, in, factor);
        const std::vector<float> b = run(avx2, in, factor);
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(float) * a.size())) << "factor " << factor;
        EXPECT_GT(rms(a.data(), a.size()), 0.01) << "factor " << factor;
    }
}

INSTANTIATE_TEST_SUITE_P(ChainSizes, PhasevocSizes, testing::ValuesIn(chainSizes()), sizeName);

TEST(Phasevoc, OutputIsClippedAtPlusMinus085)
{
    PHASEVOC pv(512, 22050);
    const std::vector<float> in = sine(512 * 20, 440.0, 22050, 0.8); // 1.2 before the clip
    const std::vector<float> out = run(pv, in, 1.0f);
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    EXPECT_EQ(*hi, 0.85f);
    EXPECT_EQ(*lo, -0.85f);
    EXPECT_GT(std::count(out.begin(), out.end(), 0.85f), 100);
}

struct Shift {
    float factor;
    double tone;
    int block;
    int rate;
};

class PhasevocShift : public testing::TestWithParam<Shift> {};

TEST_P(PhasevocShift, MovesAToneByTheFactor)
{
    const Shift p = GetParam();
    PHASEVOC pv(p.block, p.rate);
    const std::vector<float> in = sine(size_t(p.rate) * 2, p.tone, p.rate, 0.2);
    const std::vector<float> out = run(pv, in, p.factor);
    const size_t start = size_t(p.rate) / 2;
    const size_t length = 16384;
    const double measured = dominantFrequency(out.data() + start, length, p.rate, 40.0, 4000.0);
    const double cents = 1200.0 * std::log2(measured / (p.tone * p.factor));
    EXPECT_LT(std::fabs(cents), 5.0) << "measured " << measured << " Hz";
    EXPECT_GT(rms(out.data() + start, length), 0.02);
}

INSTANTIATE_TEST_SUITE_P(Octaves, PhasevocShift,
                         testing::Values(Shift{2.0f, 440.0, 512, 22050}, Shift{0.5f, 440.0, 512, 22050},
                                         Shift{2.0f, 220.0, 1024, 44100}, Shift{0.5f, 330.0, 256, 11025},
                                         Shift{1.41421354f, 300.0, 512, 32000}));

TEST(Phasevoc, FactorTwoDropsTheUpperHalfOfTheBand)
{
    PHASEVOC pv(512, 22050);
    const std::vector<float> in = sine(22050, 7000.0, 22050, 0.3); // above a quarter of the rate
    const std::vector<float> out = run(pv, in, 2.0f);
    EXPECT_LT(rms(out.data() + 4096, 8192), 1e-4);
}

TEST(Phasevoc, InPlaceEqualsSeparateBuffers)
{
    const int block = 256;
    const std::vector<float> in = voiceLike(size_t(block) * 60, 22050, 7);
    PHASEVOC separate(block, 22050);
    PHASEVOC inPlace(block, 22050);
    std::vector<float> out(in.size()), buffer = in;
    for (size_t pos = 0, b = 0; pos + block <= in.size(); pos += block, ++b) {
        const float factor = std::pow(2.0f, float(int(b % 9) * 25 - 100) / 100.0f);
        separate.process(in.data() + pos, out.data() + pos, factor);
        inPlace.process(buffer.data() + pos, buffer.data() + pos, factor);
    }
    EXPECT_EQ(out, buffer);
}

TEST(Phasevoc, ResetBehavesAsANewInstance)
{
    const int block = 512;
    const std::vector<float> loud = voiceLike(size_t(block) * 30, 32000, 1);
    const std::vector<float> speech = voiceLike(size_t(block) * 30, 32000, 2);

    PHASEVOC used(block, 32000);
    run(used, loud, 1.3f);
    used.reset();
    const std::vector<float> afterReset = run(used, speech, 0.7f);

    PHASEVOC fresh(block, 32000);
    const std::vector<float> fromNew = run(fresh, speech, 0.7f);

    EXPECT_EQ(afterReset, fromNew);
    // The output FIFO is empty after a reset: the first half block is silence.
    for (int i = 0; i < block / 2; ++i)
        ASSERT_EQ(afterReset[i], 0.0f) << i;
}

// One corrupt sample must not leave the shifter producing garbage until the next reset.
TEST(Phasevoc, RecoversFromNonFiniteInput)
{
    const int block = 256;
    PHASEVOC pv(block, 22050);
    std::vector<float> in = sine(size_t(block) * 40, 500.0, 22050, 0.3);
    in[size_t(block) * 5 + 3] = std::nanf("");
    in[size_t(block) * 6 + 9] = INFINITY;
    in[size_t(block) * 7 + 1] = -INFINITY;
    const std::vector<float> out = run(pv, in, 1.0f);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
    const size_t delay = 2 * size_t(block);
    double worst = 0.0;
    for (size_t n = size_t(block) * 16; n < out.size(); ++n)
        worst = std::max(worst, std::fabs(double(out[n]) - 1.5 * double(in[n - delay])));
    EXPECT_LT(worst, 1e-3);
}

// Factors outside the chain's 0.5 .. 2 must not send the bin arithmetic outside its arrays.
TEST(Phasevoc, FactorsOutsideTheContractStaySafe)
{
    const int block = 256;
    const std::vector<float> in = voiceLike(size_t(block) * 16, 22050, 5);
    for (float factor : {-1.0f, 0.0f, std::nanf(""), INFINITY, 1e30f, 1e-30f}) {
        PHASEVOC pv(block, 22050);
        for (float v : run(pv, in, factor))
            ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 0.85f) << "factor " << factor;
    }
    // Not positive: no shift, exactly as factor 1.
    PHASEVOC unshifted(block, 22050), negative(block, 22050);
    EXPECT_EQ(run(unshifted, in, 1.0f), run(negative, in, -3.0f));
}

// A session runs for hours: the accumulated synthesis phases must not lose their precision.
// Near the top of the band a float phase sum that is never wrapped gains about 170 radians per
// frame; after about four minutes it carries no fraction of a turn any more and the tone falls
// apart into noise.
TEST(Phasevoc, HighToneStaysCleanInALongSession)
{
    const int block = 128;
    const int rate = 11025;
    const double frequency = 4750.0;
    const size_t blocks = 20000; // 232 s of audio
    const size_t fitted = 20;
    PHASEVOC pv(block, rate);
    std::vector<float> in(block), out(block);
    // Least-squares fit of a sine and a cosine at the tone's frequency to the last blocks: what
    // the fit does not explain is noise the shifter added.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0, yy = 0;
    for (size_t b = 0; b < blocks; ++b) {
        for (int i = 0; i < block; ++i) {
            const size_t n = b * block + i;
            const double cycles = std::fmod(frequency * double(n) / rate, 1.0);
            in[i] = static_cast<float>(0.3 * std::sin(TwoPi * cycles));
        }
        pv.process(in.data(), out.data(), 1.0f);
        if (b < blocks - fitted)
            continue;
        for (int i = 0; i < block; ++i) {
            const double cycles = std::fmod(frequency * double(b * block + i) / rate, 1.0);
            const double s = std::sin(TwoPi * cycles), c = std::cos(TwoPi * cycles), y = out[i];
            ss += s * s;
            cc += c * c;
            sc += s * c;
            ys += y * s;
            yc += y * c;
            yy += y * y;
        }
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double c = (yc * ss - ys * sc) / det;
    const double residual = std::sqrt(std::max(0.0, yy - a * ys - c * yc) / double(fitted * block));
    EXPECT_GT(std::hypot(a, c), 0.42);
    EXPECT_LT(residual, 0.005);
}

TEST(PhasevocFft, MatchesTheDefinitionAndInvertsUnscaled)
{
    for (int n : {2, 8, 256, 2048}) {
        std::mt19937 gen(static_cast<unsigned>(n));
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        std::vector<float> x(2 * size_t(n));
        for (float &v : x)
            v = dist(gen);

        std::vector<float> y = x;
        PHASEVOC::fft(y.data(), n, -1);
        double worst = 0.0;
        for (int k = 0; k < n; ++k) {
            std::complex<double> acc = 0.0;
            for (int m = 0; m < n; ++m)
                acc += std::complex<double>(x[2 * m], x[2 * m + 1]) *
                       std::polar(1.0, -TwoPi * double(k) * double(m) / double(n));
            worst = std::max(worst, std::abs(acc - std::complex<double>(y[2 * k], y[2 * k + 1])));
        }
        EXPECT_LT(worst, 1e-4 * n) << "n " << n;

        PHASEVOC::fft(y.data(), n, +1);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], x[i] * float(n), 1e-4 * n) << "n " << n << " i " << i;
    }
}

} // namespace

namespace {

// The prepared transform the shifter runs on must give the plain transform's results bit for
// bit, in both directions, at every size.
TEST(FftPlan, GivesThePlainTransformsResultsBitForBit)
{
    for (int n = 2; n <= 4096; n *= 2) {
        FFTPLAN plan(n);
        std::mt19937 gen(static_cast<unsigned>(n) + 11u);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        std::vector<float> x(2 * size_t(n));
        for (float &v : x)
            v = dist(gen);
        x[3] = -0.0f; // signed zeros take part too
        for (int sign : {-1, 1}) {
            std::vector<float> plain = x, prepared = x;
            PHASEVOC::fft(plain.data(), n, sign);
            plan.transform(prepared.data(), sign);
            ASSERT_EQ(0, std::memcmp(plain.data(), prepared.data(), plain.size() * sizeof(float)))
                << "n " << n << " sign " << sign;
        }
    }
}

} // namespace

namespace {

// A frame the radix-2 transform cannot take would be written past its end: the shifter refuses
// it like the other signal-processing records refuse a bad size.
TEST(PhasevocDeathTest, RefusesABlockThatGivesNoPowerOfTwoFrame)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int block : {0, 1, 100, 384, -512})
        EXPECT_EXIT(PHASEVOC(block, 22050), testing::ExitedWithCode(0), "PHASEVOC") << block;
}

TEST(Phasevoc, SmallestBlockWorks)
{
    PHASEVOC pv(2, 8000);
    std::vector<float> in(64, 0.0f);
    in[10] = 0.5f;
    const std::vector<float> out = run(pv, in, 1.0f);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
}

} // namespace

namespace {

// The real-signal transforms the shifter runs on agree with the full complex transform to
// float rounding: the forward one on bins 0 .. N/2 of a real frame, the inverse one on the real
// part of a one-sided spectrum with bin N/2 real and nothing above it.
TEST(RealFft, AgreesWithTheComplexTransform)
{
    for (int n : {4, 8, 64, 256, 512, 1024, 2048}) {
        REALFFT transform(n);
        std::mt19937 gen(static_cast<unsigned>(n) * 7u);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        const float tolerance = 2e-7f * float(n);

        std::vector<float> x(static_cast<size_t>(n)), full(2 * static_cast<size_t>(n)), bins(static_cast<size_t>(n) + 2);
        for (int i = 0; i < n; ++i) {
            x[size_t(i)] = dist(gen);
            full[2 * size_t(i)] = x[size_t(i)];
            full[2 * size_t(i) + 1] = 0.0f;
        }
        PHASEVOC::fft(full.data(), n, -1);
        transform.forward(x.data(), bins.data());
        for (int k = 0; k <= n / 2; ++k) {
            ASSERT_NEAR(bins[2 * size_t(k)], full[2 * size_t(k)], tolerance) << "n " << n << " bin " << k;
            ASSERT_NEAR(bins[2 * size_t(k) + 1], full[2 * size_t(k) + 1], tolerance) << "n " << n << " bin " << k;
        }

        std::vector<float> spectrum(2 * size_t(n), 0.0f);
        for (int k = 0; k < n / 2; ++k) {
            spectrum[2 * size_t(k)] = dist(gen);
            spectrum[2 * size_t(k) + 1] = dist(gen);
        }
        spectrum[size_t(n)] = dist(gen);
        std::vector<float> y(static_cast<size_t>(n));
        transform.inverseReal(spectrum.data(), y.data());
        PHASEVOC::fft(spectrum.data(), n, +1);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(y[size_t(i)], spectrum[2 * size_t(i)], tolerance) << "n " << n << " sample " << i;
    }
}

} // namespace

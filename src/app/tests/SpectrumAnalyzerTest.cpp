// The spectrum analyser against the levels the spectrum plot is drawn for and against a
// double-precision evaluation of the odd-frequency transform it computes.

#include "SpectrumAnalyzer.h"
#include "TRANSFORM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int N = SpectrumAnalyzer::N;
constexpr int M = SpectrumAnalyzer::M;
constexpr double pi = 3.141592653589793;

std::vector<float> cosineAtBinCentre(int bin, double amplitude)
{
    std::vector<float> x(N);
    for (int n = 0; n < N; ++n)
        x[n] = static_cast<float>(amplitude * std::cos(2.0 * pi * (bin + 0.5) * n / N));
    return x;
}

// Bin k = sum of w[n] x[n] 32768 e^(-2 pi i n (k + 1/2) / N), evaluated directly in double precision
// from the analyser's own window.
std::vector<std::complex<double>> referenceBins(const SpectrumAnalyzer &analyzer, const std::vector<float> &x)
{
    std::vector<std::complex<double>> bins(M);
    for (int k = 0; k < M; ++k) {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < N; ++n) {
            const double v = static_cast<double>(analyzer.window[n]) * static_cast<double>(x[n]) * 32768.0;
            sum += v * std::polar(1.0, -2.0 * pi * n * (k + 0.5) / N);
        }
        bins[k] = sum;
    }
    return bins;
}

TEST(SpectrumAnalyzer, CosineAtBinCentreGivesItsLevelThere)
{
    struct Case { double amplitude; float expected; };
    for (const Case c : {Case{1.0, 114.8f}, Case{0.01, 74.8f}}) {
        SCOPED_TRACE(c.amplitude);
        SpectrumAnalyzer analyzer;
        analyzer.analyse(cosineAtBinCentre(100, c.amplitude).data());
        EXPECT_NEAR(analyzer.levels[100], c.expected, 0.05f);
        // The peak is bin 100 and the sine window keeps the leakage well below it a few bins away.
        for (int k = 0; k < M; ++k) {
            if (k != 100) {
                EXPECT_LT(analyzer.levels[k], analyzer.levels[100]) << "bin " << k;
            }
            if (std::abs(k - 100) > 3) {
                EXPECT_LT(analyzer.levels[k], analyzer.levels[100] - 30.0f) << "bin " << k;
            }
        }
    }
}

TEST(SpectrumAnalyzer, WindowSumsToTheDisplayScale)
{
    SpectrumAnalyzer analyzer;
    double sum = 0.0;
    for (int n = 0; n < N; ++n)
        sum += analyzer.window[n];
    EXPECT_NEAR(sum, N * 32768.0 / 1.0e6, 1e-3);
    // Symmetric up to the rounding of the float angles.
    EXPECT_NEAR(analyzer.window[0], analyzer.window[N - 1], analyzer.window[0] * 1e-3);
    EXPECT_GT(analyzer.window[0], 0.0f);
}

TEST(SpectrumAnalyzer, SilenceGivesZeroInEveryBin)
{
    SpectrumAnalyzer analyzer;
    // A loud frame first: the result must not depend on what came before.
    analyzer.analyse(cosineAtBinCentre(40, 0.5).data());
    const std::vector<float> zeros(N, 0.0f);
    analyzer.analyse(zeros.data());
    for (int k = 0; k < M; ++k)
        EXPECT_EQ(analyzer.levels[k], 0.0f) << "bin " << k;
}

TEST(SpectrumAnalyzer, LevelsStayInsideTheDisplayRange)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case { const char *name; std::vector<float> input; };
    std::vector<Case> cases;
    std::vector<float> noise(N), loud(N), tiny(N), broken(N, 0.0f), infinite(N, 0.0f), square(N);
    for (int n = 0; n < N; ++n) {
        noise[n] = uniform(random);
        loud[n] = 1000.0f * uniform(random); // far beyond full scale
        tiny[n] = 1e-7f * uniform(random);   // below the 16-bit step
        square[n] = (n / 16) % 2 ? 1.0f : -1.0f;
    }
    broken[300] = nan;
    infinite[10] = inf;
    cases = {{"noise", noise}, {"loud", loud}, {"tiny", tiny}, {"square", square},
             {"nan", broken}, {"infinity", infinite}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumAnalyzer analyzer;
        analyzer.analyse(c.input.data());
        for (int k = 0; k < M; ++k) {
            EXPECT_GE(analyzer.levels[k], 0.0f) << "bin " << k;
            EXPECT_LE(analyzer.levels[k], 120.0f) << "bin " << k;
        }
    }
}

TEST(SpectrumAnalyzer, ImpulseGivesEqualPowerInEveryBin)
{
    SpectrumAnalyzer analyzer;
    std::vector<float> impulse(N, 0.0f);
    impulse[0] = 1.0f;
    analyzer.analyse(impulse.data());
    const double amplitude = 32768.0 * analyzer.window[0];
    const double expected = 10.0 * std::log10(amplitude * amplitude);
    for (int k = 0; k < M; ++k) {
        EXPECT_NEAR(analyzer.power[k], amplitude * amplitude, amplitude * amplitude * 1e-5) << "bin " << k;
        EXPECT_NEAR(analyzer.levels[k], expected, 1e-4) << "bin " << k;
    }
}

TEST(SpectrumAnalyzer, AgreesWithTheDoublePrecisionTransform)
{
    std::mt19937 random(11);
    std::normal_distribution<float> normal(0.0f, 0.2f);
    std::vector<float> voice(N), noise(N);
    for (int n = 0; n < N; ++n) {
        // A voiced sound: harmonics of 180 Hz at 22050 Hz, plus a little noise.
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += 0.3 / h * std::sin(2.0 * pi * 180.0 * h * n / 22050.0 + h);
        voice[n] = static_cast<float>(v) + 0.001f * normal(random);
        noise[n] = normal(random);
    }
    for (const auto &input : {voice, noise, cosineAtBinCentre(3, 0.7), cosineAtBinCentre(511, 0.7)}) {
        SpectrumAnalyzer analyzer;
        analyzer.analyse(input.data());
        const std::vector<std::complex<double>> expected = referenceBins(analyzer, input);
        double largest = 0.0;
        for (const auto &bin : expected)
            largest = std::max(largest, std::abs(bin));
        for (int k = 0; k < M; ++k) {
            // A 512-point float transform: errors of a few float epsilons of the largest bin.
            const std::complex<double> got(analyzer.re[k], analyzer.im[k]);
            EXPECT_LT(std::abs(got - expected[k]), largest * 1e-5) << "bin " << k;
            const double power = std::norm(expected[k]);
            const double level = power > 0.0 ? std::clamp(10.0 * std::log10(power), 0.0, 120.0) : 0.0;
            // Where the bin stands well above the rounding floor, the dB value agrees closely.
            if (power > largest * largest * 1e-6) {
                EXPECT_NEAR(analyzer.levels[k], level, 1e-3) << "bin " << k;
            }
        }
    }
}

TEST(SpectrumAnalyzer, AgreesWithTheShiftersTransform)
{
    // The same frames through the double-precision type-1 transform of the time-domain shifter.
    TRANSFORM transform(N);
    std::mt19937 random(5);
    std::normal_distribution<float> normal(0.0f, 0.3f);
    std::vector<float> noise(N);
    for (float &v : noise)
        v = normal(random);
    for (const auto &input : {noise, cosineAtBinCentre(100, 1.0), cosineAtBinCentre(250, 0.01)}) {
        SpectrumAnalyzer analyzer;
        analyzer.analyse(input.data());
        std::vector<double> re(M), im(M);
        for (int m = 0; m < M; ++m) {
            re[m] = double(analyzer.window[2 * m]) * input[2 * m] * 32768.0;
            im[m] = double(analyzer.window[2 * m + 1]) * input[2 * m + 1] * 32768.0;
        }
        transform.direct(re.data(), im.data(), 1);
        double largest = 0.0;
        for (int k = 0; k < M; ++k)
            largest = std::max(largest, std::hypot(re[k], im[k]));
        for (int k = 0; k < M; ++k) {
            EXPECT_LT(std::hypot(analyzer.re[k] - re[k], analyzer.im[k] - im[k]), largest * 1e-5) << "bin " << k;
            const double power = re[k] * re[k] + im[k] * im[k];
            if (power > largest * largest * 1e-6) {
                EXPECT_NEAR(analyzer.levels[k], std::clamp(10.0 * std::log10(power), 0.0, 120.0), 1e-3) << "bin " << k;
            }
        }
    }
}

} // namespace

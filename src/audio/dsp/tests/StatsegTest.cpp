#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PsolaSignals.h"
#include "STATSEG.h"
#include "TRANSFORM.h"
#include "WINDOW.h"

namespace {

struct Analyser {
    explicit Analyser(int n) : segment(n), transform(n), window(n) {}

    void analyse(const std::vector<float> &x, int first, float sampleRate)
    {
        for (int t = 0; t < segment.sampleCount; ++t)
            segment.frame[t] = double(x[first + t]) * 32768.0;
        segment.dirsegtrans(transform, window);
        segment.logspec(segment.sampleCount);
        segment.pitchpeaks(transform, sampleRate, segment.sampleCount);
    }

    STATSEG segment;
    TRANSFORM transform;
    WINDOW window;
};

TEST(Statseg, SilentFrameIsFortyDecibelsDownWithAFlatCepstrum)
{
    Analyser a(1024);
    a.analyse(std::vector<float>(1024, 0.0f), 0, 22050.0f);
    for (int k = 0; k < 512; ++k) {
        ASSERT_EQ(a.segment.power[k], 0.0001);
        ASSERT_NEAR(a.segment.logPower[k], -40.0, 1e-12);
    }
    EXPECT_NEAR(a.segment.frame[0], -40.0, 1e-12);
    for (int n = 1; n < 1024; ++n)
        ASSERT_NEAR(a.segment.frame[n], 0.0, 1e-12) << "lag " << n;
}

struct PulseCase {
    int frameLength;
    float sampleRate;
    int period;
};

class StatsegPulseTrains : public ::testing::TestWithParam<PulseCase> {};

// N divided by the frequency index N/lag lands just below the lag for lags such as 93, 99 and
// 105; the first candidate must still be the period itself.
TEST_P(StatsegPulseTrains, PeriodIsTheFirstCandidate)
{
    const PulseCase c = GetParam();
    Analyser a(c.frameLength);
    for (int phase : {0, 17, c.period / 2}) {
        const std::vector<float> x =
            psolatest::pulseTrain(c.frameLength, c.period, 0.3f, phase);
        a.analyse(x, 0, c.sampleRate);
        ASSERT_GE(a.segment.peakCount, 2) << "phase " << phase;
        EXPECT_EQ(a.segment.peakFreqIndex[0], double(c.frameLength) / c.period)
            << "phase " << phase;
        EXPECT_EQ(std::floor(c.frameLength / a.segment.peakFreqIndex[0] + 0.5), c.period)
            << "phase " << phase;
        for (int e = 1; e < a.segment.peakCount; ++e)
            EXPECT_GE(a.segment.peakValue[e - 1], a.segment.peakValue[e]);
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, StatsegPulseTrains,
                         ::testing::Values(PulseCase{1024, 22050.0f, 40},
                                           PulseCase{1024, 22050.0f, 93},
                                           PulseCase{1024, 22050.0f, 99},
                                           PulseCase{1024, 22050.0f, 105},
                                           PulseCase{1024, 22050.0f, 200},
                                           PulseCase{512, 11025.0f, 93},
                                           PulseCase{2048, 44100.0f, 105},
                                           PulseCase{2048, 44100.0f, 400}));

struct StartCase {
    float sampleRate;
    int frameLength;
    int start;
};

TEST(Statseg, SearchStartsAtOnePeriodOf2100Hertz)
{
    const StartCase cases[] = {
        {8000.0f, 512, 18},   {11025.0f, 512, 18},  {11025.0f, 1024, 18}, {22050.0f, 1024, 18},
        {22050.0f, 2048, 18}, {32000.0f, 2048, 18}, {44100.0f, 2048, 20},
    };
    for (const StartCase &c : cases)
        EXPECT_EQ(STATSEG::startLag(c.sampleRate, c.frameLength), c.start)
            << c.sampleRate << " Hz, N " << c.frameLength;
}

// A log spectrum whose cepstrum is zero but for spikes of the given values at the given lags.
std::vector<double> logSpectrumWithCepstrum(int N, const std::vector<std::pair<int, double>> &spikes)
{
    std::vector<double> spectrum(N / 2, 0.0);
    for (int k = 0; k < N / 2; ++k) {
        for (const auto &s : spikes)
            spectrum[k] += 2.0 * s.second * std::cos(M_PI * s.first * (2.0 * k + 1) / N);
    }
    return spectrum;
}

TEST(Statseg, MoreThanEightPeaksKeepTheEightLargestInOrder)
{
    const int N = 1024;
    Analyser a(N);
    // Ten isolated bumps, values not in lag order; the two smallest (lags 60 and 220) drop out.
    const std::vector<std::pair<int, double>> spikes = {
        {40, 3.0}, {60, 1.0}, {80, 7.0}, {100, 10.0}, {120, 5.0},
        {140, 8.0}, {160, 4.0}, {180, 9.0}, {200, 6.0}, {220, 2.0}};
    a.segment.logPower = logSpectrumWithCepstrum(N, spikes);
    a.segment.pitchpeaks(a.transform, 22050.0f, N);

    const int expectedLags[8] = {100, 180, 140, 80, 200, 120, 160, 40};
    ASSERT_EQ(a.segment.peakCount, 8);
    for (int e = 0; e < 8; ++e) {
        EXPECT_EQ(a.segment.peakFreqIndex[e], double(N) / expectedLags[e]) << "entry " << e;
        // Two smoothings of three lags each spread a spike over five lags and triple its top.
        EXPECT_NEAR(a.segment.peakValue[e], 3.0 * spikes[(expectedLags[e] - 40) / 20].second,
                    1e-9);
    }
}

TEST(Statseg, LagsBelowTheStartAreNotCandidates)
{
    const int N = 2048;
    Analyser a(N);
    a.segment.logPower = logSpectrumWithCepstrum(N, {{12, 9.0}, {300, 2.0}});
    a.segment.pitchpeaks(a.transform, 44100.0f, N);
    ASSERT_GE(a.segment.peakCount, 1);
    EXPECT_EQ(a.segment.peakFreqIndex[0], N / 300.0);
    EXPECT_NEAR(a.segment.peakValue[0], 6.0, 1e-9);
}

TEST(Statseg, CandidateTableKeepsEqualValuesInTheOrderMet)
{
    double values[8] = {};
    double index[8] = {};
    int count = 0;
    const struct {
        double value;
        int lag;
    } walk[] = {{2.0, 30}, {5.0, 40}, {2.0, 50}, {0.0, 60}, {-1.0, 70}, {5.0, 80}, {3.0, 90}};
    for (const auto &w : walk)
        count = STATSEG::insertPeak(values, index, count, w.value, w.lag, 1000);
    // Neither 0 nor a negative value enters; equal values stay in walk order.
    ASSERT_EQ(count, 5);
    const double expectedValues[5] = {5.0, 5.0, 3.0, 2.0, 2.0};
    const int expectedLags[5] = {40, 80, 90, 30, 50};
    for (int e = 0; e < 5; ++e) {
        EXPECT_EQ(values[e], expectedValues[e]) << "entry " << e;
        EXPECT_EQ(index[e], 1000.0 / expectedLags[e]) << "entry " << e;
    }
    EXPECT_EQ(values[5], 0.0);
    EXPECT_EQ(index[5], 0.0);

    // A full table: a value below all eight is dropped, an equal one to the last too.
    for (int lag = 100; lag < 105; ++lag)
        count = STATSEG::insertPeak(values, index, count, 4.0, lag, 1000);
    ASSERT_EQ(count, 8);
    count = STATSEG::insertPeak(values, index, count, 1.0, 200, 1000);
    count = STATSEG::insertPeak(values, index, count, 3.0, 201, 1000);
    EXPECT_EQ(count, 8);
    const double full[8] = {5.0, 5.0, 4.0, 4.0, 4.0, 4.0, 4.0, 3.0};
    for (int e = 0; e < 8; ++e)
        EXPECT_EQ(values[e], full[e]) << "entry " << e;
    EXPECT_EQ(index[7], 1000.0 / 90);
}

TEST(Statseg, SubSegmentsAreWindowedAndTransformedInHalfOverlap)
{
    const int N = 1024;
    const int n = 256;
    STATSEG segment(N);
    const TRANSFORM transform(n);
    const WINDOW window(n);
    const std::vector<float> x = psolatest::noise(N, 1.0f, 3);
    for (int t = 0; t < N; ++t)
        segment.frame[t] = x[t];
    segment.dirsegtrans(transform, window);
    EXPECT_EQ(segment.subSegments, 4);
    for (int i = 0; i < 4; ++i) {
        std::vector<double> re(n / 2), im(n / 2);
        const int first = N / 4 - n / 4 + i * n / 2;
        for (int m = 0; m < n / 2; ++m) {
            re[m] = x[first + 2 * m] * window.values[2 * m];
            im[m] = x[first + 2 * m + 1] * window.values[2 * m + 1];
        }
        transform.direct(re.data(), im.data(), 1);
        for (int k = 0; k < n / 2; ++k) {
            ASSERT_EQ(segment.subSpectrum[i * n + 2 * k], re[k]);
            ASSERT_EQ(segment.subSpectrum[i * n + 2 * k + 1], im[k]);
        }
    }
}

struct BadSizes {
    int segmentLength;
    int transformLength;
    int windowLength;
    const char *message;
};

class StatsegRefusals : public ::testing::TestWithParam<BadSizes> {};

TEST_P(StatsegRefusals, EndTheProgramWithTheirMessage)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const BadSizes b = GetParam();
    STATSEG segment(b.segmentLength);
    const TRANSFORM transform(b.transformLength);
    const WINDOW window(b.windowLength);
    EXPECT_EXIT(segment.dirsegtrans(transform, window), ::testing::ExitedWithCode(0), b.message);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StatsegRefusals,
    ::testing::Values(BadSizes{512, 1024, 1024, "^STATSEG::dirsegtrans_1\n$"},
                      BadSizes{1024, 1024, 512, "^STATSEG::dirsegtrans_2\n$"},
                      BadSizes{2048, 128, 128, "^STATSEG::dirsegtrans_3\n$"},
                      BadSizes{1536, 512, 512, "^STATSEG::dirsegtrans_3\n$"},
                      BadSizes{1024, 512, 1024, "^STATSEG::dirsegtrans_4\n$"}));

} // namespace

/*
 * Checks the segment analysis, which turns a frame of samples into half-overlapping windowed
 * sub-spectra, then a log power spectrum, then its cepstrum, and finally up to eight pitch
 * candidates. Analyser runs dirsegtrans, logspec and pitchpeaks in that order over one shared
 * STATSEG, TRANSFORM and WINDOW. Several tests write logPower directly and call pitchpeaks alone,
 * so the candidate search sees an exact cepstrum. plainPitchPeaks restates the search as scalar
 * loops that use the same insertPeak table, and STATSEG's candidates must match its candidates bit
 * for bit. Death tests pin the exit message for each refused set of sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PsolaSignals.h"
#include "STATSEG.h"
#include "TRANSFORM.h"
#include "WINDOW.h"

namespace {

// Holds one analysis state with a transform and window of length n, built once and reused for
// every frame a test analyses.
struct Analyser {
    explicit Analyser(int n) : segment(n), transform(n), window(n) {}

    void analyse(const std::vector<float> &x, int first, float sampleRate)
    {
        // The float samples lie in [-1, 1], and multiplying by 32768 puts them on a 16-bit sample
        // scale; x must hold sampleCount samples from first on.
        for (int t = 0; t < segment.sampleCount; ++t)
            segment.frame[t] = double(x[first + t]) * 32768.0;
        // The calls run in analysis order, and afterwards frame holds the cepstrum, which the
        // silent-frame test reads back from lag 0 upwards.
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
    // With every sample zero, each bin's power is exactly 0.0001 and logPower is -40, as 10
    // log10(0.0001) gives. A constant log spectrum has a cepstrum of -40 at lag 0 and zero at
    // every other lag.
    a.analyse(std::vector<float>(1024, 0.0f), 0, 22050.0f);
    for (int k = 0; k < 512; ++k) {
        ASSERT_EQ(a.segment.power[k], 0.0001);
        ASSERT_NEAR(a.segment.logPower[k], -40.0, 1e-12);
    }
    EXPECT_NEAR(a.segment.frame[0], -40.0, 1e-12);
    for (int n = 1; n < 1024; ++n)
        ASSERT_NEAR(a.segment.frame[n], 0.0, 1e-12) << "lag " << n;
}

// frameLength is N and period is the pulse spacing in samples, so the expected first candidate
// index is N / period.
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
    // The three phases move the first pulse to the start, to sample 17 and to mid-cycle, so the
    // period must win wherever the pulses fall.
    for (int phase : {0, 17, c.period / 2}) {
        const std::vector<float> x =
            psolatest::pulseTrain(c.frameLength, c.period, 0.3f, phase);
        a.analyse(x, 0, c.sampleRate);
        ASSERT_GE(a.segment.peakCount, 2) << "phase " << phase;
        // This is exact equality, because the candidate stores N / lag as a double, and the test
        // divides the same way.
        EXPECT_EQ(a.segment.peakFreqIndex[0], double(c.frameLength) / c.period)
            << "phase " << phase;
        // Rounding to the nearest lag recovers the period, whereas truncating N / index would give
        // period - 1 for the lags named above.
        EXPECT_EQ(std::floor(c.frameLength / a.segment.peakFreqIndex[0] + 0.5), c.period)
            << "phase " << phase;
        // Candidates are kept in non-increasing value order.
        for (int e = 1; e < a.segment.peakCount; ++e)
            EXPECT_GE(a.segment.peakValue[e - 1], a.segment.peakValue[e]);
    }
}

// The periods run from 40 to 400 samples over three frame lengths, and each lies above its rate's
// start lag (22 at 11025 Hz, 44 at 22050 Hz, 88 at 44100 Hz) and below N / 2 - 2.
INSTANTIATE_TEST_SUITE_P(Periods, StatsegPulseTrains,
                         ::testing::Values(PulseCase{1024, 11025.0f, 40},
                                           PulseCase{1024, 22050.0f, 45},
                                           PulseCase{1024, 22050.0f, 93},
                                           PulseCase{1024, 22050.0f, 99},
                                           PulseCase{1024, 22050.0f, 105},
                                           PulseCase{1024, 22050.0f, 200},
                                           PulseCase{512, 11025.0f, 93},
                                           PulseCase{2048, 44100.0f, 105},
                                           PulseCase{2048, 44100.0f, 400}));

struct StartCase {
    float sampleRate;
    int start;
};

// The same time at every rate: one period of 500 Hz.
TEST(Statseg, SearchStartsAtOnePeriodOfTheHighestVoice)
{
    // Each start is the rate over 500 brought to a whole lag: 11025 / 500 = 22.05 gives 22, and
    // 44100 / 500 = 88.2 gives 88.
    const StartCase cases[] = {
        {8000.0f, 16}, {11025.0f, 22}, {22050.0f, 44}, {32000.0f, 64}, {44100.0f, 88}, {48000.0f, 96},
    };
    for (const StartCase &c : cases)
        EXPECT_EQ(STATSEG::startLag(c.sampleRate), c.start) << c.sampleRate << " Hz";
}

// A log spectrum whose cepstrum is zero but for spikes of the given values at the given lags.
std::vector<double> logSpectrumWithCepstrum(int N, const std::vector<std::pair<int, double>> &spikes)
{
    std::vector<double> spectrum(N / 2, 0.0);
    for (int k = 0; k < N / 2; ++k) {
        // Take a spike of value a at lag L. The inverse weights by 2 / N, and the squared cosines
        // over the N / 2 bins sum to N / 4, so the cepstrum at L is (2 / N) * 2a * (N / 4) = a.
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
    // Writing logPower directly skips the signal stages, so pitchpeaks works on exactly this
    // cepstrum.
    a.segment.logPower = logSpectrumWithCepstrum(N, spikes);
    // At 11025 Hz the search starts at lag 22, below every bump.
    a.segment.pitchpeaks(a.transform, 11025.0f, N);

    // These are the eight largest values in descending order: 10, 9, 8, 7, 6, 5, 4, 3.
    const int expectedLags[8] = {100, 180, 140, 80, 200, 120, 160, 40};
    ASSERT_EQ(a.segment.peakCount, 8);
    for (int e = 0; e < 8; ++e) {
        // (lag - 40) / 20 maps each lag back to its place in spikes, since the lags step by 20
        // from 40.
        EXPECT_EQ(a.segment.peakFreqIndex[e], double(N) / expectedLags[e]) << "entry " << e;
        // Two smoothings of three lags each spread a spike over five lags and triple its top.
        EXPECT_NEAR(a.segment.peakValue[e], 3.0 * spikes[(expectedLags[e] - 40) / 20].second,
                    1e-9);
    }
}

// A strong bump at a lag shorter than a voice's period, as a formant gives (30 samples at
// 22050 Hz and 60 at 44100 Hz are both 1.4 ms, 735 Hz), never outscores the period.
TEST(Statseg, LagsBelowTheStartAreNotCandidates)
{
    // Each short lag lies below its rate's start (88, 44 and 22), and its value of 9 is 4.5 times
    // that at lag 200. Lag 200 must still lead, with 3 * 2 = 6 after the two smoothings.
    const struct {
        float rate;
        int frameLength;
        int shortLag;
    } cases[] = {{44100.0f, 2048, 12}, {44100.0f, 2048, 60}, {22050.0f, 1024, 30}, {11025.0f, 512, 15}};
    for (const auto &c : cases) {
        const int N = c.frameLength;
        // A fresh Analyser is built per case because the frame length changes with the rate.
        Analyser a(N);
        a.segment.logPower = logSpectrumWithCepstrum(N, {{c.shortLag, 9.0}, {200, 2.0}});
        a.segment.pitchpeaks(a.transform, c.rate, N);
        ASSERT_GE(a.segment.peakCount, 1) << c.rate << " Hz, lag " << c.shortLag;
        EXPECT_EQ(a.segment.peakFreqIndex[0], N / 200.0) << c.rate << " Hz, lag " << c.shortLag;
        EXPECT_NEAR(a.segment.peakValue[0], 6.0, 1e-9) << c.rate << " Hz, lag " << c.shortLag;
    }
}

// The candidates as the plain passes find them: smoothing, dip filling and the peak walk one
// lag at a time, on the same cepstrum.
struct PlainCandidates {
    int count = 0;
    double values[STATSEG::maxPeaks] = {};
    double freqIndex[STATSEG::maxPeaks] = {};
};

// The passes run in order: the inverse of the log spectrum to a cepstrum, a three-lag sum, a fill
// of shallow dips, a second three-lag sum, and a walk from start that offers each local top to the
// table. re and im are reused as scratch throughout, so each pass reads what the one before it
// wrote.
PlainCandidates plainPitchPeaks(const TRANSFORM &transform, const std::vector<double> &logPower, float rate, int N)
{
    // last is half - 2, so every j + 1 read or written below stays inside the half-length buffers.
    const int half = N / 2, start = STATSEG::startLag(rate), last = half - 2;
    std::vector<double> re(logPower), im(half, 0.0), c(N);
    // A type 1 inverse of a real spectrum leaves even lags in re and odd lags in im, and the loop
    // below interleaves them into c by lag.
    transform.inverse(re.data(), im.data(), 1);
    for (int m = 0; m < half; ++m)
        c[2 * m] = re[m], c[2 * m + 1] = im[m];
    for (int j = start; j <= last; ++j)
        re[j] = c[j - 1] + c[j] + c[j + 1];
    // A lag lower than both neighbours, whose shallower side is under 0.25, takes the mean of its
    // neighbours. Its right neighbour is copied and skipped, so that neighbour is never tested as
    // a dip. For 1.0, 0.8, 1.1 the sides are 0.2 and 0.3, so the middle becomes 1.05.
    for (int j = start; j <= last;) {
        const double d1 = re[j - 1] - re[j], d2 = re[j + 1] - re[j];
        if (d1 > 0 && d2 > 0 && (d1 < d2 ? d1 : d2) < 0.25) {
            im[j] = (re[j - 1] + re[j + 1]) / 2;
            im[j + 1] = re[j + 1];
            j += 2;
        } else {
            im[j] = re[j];
            j += 1;
        }
    }
    // The second smoothing runs over the filled values.
    for (int j = start; j <= last; ++j)
        re[j] = im[j - 1] + im[j] + im[j + 1];
    PlainCandidates p;
    // Unused slots hold 1.0, and only the first count entries are ever compared.
    for (double &f : p.freqIndex)
        f = 1.0;
    int i = start;
    // The initial descent, flat runs included, is skipped, so the first top offered follows a
    // rise.
    while (i < half && re[i - 1] >= re[i])
        ++i;
    // Each round climbs to a top, offers it at lag i - 1, then descends. A climb that reaches half
    // offers half - 1 even while still rising.
    while (i < half) {
        const int from = i;
        while (i < half && re[i - 1] < re[i])
            ++i;
        p.count = STATSEG::insertPeak(p.values, p.freqIndex, p.count, re[i - 1], i - 1, N);
        while (i < half && re[i - 1] >= re[i])
            ++i;
        // If i has not moved, as with a NaN where both comparisons are false, stepping one ends
        // the round after re[i - 1] was offered; without this step the walk would never end.
        if (i == from)
            ++i;
    }
    return p;
}

// Speech-like frames, shapes full of plateaus and shallow dips, and spectra with a NaN or an
// infinity in them: the candidates are the plain passes' bit for bit.
TEST(Statseg, CandidatesAreThoseOfThePlainPasses)
{
    std::uint32_t state = 99u;
    // This linear congruential step has a fixed seed. The top 24 bits over 2^24 give values in [0,
    // 1), in the same sequence every run.
    auto random = [&] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1 << 24);
    };
    for (int N : {512, 1024, 2048}) {
        Analyser a(N);
        for (int trial = 0; trial < 60; ++trial) {
            std::vector<double> logPower(N / 2);
            // The first 20 trials use pulse trains with periods 40.0 + 7.3 * trial, mixed with
            // noise at levels cycling from 0 to 0.08. They go through the full analysis, which
            // yields a real log spectrum.
            if (trial < 20) {
                const std::vector<float> x = psolatest::pulseTrain(N, 40.0 + 7.3 * trial, 0.3f, trial);
                const std::vector<float> n = psolatest::noise(N, 0.02f * float(trial % 5), trial + 1);
                std::vector<float> mix(N);
                for (int t = 0; t < N; ++t)
                    mix[t] = x[t] + n[t];
                a.analyse(mix, 0, 22050.0f);
                logPower = a.segment.logPower;
            } else {
                // Quantised random walks: plateaus, and dips of every depth around 0.25.
                double v = 0.0;
                for (double &l : logPower) {
                    // Each step is a whole multiple of 0.0625 from -0.25 to 0.1875, so zero steps
                    // leave runs of equal values.
                    v += std::floor((random() - 0.5) * 8.0) * 0.0625;
                    l = v;
                }
            }
            // The last ten trials put a NaN (odd trial) or an infinity (even trial) into one
            // randomly chosen bin.
            if (trial >= 50)
                logPower[std::size_t(random() * (N / 2))] = trial % 2 ? NAN : INFINITY;
            // The reference and pitchpeaks receive the identical logPower.
            const PlainCandidates expected = plainPitchPeaks(a.transform, logPower, 22050.0f, N);
            a.segment.logPower = logPower;
            a.segment.pitchpeaks(a.transform, 22050.0f, N);
            ASSERT_EQ(a.segment.peakCount, expected.count) << "N " << N << " trial " << trial;
            for (int e = 0; e < expected.count; ++e) {
                // memcmp compares bit patterns, so NaNs must match and +0 and -0 count as
                // different.
                EXPECT_EQ(0, std::memcmp(&a.segment.peakValue[e], &expected.values[e], sizeof(double)))
                    << "N " << N << " trial " << trial << " entry " << e;
                EXPECT_EQ(a.segment.peakFreqIndex[e], expected.freqIndex[e]) << "N " << N << " trial " << trial;
            }
        }
    }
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
    // insertPeak returns the new count and stores N / lag as the index, so the first 5 gets 1000 /
    // 40 = 25.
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
    // Slots past count are never written, so they keep their zeros.
    EXPECT_EQ(values[5], 0.0);
    EXPECT_EQ(index[5], 0.0);

    // A full table: a value below all eight is dropped, an equal one to the last too.
    for (int lag = 100; lag < 105; ++lag)
        count = STATSEG::insertPeak(values, index, count, 4.0, lag, 1000);
    // The first three 4s fill the table to 5, 5, 4, 4, 4, 3, 2, 2, and each of the last two pushes
    // out the smallest entry, leaving 5, 5, 4, 4, 4, 4, 4, 3.
    ASSERT_EQ(count, 8);
    count = STATSEG::insertPeak(values, index, count, 1.0, 200, 1000);
    count = STATSEG::insertPeak(values, index, count, 3.0, 201, 1000);
    EXPECT_EQ(count, 8);
    const double full[8] = {5.0, 5.0, 4.0, 4.0, 4.0, 4.0, 4.0, 3.0};
    for (int e = 0; e < 8; ++e)
        EXPECT_EQ(values[e], full[e]) << "entry " << e;
    // The surviving 3 still carries lag 90, not lag 201, where an equal 3.0 was offered.
    EXPECT_EQ(index[7], 1000.0 / 90);
}

TEST(Statseg, SubSegmentsAreWindowedAndTransformedInHalfOverlap)
{
    const int N = 1024;
    const int n = 256;
    // A 1024-sample segment with 256-point transforms gives four sub-segments at N / 4 - n / 4 + i
    // * n / 2, that is 192, 320, 448 and 576. Each is 256 long, half overlapping the next, and
    // together they span 192 to 831 around the frame centre.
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
        // Each sub-segment is windowed and packed with even samples in re and odd samples in im,
        // and subSpectrum holds block i as n interleaved re, im doubles.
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
    // The program must exit with code 0, and stderr must be exactly that one line, since the
    // pattern is anchored at both ends.
    EXPECT_EXIT(segment.dirsegtrans(transform, window), ::testing::ExitedWithCode(0), b.message);
}

// The last set differs from the second only in which of the transform and the window is shorter,
// and it ends with message 4 instead of 2. Both a 16-fold and a 3-fold ratio of segment to
// transform end with message 3.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StatsegRefusals,
    ::testing::Values(BadSizes{512, 1024, 1024, "^STATSEG::dirsegtrans_1\n$"},
                      BadSizes{1024, 1024, 512, "^STATSEG::dirsegtrans_2\n$"},
                      BadSizes{2048, 128, 128, "^STATSEG::dirsegtrans_3\n$"},
                      BadSizes{1536, 512, 512, "^STATSEG::dirsegtrans_3\n$"},
                      BadSizes{1024, 512, 1024, "^STATSEG::dirsegtrans_4\n$"}));

} // namespace

/*
 * Checks TRANSFORM, which transforms N real samples packed as N / 2 complex values, with even
 * samples in re and odd samples in im. The results are tested against direct sums, against its own
 * inverse and against a scalar restatement. Type 1 puts bin k at frequency k + 1/2, type 0 is the
 * ordinary transform with the Nyquist term in im[0], and type 2 only rotates. PlainTransform fills
 * its tables through TRANSFORM's static builders and runs one butterfly at a time, so every vector
 * level must reproduce its bits. The last tests cover refused sizes, table precision and WINDOW.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "PsolaSignals.h"
#include "TRANSFORM.h"
#include "WINDOW.h"

namespace {

using cd = std::complex<double>;

// A frame in the transform's packed form, where re and im each hold N / 2 values that the
// transform overwrites in place.
struct Frame {
    std::vector<double> re;
    std::vector<double> im;
};

// Even samples go to re and odd ones to im, and with an odd length the last sample is dropped.
Frame pack(const std::vector<double> &x)
{
    Frame f;
    for (std::size_t m = 0; m < x.size() / 2; ++m) {
        f.re.push_back(x[2 * m]);
        f.im.push_back(x[2 * m + 1]);
    }
    return f;
}

std::vector<double> randomFrame(int n, std::uint32_t seed)
{
    // This is unit-level noise widened to double, fixed by the seed so each run sees the same
    // frame.
    const std::vector<float> x = psolatest::noise(n, 1.0f, seed);
    return std::vector<double>(x.begin(), x.end());
}

// sum over n of x[n] e^(-2 pi i n (k + shift) / N), summed directly.
cd directSum(const std::vector<double> &x, double k)
{
    const double n = double(x.size());
    cd sum = 0;
    // k may be fractional, so k + 0.5 gives the odd-frequency bins and N / 2 gives the Nyquist
    // term.
    for (std::size_t t = 0; t < x.size(); ++t)
        sum += x[t] * std::polar(1.0, -2.0 * M_PI * double(t) * k / n);
    return sum;
}

class TransformSizes : public ::testing::TestWithParam<int> {};

TEST_P(TransformSizes, OddFrequencyTransformMatchesTheSum)
{
    const int N = GetParam();
    const TRANSFORM transform(N);
    for (std::uint32_t seed : {1u, 2u}) {
        const std::vector<double> x = randomFrame(N, seed);
        Frame f = pack(x);
        transform.direct(f.re.data(), f.im.data(), 1);
        // Bin k of type 1 must equal the direct sum at frequency k + 0.5 for each k below N / 2.
        for (int k = 0; k < N / 2; ++k) {
            const cd expected = directSum(x, k + 0.5);
            ASSERT_NEAR(f.re[k], expected.real(), 1e-9) << "N " << N << " bin " << k;
            ASSERT_NEAR(f.im[k], expected.imag(), 1e-9) << "N " << N << " bin " << k;
        }
    }
}

TEST_P(TransformSizes, OrdinaryTransformMatchesTheSum)
{
    const int N = GetParam();
    const TRANSFORM transform(N);
    const std::vector<double> x = randomFrame(N, 7);
    Frame f = pack(x);
    transform.direct(f.re.data(), f.im.data(), 0);
    // Type 0 packs both real-valued ends into bin 0, with the DC sum in re[0] and the Nyquist sum
    // in im[0]; the Nyquist sum's imaginary part is zero for real input.
    EXPECT_NEAR(f.re[0], directSum(x, 0).real(), 1e-9);
    EXPECT_NEAR(f.im[0], directSum(x, N / 2).real(), 1e-9);
    for (int k = 1; k < N / 2; ++k) {
        const cd expected = directSum(x, k);
        ASSERT_NEAR(f.re[k], expected.real(), 1e-9) << "N " << N << " bin " << k;
        ASSERT_NEAR(f.im[k], expected.imag(), 1e-9) << "N " << N << " bin " << k;
    }
}

TEST_P(TransformSizes, InverseGivesTheFrameBack)
{
    const int N = GetParam();
    const TRANSFORM transform(N);
    // Both types must give the frame back within 1e-12, so the inverse's scaling has to undo the
    // direct transform exactly.
    for (int type : {0, 1}) {
        const std::vector<double> x = randomFrame(N, 11 + type);
        Frame f = pack(x);
        transform.direct(f.re.data(), f.im.data(), type);
        transform.inverse(f.re.data(), f.im.data(), type);
        for (int m = 0; m < N / 2; ++m) {
            ASSERT_NEAR(f.re[m], x[2 * m], 1e-12) << "type " << type << " N " << N;
            ASSERT_NEAR(f.im[m], x[2 * m + 1], 1e-12) << "type " << type << " N " << N;
        }
    }
}

// The cepstrum of the segment analysis: the inverse of a real spectrum is a cosine sum.
TEST_P(TransformSizes, InverseOfARealSpectrumIsTheCosineSum)
{
    const int N = GetParam();
    const TRANSFORM transform(N);
    const std::vector<double> spectrum = randomFrame(N / 2, 5);
    std::vector<double> re = spectrum;
    std::vector<double> im(N / 2, 0.0);
    transform.inverse(re.data(), im.data(), 1);
    // A step of 7 alternates even lags, read from re[n / 2], with odd lags, read from im[n / 2].
    // Each expected value is 2 / N times the cosine sum over frequencies k + 1/2.
    for (int n = 0; n < N; n += 7) {
        double expected = 0.0;
        for (int k = 0; k < N / 2; ++k)
            expected += spectrum[k] * std::cos(M_PI * n * (2.0 * k + 1) / N);
        expected *= 2.0 / N;
        const double got = n % 2 == 0 ? re[n / 2] : im[n / 2];
        ASSERT_NEAR(got, expected, 1e-12) << "lag " << n;
    }
}

TEST_P(TransformSizes, Impulses)
{
    const int N = GetParam();
    const TRANSFORM transform(N);
    // An impulse at 0 lands in re[0] and gives 1 in every bin. An impulse at 1 lands in im[0] and
    // gives e^(-i pi (2k + 1) / N), which checks the path for odd samples.
    for (int position : {0, 1}) {
        std::vector<double> x(N, 0.0);
        x[position] = 1.0;
        Frame f = pack(x);
        transform.direct(f.re.data(), f.im.data(), 1);
        for (int k = 0; k < N / 2; ++k) {
            const cd expected = std::polar(1.0, -M_PI * position * (2.0 * k + 1) / N);
            ASSERT_NEAR(f.re[k], expected.real(), 1e-13) << "impulse at " << position;
            ASSERT_NEAR(f.im[k], expected.imag(), 1e-13) << "impulse at " << position;
        }
    }
}

TEST_P(TransformSizes, SinusoidAtABinCentreStaysInThatBin)
{
    const int N = GetParam();
    const TRANSFORM transform(N);
    // A cosine at frequency bin + 1/2 matches one odd-frequency bin, with magnitude N / 2. Its
    // mirror, at N - bin - 1/2, falls at index N - bin - 1, beyond the N / 2 bins kept. For N =
    // 512, bin is 67.
    const int bin = N / 8 + 3;
    std::vector<double> x(N);
    for (int n = 0; n < N; ++n)
        x[n] = std::cos(2.0 * M_PI * n * (bin + 0.5) / N);
    Frame f = pack(x);
    transform.direct(f.re.data(), f.im.data(), 1);
    for (int k = 0; k < N / 2; ++k) {
        const double magnitude = std::hypot(f.re[k], f.im[k]);
        if (k == bin)
            EXPECT_NEAR(magnitude, N / 2.0, 1e-9);
        else
            ASSERT_LT(magnitude, 1e-9) << "bin " << k;
    }
}

// The transform as the plain loops compute it, one butterfly at a time, on the record's own
// tables: the vector versions must give exactly its bits.
struct PlainTransform {
    // M is the number of complex points. The swap table has M - 2 slots: the first of each pair at
    // p, its partner at M / 2 - 1 + p. buildSwapPairs returns how many pairs there are. The stage
    // tables have M - 1 entries each, and the split tables N / 4.
    explicit PlainTransform(int n) : N(n), M(n / 2)
    {
        const int stages = TRANSFORM::stagesFor(M);
        pairs.assign(M > 2 ? M - 2 : 0, 0);
        swaps = TRANSFORM::buildSwapPairs(M, stages, pairs.data());
        for (int type = 0; type < 2; ++type) {
            forwardCos[type].assign(M - 1, 0.0), forwardSin[type].assign(M - 1, 0.0);
            inverseCos[type].assign(M - 1, 0.0), inverseSin[type].assign(M - 1, 0.0);
            splitCos[type].assign(N / 4, 0.0), splitSin[type].assign(N / 4, 0.0);
            TRANSFORM::buildForwardStageTwiddles(M, type, forwardCos[type].data(), forwardSin[type].data());
            TRANSFORM::buildInverseStageTwiddles(M, type, inverseCos[type].data(), inverseSin[type].data());
            TRANSFORM::buildSplitTwiddles(N, type, splitCos[type].data(), splitSin[type].data());
        }
    }
    void swap(Frame &f) const
    {
        // Swaps every listed pair, in both re and im. direct runs this first and inverse runs it
        // last.
        for (int p = 0; p < swaps; ++p) {
            std::swap(f.re[pairs[p]], f.re[pairs[M / 2 - 1 + p]]);
            std::swap(f.im[pairs[p]], f.im[pairs[M / 2 - 1 + p]]);
        }
    }
    // Type 1 only: the one the voice analysis uses.
    void direct(Frame &f) const
    {
        swap(f);
        // Radix-2 stages have half-span h = 1, 2, ..., M / 2. Stage h reads twiddles h - 1 to 2h -
        // 2, and together the stages fill 1 + 2 + ... + M / 2 = M - 1 entries. b is turned by c +
        // i s and joined to a as a + t and a - t.
        for (int h = 1; h < M; h *= 2)
            for (int start = 0; start < M; start += 2 * h)
                for (int k = 0; k < h; ++k) {
                    const int a = start + k, b = a + h;
                    const double c = forwardCos[1][h - 1 + k], s = forwardSin[1][h - 1 + k];
                    const double tr = c * f.re[b] - s * f.im[b];
                    const double ti = c * f.im[b] + s * f.re[b];
                    f.re[b] = f.re[a] - tr, f.im[b] = f.im[a] - ti;
                    f.re[a] += tr, f.im[a] += ti;
                }
        // Bin k is paired with j = M - 1 - k, because frequencies k + 1/2 and j + 1/2 add to M.
        // er, ei and orr, oi are the even-sample and odd-sample parts, and the split twiddle turns
        // the odd part. The N / 4 pairs cover all M bins once, and with N = 2 there is no pair.
        for (int k = 0; k < N / 4; ++k) {
            const int j = M - 1 - k;
            const double c = splitCos[1][k], s = splitSin[1][k];
            const double er = (f.re[k] + f.re[j]) / 2, ei = (f.im[k] - f.im[j]) / 2;
            const double orr = (f.im[k] + f.im[j]) / 2, oi = (f.re[j] - f.re[k]) / 2;
            const double pr = c * orr + s * oi, pi = c * oi - s * orr;
            f.re[k] = er + pr, f.im[k] = ei + pi, f.re[j] = er - pr, f.im[j] = pi - ei;
        }
    }
    void inverse(Frame &f) const
    {
        // The inverse runs direct's steps backwards: first it undoes the split, then runs stages
        // from span M down to 2 with the twiddle on the difference, and then the swaps.
        for (int k = 0; k < N / 4; ++k) {
            const int j = M - 1 - k;
            const double c = splitCos[1][k], s = splitSin[1][k];
            const double fr = f.re[k] - f.re[j], g = f.re[k] + f.re[j];
            const double l = f.im[j] + f.im[k], d = f.im[k] - f.im[j];
            const double o = fr * s + l * c, t = fr * c - l * s;
            f.re[k] = g - o, f.re[j] = g + o, f.im[k] = d + t, f.im[j] = t - d;
        }
        int entry = 0;
        // entry advances by span / 2 after each stage, so span M reads entries 0 to M / 2 - 1,
        // span M / 2 reads the next M / 4, and so on, M - 1 entries in all.
        for (int span = M; span >= 2; span /= 2) {
            for (int start = 0; start < M; start += span)
                for (int k = 0; k < span / 2; ++k) {
                    const int a = start + k, b = a + span / 2;
                    const double c = inverseCos[1][entry + k], s = inverseSin[1][entry + k];
                    const double dr = f.re[a] - f.re[b], di = f.im[a] - f.im[b];
                    f.re[a] += f.re[b], f.im[a] += f.im[b];
                    f.re[b] = dr * c - di * s, f.im[b] = dr * s + di * c;
                }
            entry += span / 2;
        }
        swap(f);
        // Dividing by N, not M, gives the 1/N that a real inverse of length N needs.
        for (int m = 0; m < M; ++m)
            f.re[m] /= N, f.im[m] /= N;
    }
    // N is the real length, M = N / 2, and swaps is the pair count buildSwapPairs returned.
    int N, M, swaps = 0;
    std::vector<int> pairs;
    std::vector<double> forwardCos[2], forwardSin[2], inverseCos[2], inverseSin[2], splitCos[2], splitSin[2];
};

bool sameBits(const Frame &a, const Frame &b)
{
    // Raw bits are stricter than ==, since NaNs and the sign of zero must match as well. a's sizes
    // serve for both frames.
    return std::memcmp(a.re.data(), b.re.data(), sizeof(double) * a.re.size()) == 0 &&
           std::memcmp(a.im.data(), b.im.data(), sizeof(double) * a.im.size()) == 0;
}

TEST_P(TransformSizes, EveryVectorLevelGivesThePlainLoopsBitsAndTheLevelsAgree)
{
    const int N = GetParam();
    const PlainTransform plain(N);
    // Results are indexed by level, then by result. Type 0 is checked only across levels, while
    // type 1 is also checked against the plain loops.
    Frame results[2][4]; // per level: direct type 1, its inverse, direct type 0, its inverse
    for (simdlevel::Level level : {simdlevel::Baseline, simdlevel::Avx2}) {
        // A level this processor cannot run is skipped, and the cross-level comparison below runs
        // only when AVX2 ran.
        if (!simdlevel::supported(level))
            continue;
        const TRANSFORM transform(N, level);
        const Frame x = pack(randomFrame(N, 11));
        Frame f = x, g = x;
        transform.direct(f.re.data(), f.im.data(), 1);
        plain.direct(g);
        EXPECT_TRUE(sameBits(f, g)) << simdlevel::name(level) << ": direct, N " << N;
        results[level][0] = f;
        transform.inverse(f.re.data(), f.im.data(), 1);
        plain.inverse(g);
        EXPECT_TRUE(sameBits(f, g)) << simdlevel::name(level) << ": inverse, N " << N;
        results[level][1] = f;
        Frame h = x;
        transform.direct(h.re.data(), h.im.data(), 0);
        results[level][2] = h;
        transform.inverse(h.re.data(), h.im.data(), 0);
        results[level][3] = h;
    }
    if (simdlevel::supported(simdlevel::Avx2)) {
        for (int r = 0; r < 4; ++r)
            EXPECT_TRUE(sameBits(results[0][r], results[1][r])) << "result " << r << ", N " << N;
    }
}

INSTANTIATE_TEST_SUITE_P(FrameLengths, TransformSizes, ::testing::Values(512, 1024, 2048));

// The smallest sizes take the scalar ends of every vector loop.
TEST(Transform, SmallSizesAgreeWithThePlainLoops)
{
    // N from 2 to 32 gives M from 1 to 16. At N = 2 the plain direct runs no butterfly and no
    // split step.
    for (int N : {2, 4, 8, 16, 32})
        for (simdlevel::Level level : {simdlevel::Baseline, simdlevel::Avx2}) {
            if (!simdlevel::supported(level))
                continue;
            const TRANSFORM transform(N, level);
            const PlainTransform plain(N);
            Frame f = pack(randomFrame(N, 3)), g = f;
            transform.direct(f.re.data(), f.im.data(), 1);
            plain.direct(g);
            EXPECT_TRUE(sameBits(f, g)) << simdlevel::name(level) << ": direct, N " << N;
            transform.inverse(f.re.data(), f.im.data(), 1);
            plain.inverse(g);
            EXPECT_TRUE(sameBits(f, g)) << simdlevel::name(level) << ": inverse, N " << N;
        }
}

// Sizes the transform cannot handle are a configuration fault: message and exit code 0.
struct Refusal {
    int realSize;
    const char *message;
};

class TransformRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(TransformRefusals, EndsTheProgramWithTheStageCount)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const Refusal r = GetParam();
    // Constructing the transform is enough to end the program.
    EXPECT_EXIT(TRANSFORM transform(r.realSize), ::testing::ExitedWithCode(0), r.message);
}

// The numbers match the powers of two at or above M: 2^11 = 2048, 2^10 = 1024 for 768, and 2^9 =
// 512 for 500. So 768 and 500 are refused even though they are below the accepted M = 1024.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TransformRefusals,
    ::testing::Values(Refusal{4096, "^ERROR: TRANSFORM::init:11\n$"},   // M = 2048
                      Refusal{1536, "^ERROR: TRANSFORM::init:10\n$"},   // M = 768
                      Refusal{1000, "^ERROR: TRANSFORM::init:9\n$"}));  // M = 500

TEST(Transform, UnknownTypeIsReportedAndTreatedAsTheOrdinaryTransform)
{
    const int N = 512;
    const TRANSFORM transform(N);
    const std::vector<double> x = randomFrame(N, 9);
    Frame ordinary = pack(x);
    transform.direct(ordinary.re.data(), ordinary.im.data(), 0);
    Frame unknown = pack(x);
    ::testing::internal::CaptureStderr();
    // Type 7 prints one line on stderr and must then give type 0's result exactly.
    transform.direct(unknown.re.data(), unknown.im.data(), 7);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unknown Transform type (DFT considered)\n");
    EXPECT_EQ(unknown.re, ordinary.re);
    EXPECT_EQ(unknown.im, ordinary.im);

    ::testing::internal::CaptureStderr();
    // The inverse under type -1 also prints the line and undoes the type 0 direct, giving the
    // frame back.
    transform.inverse(unknown.re.data(), unknown.im.data(), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unknown Transform type (DFT considered)\n");
    for (int m = 0; m < N / 2; ++m)
        ASSERT_NEAR(unknown.re[m], x[2 * m], 1e-12);
}

// Type 2 only rotates bin k by (2k + 1)(M + 1) pi / (2N); its inverse keeps the real part alone.
TEST(Transform, RotationType)
{
    const int N = 512;
    const int M = N / 2;
    const TRANSFORM transform(N);
    Frame f = pack(randomFrame(N, 4));
    const Frame before = f;
    // For N = 512, M = 256, bin 0 turns by 257 pi / 1024, just over pi / 4.
    transform.direct(f.re.data(), f.im.data(), 2);
    for (int k = 0; k < M; ++k) {
        const cd rotated = cd(before.re[k], before.im[k]) *
                           std::polar(1.0, -(2.0 * k + 1) * (M + 1) * M_PI / (2.0 * N));
        ASSERT_NEAR(f.re[k], rotated.real(), 1e-14);
        ASSERT_NEAR(f.im[k], rotated.imag(), 1e-14);
    }
    transform.inverse(f.re.data(), f.im.data(), 2);
    for (int k = 0; k < 4; ++k) {
        const double angle = (2.0 * k + 1) * (M + 1) * M_PI / (2.0 * N);
        // re is the real part of the rotated bin. The inverse keeps only that part and turns it
        // back by the same angle, so the rotated imaginary part is lost. Only the first four bins
        // are checked.
        const double re = before.im[k] * std::sin(angle) + before.re[k] * std::cos(angle);
        EXPECT_NEAR(f.re[k], re * std::cos(angle), 1e-14);
        EXPECT_NEAR(f.im[k], re * std::sin(angle), 1e-14);
    }
}

TEST(Transform, LargestSizeIsAccepted)
{
    const TRANSFORM transform(2048);
    // 2048 real samples give M = 1024 and 10 stages, the largest size accepted next to the
    // refusals above.
    EXPECT_EQ(transform.complexSize, 1024);
    EXPECT_EQ(transform.stageCount, 10);
}

TEST(Transform, FloatTablesAreTheDoubleTablesRounded)
{
    const int N = 1024;
    std::vector<float> cf(N / 2 - 1), sf(N / 2 - 1), splitCf(N / 4), splitSf(N / 4);
    std::vector<double> cd(N / 2 - 1), sd(N / 2 - 1), splitCd(N / 4), splitSd(N / 4);
    // The same builders fill float or double tables, and the float entries must lie within 1e-6 of
    // the double ones.
    TRANSFORM::buildForwardStageTwiddles(N / 2, 1, cf.data(), sf.data());
    TRANSFORM::buildForwardStageTwiddles(N / 2, 1, cd.data(), sd.data());
    TRANSFORM::buildSplitTwiddles(N, 1, splitCf.data(), splitSf.data());
    TRANSFORM::buildSplitTwiddles(N, 1, splitCd.data(), splitSd.data());
    for (int i = 0; i < N / 2 - 1; ++i) {
        ASSERT_NEAR(cf[i], cd[i], 1e-6);
        ASSERT_NEAR(sf[i], sd[i], 1e-6);
    }
    for (int i = 0; i < N / 4; ++i) {
        ASSERT_NEAR(splitCf[i], splitCd[i], 1e-6);
        ASSERT_NEAR(splitSf[i], splitSd[i], 1e-6);
    }
    // The first stage joins pairs with -i, the odd-frequency half-bin shift.
    EXPECT_NEAR(cd[0], 0.0, 1e-16);
    EXPECT_EQ(sd[0], -1.0);
}

TEST(Window, SymmetricNeverZeroAndKeepsTheMeanPower)
{
    for (int N : {512, 1024, 2048}) {
        const WINDOW window(N);
        ASSERT_EQ(window.length, N);
        EXPECT_EQ(window.type, 1);
        double squares = 0.0;
        for (int i = 0; i < N; ++i) {
            EXPECT_GT(window.values[i], 0.0);
            EXPECT_NEAR(window.values[i], window.values[N - 1 - i], 1e-15);
            squares += window.values[i] * window.values[i];
        }
        // A first value of sqrt 2 sin(pi / 2N) and squares averaging 1 fit a sine window scaled by
        // sqrt 2, whose squared sine averages 1/2 over the frame.
        EXPECT_NEAR(window.values[0], std::sin(M_PI / (2 * N)) * std::sqrt(2.0), 1e-15);
        EXPECT_NEAR(squares / N, 1.0, 1e-12);

        // One extra entry shows that apply stops after length entries, and windowing ones leaves
        // the window values themselves.
        std::vector<double> ones(N + 1, 1.0);
        window.apply(ones.data());
        EXPECT_EQ(ones[N / 2], window.values[N / 2]);
        EXPECT_EQ(ones[N], 1.0);   // only the first N entries are windowed
    }
}

} // namespace

// The phase vocoder's float atan2 and sin/cos against the exact values, at both vector widths:
// the error bounds PHASEMATH.h states, on a dense grid of every float range they serve, and the
// signed-zero cases of the library's atan2 that silence and pure tones produce.

#include "PHASEMATH.h"
#include "SIMDLEVEL.h"
#include "UnitsInLastPlace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The eight-lane kernels below pass AVX vectors to always-inlined helpers only.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Rounded to float at each use, so float(Pi) is the float nearest pi, not pi itself.
constexpr double Pi = 3.141592653589793;

// Every step-th float of [lo, hi] (both non-negative) and its negative.
std::vector<float> floatGrid(float lo, float hi, std::uint32_t step)
{
    // For non-negative floats the bit patterns rise with the values, so stepping the integer by
    // step visits every step-th representable float from lo to hi, each binade sampled alike down
    // to the subnormals.
    std::uint32_t first, last;
    std::memcpy(&first, &lo, 4);
    std::memcpy(&last, &hi, 4);
    std::vector<float> grid;
    for (std::uint32_t bits = first; bits <= last; bits += step) {
        float v;
        std::memcpy(&v, &bits, 4);
        grid.push_back(v);
        // At v = 0 this pushes -0.0, so every grid holds both signed zeros.
        grid.push_back(-v);
    }
    // The stride seldom lands on hi exactly, so the endpoint is added explicitly.
    grid.push_back(hi);
    grid.push_back(-hi);
    return grid;
}

// Both functions over whole arrays, Width lanes at a time; n a multiple of 8.
template <int Width>
inline __attribute__((always_inline)) void evaluate(const float *y, const float *x, const float *angle,
                                                    float *atan2Out, float *cosOut, float *sinOut, std::size_t n)
{
    typedef typename phasemath::Lanes<Width>::F F;
    // No remainder loop: callers pass n a multiple of 8, which both widths divide.
    for (std::size_t i = 0; i < n; i += Width) {
        using phasemath::load;
        using phasemath::store;
        store(atan2Out + i, phasemath::atan2(load<F>(y + i), load<F>(x + i)));
        F c, s;
        phasemath::sinCos(load<F>(angle + i), c, s);
        store(cosOut + i, c);
        store(sinOut + i, s);
    }
}

void evaluateBaseline(const float *y, const float *x, const float *angle, float *a, float *c, float *s, std::size_t n)
{
    evaluate<4>(y, x, angle, a, c, s, n);
}

// SIMDLEVEL_AVX2 marks this function for the AVX2 level; evaluate<8> is inlined into it, so its
// eight-lane vectors never cross a call.
SIMDLEVEL_AVX2 void evaluateAvx2(const float *y, const float *x, const float *angle, float *a,
                                                  float *c, float *s, std::size_t n)
{
    evaluate<8>(y, x, angle, a, c, s, n);
}

struct Results {
    std::vector<float> atan2, cosine, sine;
};

Results evaluateAt(simdlevel::Level level, std::vector<float> y, std::vector<float> x, std::vector<float> angle)
{
    // Pads to a multiple of 8 with harmless inputs, atan2(1, 1) and angle 0; five angles with
    // empty y and x give n = 8 and eight 1s in each of y and x. Only the entries that came in are
    // checked.
    const std::size_t n = (std::max({y.size(), x.size(), angle.size()}) + 7) / 8 * 8;
    y.resize(n, 1.0f);
    x.resize(n, 1.0f);
    angle.resize(n, 0.0f);
    Results r{std::vector<float>(n), std::vector<float>(n), std::vector<float>(n)};
    (level == simdlevel::Avx2 ? evaluateAvx2 : evaluateBaseline)(y.data(), x.data(), angle.data(), r.atan2.data(),
                                                                 r.cosine.data(), r.sine.data(), n);
    return r;
}

class Phasemath : public testing::TestWithParam<simdlevel::Level> {
protected:
    void SetUp() override
    {
        if (!simdlevel::supported(GetParam()))
            GTEST_SKIP() << "this processor has no " << simdlevel::name(GetParam());
    }
};

TEST_P(Phasemath, SinCosWithinTwoUnitsOnTwoTurns)
{
    // A million floats of [-2 pi, 2 pi], every magnitude from the smallest up (PHASEMATH.h's
    // bounds hold for every one of them).
    const std::vector<float> angle = floatGrid(0.0f, 6.2831855f, 2003);
    // y and x are left empty, so their atan2 outputs come from padding and go unchecked.
    const Results r = evaluateAt(GetParam(), {}, {}, angle);
    int worstCos = 0, worstSin = 0;
    double largest = 0.0;
    for (std::size_t i = 0; i < angle.size(); ++i) {
        const double c = std::cos(double(angle[i])), s = std::sin(double(angle[i]));
        worstCos = std::max(worstCos, unitsInLastPlace(r.cosine[i], c));
        worstSin = std::max(worstSin, unitsInLastPlace(r.sine[i], s));
        // Tracks the worst absolute error alongside the unit counts; both bounds must hold.
        largest = std::max({largest, std::fabs(r.cosine[i] - c), std::fabs(r.sine[i] - s)});
    }
    EXPECT_LE(worstCos, 2);
    EXPECT_LE(worstSin, 2);
    EXPECT_LT(largest, 9e-8);
    // The quadrants' exact values.
    const Results q = evaluateAt(GetParam(), {}, {}, {0.0f, -0.0f, float(Pi / 2), float(Pi), float(-Pi / 2)});
    EXPECT_EQ(q.cosine[0], 1.0f);
    EXPECT_EQ(q.sine[0], 0.0f);
    EXPECT_TRUE(std::signbit(q.sine[1]));
    EXPECT_EQ(q.sine[2], 1.0f);
    EXPECT_EQ(q.cosine[3], -1.0f);
    EXPECT_EQ(q.sine[4], -1.0f);
}

TEST_P(Phasemath, Atan2WithinTwoUnitsEverywhere)
{
    // Every ratio of the four lines through the quadrants, densely...
    const std::vector<float> a = floatGrid(0.0f, 1.0f, 4099);
    std::vector<float> y, x;
    for (float v : a) {
        const float m = std::fabs(v);
        // For m in [0, 1] these give angles in [0, pi/4], [pi/4, pi/2], [3pi/4, pi] and [-3pi/4,
        // -pi/2].
        const float lines[4][2] = {{m, 1.0f}, {1.0f, m}, {m, -1.0f}, {-1.0f, -m}};
        for (const auto &p : lines) {
            y.push_back(p[0]);
            x.push_back(p[1]);
        }
    }
    // ... and random pairs of every magnitude a spectrum bin can have.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-12.0, 12.0), unit(-1.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        const double scale = std::pow(10.0, exponent(random));
        x.push_back(float(unit(random) * scale));
        // y gets a further factor of 10 to a power in [-2, 2], so y/x spans several decades beyond
        // the spread of unit's draws.
        y.push_back(float(unit(random) * scale * std::pow(10.0, exponent(random) / 6)));
    }
    const Results r = evaluateAt(GetParam(), y, x, {});
    int worstOnLines = 0, worst = 0;
    double largest = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double exact = std::atan2(double(y[i]), double(x[i]));
        const int u = unitsInLastPlace(r.atan2[i], exact);
        // The first 4 * a.size() entries come from the lines and are held to one unit; the random
        // pairs are held to two.
        int &worstHere = i < 4 * a.size() ? worstOnLines : worst;
        worstHere = std::max(worstHere, u);
        largest = std::max(largest, std::fabs(r.atan2[i] - exact));
    }
    EXPECT_LE(worstOnLines, 1);
    EXPECT_LE(worst, 2);
    EXPECT_LT(largest, 3e-7);
}

TEST_P(Phasemath, Atan2KeepsTheLibrarysSignedZeroCases)
{
    const float z = 0.0f;
    // Both signs of zero on both sides, zeros against a negative x, (±1, ±0), the two diagonals,
    // and tiny and subnormal operands.
    const std::vector<float> y = {z, -z, z, -z, z, -z, 1.0f, -1.0f, 3.0f, -3.0f, z, 2.5e-39f};
    const std::vector<float> x = {z, z, -z, -z, -2.0f, -2.0f, z, -z, 3.0f, -3.0f, 1e-38f, -2.5e-39f};
    const Results r = evaluateAt(GetParam(), y, x, {});
    for (std::size_t i = 0; i < y.size(); ++i) {
        // The sign is judged against the library's float atan2, the size against the double one.
        const float expected = std::atan2(y[i], x[i]);
        EXPECT_EQ(std::signbit(r.atan2[i]), std::signbit(expected)) << y[i] << ", " << x[i];
        EXPECT_LE(unitsInLastPlace(r.atan2[i], std::atan2(double(y[i]), double(x[i]))), 1) << y[i] << ", " << x[i];
    }
}

TEST_P(Phasemath, BothWidthsGiveTheSameBits)
{
    // AVX2 is needed even when the parameter is Baseline, whose case then compares the four-lane
    // kernel with itself.
    if (!simdlevel::supported(simdlevel::Avx2))
        GTEST_SKIP() << "this processor has no AVX2";
    std::vector<float> y, x, angle;
    std::mt19937 random(3);
    // Angles of a few radians and coordinates around a thousand, drawn from a fixed seed.
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (int i = 0; i < 100000; ++i) {
        y.push_back(normal(random) * 1e3f);
        x.push_back(normal(random) * 1e3f);
        angle.push_back(normal(random) * 2.0f);
    }
    const Results a = evaluateAt(simdlevel::Baseline, y, x, angle);
    const Results b = evaluateAt(GetParam(), y, x, angle);
    // memcmp compares bits, so even a zero of the other sign counts as a difference.
    EXPECT_EQ(0, std::memcmp(a.atan2.data(), b.atan2.data(), sizeof(float) * a.atan2.size()));
    EXPECT_EQ(0, std::memcmp(a.cosine.data(), b.cosine.data(), sizeof(float) * a.cosine.size()));
    EXPECT_EQ(0, std::memcmp(a.sine.data(), b.sine.data(), sizeof(float) * a.sine.size()));
}

INSTANTIATE_TEST_SUITE_P(Levels, Phasemath, testing::Values(simdlevel::Baseline, simdlevel::Avx2),
                         [](const testing::TestParamInfo<simdlevel::Level> &info) {
                             // Names each instance after its level.
                             return std::string(simdlevel::name(info.param));
                         });

} // namespace

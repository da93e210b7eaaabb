// The frequency-domain shifter against the version before its frame arithmetic was vectorised
// and its transforms handed to FFTW (ReferencePhasevoc, kept bit for bit as it was), on two
// seconds of a speech-like signal at every block size the chain hands it, at every rate, over
// the range of factors. Output full scale is 0.85.
//
// The differences are float rounding, but the shifter amplifies some of it:
//  - against the same arithmetic on the same FFTW transforms, which isolates the vectorised
//    frame arithmetic and the double-precision atan2, cos and sin (the float library's agree
//    with them to the last bit almost always): every sample within 5e-5 (measured 1.1e-5; the
//    last-bit differences of the phases accumulate in the synthesis phases);
//  - against the landed program, whose radix-2 transforms round differently from FFTW's: at
//    factor 1 every sample within 5e-4 and the difference's RMS below 1e-4 of the output's
//    (measured 1.2e-4 and 3e-5). At other factors a phase step that lies within rounding of an
//    odd multiple of pi wraps the other way; that bin's frequency then moves by four bins and
//    its accumulated phase by 2 pi (factor - 1) for good (at factor 1 a whole turn, which is
//    nothing). The landed transforms do the same against the plain transform the shifter is
//    defined with. Bound: the difference's RMS below 3 % of the output's (measured: such a
//    wrap in 5 of the 64 cases at other factors, at most 0.8 %, largest sample 0.016).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "PHASEVOC.h"
#include "ReferencePhasevoc.h"

namespace {

constexpr double TwoPi = 6.283185307179586;

struct Case {
    int block;
    int rate;
};

// Two seconds: a vowel on a gliding pitch with breath noise, a pause, a louder vowel that
// reaches the clip, noise alone.
std::vector<float> speech(int rate)
{
    std::vector<float> x(std::size_t(2 * rate), 0.0f);
    std::uint32_t state = 12345u;
    auto noise = [&] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1 << 23) - 1.0f;
    };
    double phase = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double t = double(n) / rate;
        const double f0 = 120.0 + 50.0 * std::sin(TwoPi * 1.3 * t);
        phase += TwoPi * f0 / rate;
        double v = 0.0;
        for (int h = 1; h * f0 < 0.45 * rate && h <= 30; ++h)
            v += std::sin(h * phase) / h;
        double level = 0.0;
        if (t < 0.7)
            level = 0.2;
        else if (t >= 0.9 && t < 1.5)
            level = 0.55;
        const double breath = t >= 1.6 ? 0.1 : 0.01;
        x[n] = float(level * v + breath * noise());
    }
    return x;
}

class PhasevocReference : public ::testing::TestWithParam<Case> {};

struct Difference {
    double largest = 0.0;
    double squares = 0.0;
    void add(float a, float b)
    {
        const double d = double(a) - b;
        largest = std::max(largest, std::abs(d));
        squares += d * d;
    }
};

TEST_P(PhasevocReference, AgreesWithTheReferenceToFloatRounding)
{
    const Case c = GetParam();
    const std::vector<float> x = speech(c.rate);
    for (float factor : {0.5f, 0.7071068f, 1.0f, 1.2599211f, 2.0f}) {
        PHASEVOC shifter(c.block, c.rate);
        ReferencePhasevoc landed(c.block, c.rate);
        ReferencePhasevoc landedOnFftw(c.block, c.rate, true);
        std::vector<float> out(std::size_t(c.block)), was(std::size_t(c.block)), same(std::size_t(c.block));
        Difference fromLanded, fromSameTransforms;
        double level = 0.0;
        std::size_t samples = 0;
        for (std::size_t first = 0; first + c.block <= x.size(); first += c.block) {
            shifter.process(&x[first], out.data(), factor);
            landed.process(&x[first], was.data(), factor);
            landedOnFftw.process(&x[first], same.data(), factor);
            for (int i = 0; i < c.block; ++i) {
                fromLanded.add(out[i], was[i]);
                fromSameTransforms.add(out[i], same[i]);
                level += double(was[i]) * was[i];
            }
            samples += c.block;
        }
        const double rms = std::sqrt(level / double(samples));
        const double rmsFromLanded = std::sqrt(fromLanded.squares / double(samples));
        // The same arithmetic on the same transforms: only the vectorised frame arithmetic
        // and the phase functions differ.
        EXPECT_LT(fromSameTransforms.largest, 5e-5) << "factor " << factor;
        if (factor == 1.0f) {
            // A wrap the other way is a whole turn here and changes nothing.
            EXPECT_LT(fromLanded.largest, 5e-4);
            EXPECT_LT(rmsFromLanded, 1e-4 * rms);
        }
        EXPECT_LT(rmsFromLanded, 0.03 * rms) << "factor " << factor;
        // The comparison means something only if the signal came through.
        EXPECT_GT(rms, 0.05) << "factor " << factor;
    }
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (int rate : {11025, 22050, 32000, 44100})
        for (int block : {128, 256, 512, 1024})
            all.push_back({block, rate});
    return all;
}

INSTANTIATE_TEST_SUITE_P(BlocksAndRates, PhasevocReference, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return "B" + std::to_string(info.param.block) + "_" +
                                    std::to_string(info.param.rate) + "Hz";
                         });

} // namespace

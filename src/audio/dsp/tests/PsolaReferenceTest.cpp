// The time-domain shifter's output, bit for bit, against what it gave before its inner loops
// were reworked for speed: every block size the chain hands it, at the rates it is used at,
// over the whole range of factors. The reference is a 64-bit FNV-1a hash of the output's bits
// and of every block's decision (voiced, period), taken from the straightforward version; a
// change of the shifter's arithmetic, however small, changes the hash.
//
// A deliberate change of the shifter's results has to replace the table, with the reason in
// its commit.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PSOLA.h"
#include "PsolaSignals.h"

namespace {

struct Case {
    int blockSize;
    int sampleRate;
    float factor;
    std::uint64_t hash;
};

// A voice for the shifter to follow: silence, a vowel whose period glides down and up again
// across many blocks, a breath of noise, a second vowel, loud noise and silence again, so that
// onsets, continuing voiced blocks with changing periods, releases and passes all occur.
std::vector<float> speech(int B, int fs)
{
    std::vector<float> x(3 * B, 0.0f);
    double phase = 0.0;
    const int voiced = 24 * B;
    for (int n = 0; n < voiced; ++n) {
        const double f0 = 150.0 + 60.0 * std::sin(2.0 * M_PI * 1.5 * n / fs);
        phase += 2.0 * M_PI * f0 / fs;
        double v = 0.0;
        const int harmonics = int(0.45 * fs / f0);
        for (int h = 1; h <= harmonics; ++h)
            v += std::cos(h * phase) / (1.0 + 0.1 * h);
        x.push_back(float(0.25 * v / harmonics * 4.0));
    }
    const std::vector<float> breath = psolatest::noise(3 * B, 0.05f, 9);
    x.insert(x.end(), breath.begin(), breath.end());
    const std::vector<float> vowel = psolatest::pulseTrain(10 * B, fs / 210.0, 0.3f, 17);
    x.insert(x.end(), vowel.begin(), vowel.end());
    const std::vector<float> loud = psolatest::noise(3 * B, 0.5f, 4);
    x.insert(x.end(), loud.begin(), loud.end());
    x.insert(x.end(), std::size_t(3 * B), 0.0f);
    return x;
}

std::uint64_t fnv(std::uint64_t h, const void *data, std::size_t bytes)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

struct Outcome {
    std::uint64_t hash;
    int voicedBlocks;
};

Outcome runCase(int B, int fs, float factor, simdlevel::Level level)
{
    const std::vector<float> x = speech(B, fs);
    PSOLA shifter(B, fs, level);
    std::vector<float> out(static_cast<std::size_t>(B));
    std::uint64_t h = 14695981039346656037ull;
    int voicedBlocks = 0;
    for (std::size_t first = 0; first + B <= x.size(); first += B) {
        shifter.process(&x[first], out.data(), factor);
        const std::int32_t decision[2] = {shifter.voiced() ? 1 : 0, shifter.period()};
        voicedBlocks += decision[0];
        h = fnv(h, out.data(), sizeof(float) * out.size());
        h = fnv(h, decision, sizeof(decision));
    }
    return {h, voicedBlocks};
}

class PsolaReference : public ::testing::TestWithParam<Case> {};

// At every vector level this processor runs: the level changes the speed, never a bit.
TEST_P(PsolaReference, OutputIsBitForBitTheReference)
{
    const Case c = GetParam();
    for (simdlevel::Level level : {simdlevel::Baseline, simdlevel::Avx2}) {
        if (!simdlevel::supported(level))
            continue;
        const Outcome o = runCase(c.blockSize, c.sampleRate, c.factor, level);
        // The signal has to exercise the voiced paths for the hash to mean anything.
        EXPECT_GE(o.voicedBlocks, 20) << simdlevel::name(level);
        EXPECT_EQ(o.hash, c.hash) << simdlevel::name(level) << ", B " << c.blockSize << " fs " << c.sampleRate
                                  << " factor " << c.factor << ": got 0x" << std::hex << o.hash;
    }
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    const Case &c = info.param;
    const int f = int(std::lround(c.factor * 100));
    return "B" + std::to_string(c.blockSize) + "_" + std::to_string(c.sampleRate) + "Hz_" +
           (f < 0 ? "m" : "p") + std::to_string(std::abs(f));
}

INSTANTIATE_TEST_SUITE_P(
    BlocksRatesFactors, PsolaReference,
    ::testing::Values(
        Case{256, 11025, -0.5f, 0xa45cba775b7d3824ull}, Case{256, 11025, 0.0f, 0x23afcfa79b2e2988ull}, Case{256, 11025, 0.25f, 0x8e296700c98a2229ull},
        Case{512, 11025, -0.2f, 0x1eb85678622f4d53ull}, Case{512, 11025, 0.5f, 0x4d81db377e557145ull},
        Case{512, 22050, -0.5f, 0xd7e5ca165f69582full}, Case{512, 22050, -0.2f, 0xa6be7f7ef9ec5e6cull}, Case{512, 22050, 0.0f, 0x125149a976e5680aull},
        Case{512, 22050, 0.25f, 0xb2efe571c2e459bbull}, Case{512, 22050, 0.5f, 0xe6dde347bfe7775ull},
        Case{1024, 22050, 0.25f, 0xe1684d1ab29ea4faull},
        Case{1024, 32000, -0.5f, 0x7e8d232e7be0681dull}, Case{1024, 32000, 0.25f, 0x71dcd54cc6aa04f7ull},
        Case{1024, 44100, -0.5f, 0xdcdec8b71874a006ull}, Case{1024, 44100, -0.2f, 0xd6452ae7bed7ba9dull}, Case{1024, 44100, 0.0f, 0x72b656961d6b4fd1ull},
        Case{1024, 44100, 0.25f, 0xd7bc02fbe5c37aull}, Case{1024, 44100, 0.5f, 0xfe02ebb74500ea4cull}),
    caseName);

} // namespace

// The two shifters on voices, judged as a clinician hears them: of the frames the input's YIN
// track finds voiced, the share whose output pitch is the octave asked for (within 50 cents),
// for espeak-ng's Portuguese voices and a synthetic child-like voice, at the blocks the chain
// gives each method at 22050 and 44100 Hz; and the level of a steady tone through noise bursts.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "PHASEVOC.h"
#include "PSOLA.h"
#include "ShiftQuality.h"
#include "TestVoices.h"

namespace {

const std::vector<float> &voice(const std::string &name, int rate)
{
    static std::map<std::pair<std::string, int>, std::vector<float>> made;
    std::vector<float> &v = made[{name, rate}];
    if (v.empty())
        v = name == "child" ? TestVoices::childLike(rate, 4.0) : TestVoices::spoken(name, rate);
    return v;
}

// The input, then half a second of silence for the shifter to empty itself, in blocks of B.
template <typename Shifter>
std::vector<float> shifted(Shifter &shifter, int B, const std::vector<float> &in, int rate, float factor)
{
    std::vector<float> x = in;
    x.resize((in.size() + std::size_t(rate) / 2) / std::size_t(B) * std::size_t(B), 0.0f);
    std::vector<float> out(x.size());
    for (std::size_t first = 0; first + std::size_t(B) <= x.size(); first += std::size_t(B))
        shifter.process(&x[first], &out[first], factor);
    return out;
}

struct VoiceCase {
    const char *voice;
    int rate;
    int block;
    int slider;   // -100 an octave down, +100 an octave up
    double least; // the share of right frames the method must reach
};

std::string caseName(const VoiceCase &c)
{
    std::string v = c.voice;
    for (char &ch : v)
        if (ch == '+')
            ch = '_';
    return v + "_" + std::to_string(c.rate) + "Hz_B" + std::to_string(c.block) + (c.slider < 0 ? "_down" : "_up");
}

class TimeDomainOnVoices : public ::testing::TestWithParam<VoiceCase> {};

// The pitch-period search holds the same span of time at every rate: at 44100 Hz as at 22050 Hz
// the formants' short cepstral peaks never pass for the voice's period.
TEST_P(TimeDomainOnVoices, ShiftsTheVoicedFramesByAnOctave)
{
    const VoiceCase c = GetParam();
    const std::vector<float> &in = voice(c.voice, c.rate);
    if (in.empty())
        GTEST_SKIP() << "espeak-ng did not speak (scripts/install-deps.sh installs it)";
    PSOLA shifter(c.block, c.rate);
    const std::vector<float> out = shifted(shifter, c.block, in, c.rate, float(c.slider) / 200.0f);
    const double ratio = c.slider < 0 ? 0.5 : 2.0;
    EXPECT_GE(ShiftQuality::rightShare(in, out, shifter.delay(), ratio, c.rate), c.least);
}

std::vector<VoiceCase> timeDomainCases()
{
    std::vector<VoiceCase> all;
    for (const char *v : {"pt", "pt+m3", "pt+f3", "child"})
        for (int slider : {-100, 100}) {
            all.push_back({v, 22050, 512, slider, 0.9});
            all.push_back({v, 44100, 1024, slider, 0.9});
        }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Voices, TimeDomainOnVoices, ::testing::ValuesIn(timeDomainCases()),
                         [](const ::testing::TestParamInfo<VoiceCase> &info) { return caseName(info.param); });

class FrequencyDomainOnVoices : public ::testing::TestWithParam<VoiceCase> {};

// Locking the phases to the peaks must not cost the voices their shift: where the analysis does
// not resolve a low voice's harmonics (a frame of 512 at 22050 Hz and above) its bins keep their
// own phases. The floors are the shares before the locking, less five points; a low voice an
// octave up in such a frame is barely shifted at all (its harmonics are not resolved), which is
// the method's limit and left out.
TEST_P(FrequencyDomainOnVoices, KeepsTheShareOfShiftedFrames)
{
    const VoiceCase c = GetParam();
    const std::vector<float> &in = voice(c.voice, c.rate);
    if (in.empty())
        GTEST_SKIP() << "espeak-ng did not speak (scripts/install-deps.sh installs it)";
    PHASEVOC shifter(c.block, c.rate);
    const float ratio = c.slider < 0 ? 0.5f : 2.0f;
    const std::vector<float> out = shifted(shifter, c.block, in, c.rate, ratio);
    EXPECT_GE(ShiftQuality::rightShare(in, out, shifter.delay(), ratio, c.rate), c.least);
}

INSTANTIATE_TEST_SUITE_P(Voices, FrequencyDomainOnVoices,
                         ::testing::Values(VoiceCase{"pt", 22050, 256, -100, 0.93}, VoiceCase{"pt+m3", 22050, 256, -100, 0.93},
                                           VoiceCase{"pt+f3", 22050, 256, -100, 0.82}, VoiceCase{"child", 22050, 256, -100, 0.95},
                                           VoiceCase{"pt+f3", 22050, 256, 100, 0.88}, VoiceCase{"child", 22050, 256, 100, 0.95},
                                           VoiceCase{"pt", 44100, 256, -100, 0.85}, VoiceCase{"pt+m3", 44100, 256, -100, 0.86},
                                           VoiceCase{"pt+f3", 44100, 256, -100, 0.94}, VoiceCase{"child", 44100, 256, -100, 0.95},
                                           VoiceCase{"pt+f3", 44100, 256, 100, 0.55}, VoiceCase{"child", 44100, 256, 100, 0.95},
                                           VoiceCase{"pt", 22050, 512, -100, 0.93}, VoiceCase{"pt", 22050, 512, 100, 0.93}),
                         [](const ::testing::TestParamInfo<VoiceCase> &info) { return caseName(info.param); });

struct ToneCase {
    int rate;
    int block;
    float factor;
};

class FrequencyDomainTone : public ::testing::TestWithParam<ToneCase> {};

// A steady tone keeps its level through noise bursts at every factor: the partial's bins leave
// each frame in the relation they came in with, so a transient cannot leave them cancelling.
TEST_P(FrequencyDomainTone, LevelHoldsWithinOneDecibelAcrossBursts)
{
    const ToneCase c = GetParam();
    const std::vector<float> in = TestVoices::toneWithBursts(c.rate, 6.0);
    PHASEVOC shifter(c.block, c.rate);
    const std::vector<float> out = shifted(shifter, c.block, in, c.rate, c.factor);
    const std::vector<double> levels = ShiftQuality::toneLevels(out, shifter.delay(), c.rate, 6.0);
    ASSERT_EQ(levels.size(), 12u);
    double mean = 0.0;
    for (double l : levels)
        mean += l / double(levels.size());
    for (std::size_t s = 0; s < levels.size(); ++s)
        EXPECT_NEAR(levels[s], mean, 1.0) << "half second " << s;
}

INSTANTIATE_TEST_SUITE_P(RatesAndFactors, FrequencyDomainTone,
                         ::testing::Values(ToneCase{22050, 256, 0.5f}, ToneCase{22050, 256, 0.7071068f},
                                           ToneCase{22050, 256, 1.4142135f}, ToneCase{22050, 256, 2.0f},
                                           ToneCase{44100, 256, 0.5f}, ToneCase{44100, 256, 0.7071068f},
                                           ToneCase{22050, 512, 0.5f}, ToneCase{11025, 128, 0.5f}),
                         [](const ::testing::TestParamInfo<ToneCase> &info) {
                             return std::to_string(info.param.rate) + "Hz_B" + std::to_string(info.param.block) + "_x" +
                                    std::to_string(int(std::lround(info.param.factor * 100)));
                         });

} // namespace

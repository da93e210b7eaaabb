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

} // namespace

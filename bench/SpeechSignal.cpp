/*
 * Synthesises the test voices sample by sample. pulse() sums harmonics of the running phase, three
 * Resonators tuned to a vowel's formants shape that sum, and their outputs are mixed with weights
 * 1, 0.5 and 0.25 before TestVoices::normalise scales the result. Each Resonator keeps its last
 * two outputs, so it must be fed samples in order, and retuning it leaves that state in place.
 */
#include "SpeechSignal.h"

#include "TestVoices.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double TwoPi = 6.283185307179586;

struct Vowel {
    double f[3];
};
constexpr Vowel vowels[] = {
    {{730, 1090, 2440}}, // a
    {{530, 1840, 2480}}, // e
    {{270, 2290, 3010}}, // i
    {{570, 840, 2410}},  // o
    {{300, 870, 2240}},  // u
};
constexpr double bandwidths[3] = {90, 110, 170};

// Two-pole resonator with unit gain at its centre frequency.
class Resonator {
public:
    void tune(double frequency, double bandwidth, double rate)
    {
        // r is the pole radius. For example, a bandwidth of 90 Hz at 44100 Hz gives exp(-0.00641),
        // about 0.9936, so a wider band puts the poles further inside the unit circle.
        const double r = std::exp(-M_PI * bandwidth / rate);
        const double theta = TwoPi * frequency / rate;
        b1 = 2.0 * r * std::cos(theta);
        b2 = -r * r;
        // (1 - r) * sqrt(1 - 2r cos 2θ + r²) is the magnitude of the denominator at θ, so
        // multiplying by it cancels the peak.
        a0 = (1.0 - r) * std::sqrt(1.0 - 2.0 * r * std::cos(2.0 * theta) + r * r);
    }
    double operator()(double x)
    {
        const double y = a0 * x + b1 * y1 + b2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    // The defaults pass the input through unchanged until tune() is called.
    double a0 = 1, b1 = 0, b2 = 0, y1 = 0, y2 = 0;
};

// One sample of the band-limited pulse train at the running phase.
double pulse(double phase, double f0, double rate)
{
    // This keeps the top harmonic below 0.45 of the rate, which is under Nyquist. For example, at
    // 11025 Hz with f0 = 230, 0.45 * 11025 / 230 = 21.6, so 21 harmonics are used and the top one
    // is at 4830 Hz. The count is at least one.
    const int harmonics = std::max(1, static_cast<int>(0.45 * rate / f0));
    double v = 0.0;
    for (int h = 1; h <= harmonics; ++h)
        v += std::sin(h * phase) / h;
    return v;
}

} // namespace

namespace SpeechSignal {

std::vector<float> steadyVowel(int sampleRate, double f0, double seconds)
{
    const size_t length = static_cast<size_t>(seconds * sampleRate);
    std::vector<float> s(length);
    Resonator formant[3];
    for (int i = 0; i < 3; ++i)
        formant[i].tune(vowels[0].f[i], bandwidths[i], sampleRate);
    const size_t fade = static_cast<size_t>(0.02 * sampleRate);
    double phase = 0.0;
    for (size_t n = 0; n < length; ++n) {
        double v = pulse(phase, f0, sampleRate);
        // The phase is wrapped to one turn so the sin(h * phase) arguments stay small over long
        // signals.
        phase = std::fmod(phase + TwoPi * f0 / sampleRate, TwoPi);
        v = formant[0](v) + 0.5 * formant[1](v) + 0.25 * formant[2](v);
        // The ramp at each end is 0.02 s long, 882 samples at 44100 Hz. A signal shorter than two
        // fades never reaches full level.
        const double edge = std::min({1.0, double(n) / fade, double(length - 1 - n) / fade});
        s[n] = static_cast<float>(v * edge);
    }
    TestVoices::normalise(s, 0.5);
    return s;
}

std::vector<float> speechLike(int sampleRate, double seconds)
{
    const size_t length = static_cast<size_t>(seconds * sampleRate);
    std::vector<float> s(length, 0.0f);
    // The fixed seed makes the fricative noise the same on every call.
    std::mt19937 gen(20240611u);
    std::normal_distribution<double> noise(0.0, 1.0);
    Resonator formant[3];
    // Each 0.30 s syllable is 0.22 s voiced and 0.05 s of fricative, and the remaining 0.03 s
    // stays at zero.
    const double syllable = 0.30, voicedPart = 0.22, fricativePart = 0.05;
    double phase = 0.0, lowpass = 0.0;
    for (size_t n = 0; n < length; ++n) {
        const double t = double(n) / sampleRate;
        const int index = static_cast<int>(t / syllable);
        const double within = t - index * syllable;
        // Intonation: a slow fall and rise over each phrase of eight syllables.
        const double phrase = std::fmod(t, 8 * syllable) / (8 * syllable);
        // f0 runs between 95 and 230 Hz. At the start of a phrase the cosine is 1, which gives 230
        // Hz on even syllables and 95 + 135 * 0.8 = 203 Hz on odd ones. Halfway through the phrase
        // both give 95 Hz.
        const double f0 = 95.0 + 135.0 * (0.5 + 0.5 * std::cos(TwoPi * phrase)) *
                                     (index % 2 ? 0.8 : 1.0);
        double v = 0.0;
        if (within < voicedPart) {
            // The resonators are retuned only at the syllable's first sample, to the next vowel in
            // the a, e, i, o, u cycle.
            if (within < 1.0 / sampleRate)
                for (int i = 0; i < 3; ++i)
                    formant[i].tune(vowels[index % 5].f[i], bandwidths[i], sampleRate);
            const double edge = std::min({1.0, within / 0.02, (voicedPart - within) / 0.02});
            v = pulse(phase, f0, sampleRate);
            v = edge * (formant[0](v) + 0.5 * formant[1](v) + 0.25 * formant[2](v));
        } else if (within < voicedPart + fricativePart) {
            // Fricative: high-passed noise.
            const double w = noise(gen);
            // This is a one-pole low-pass with coefficient 0.3. Subtracting it from the noise
            // leaves the high-passed part.
            lowpass += 0.3 * (w - lowpass);
            v = 0.15 * (w - lowpass);
        }
        // The phase advances through the fricative and the silence as well, so the pulse train
        // stays continuous across syllables.
        phase = std::fmod(phase + TwoPi * f0 / sampleRate, TwoPi);
        s[n] = static_cast<float>(v);
    }
    TestVoices::normalise(s, 0.5);
    return s;
}

} // namespace SpeechSignal

/*
 * Makes the test voices as vectors of float samples. spoken() runs espeak-ng through a shell pipe,
 * parses the WAV it streams, and at 44100 Hz doubles the rate and requantises with dither;
 * childLike() and toneWithBursts() build their signals sample by sample. spoken() and childLike()
 * share normalise() for a peak of 0.5, while toneWithBursts() keeps fixed amplitudes. The random
 * sources start from fixed seeds, so their noise repeats from call to call.
 */
#include "TestVoices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr int SpokenRate = 22050;
constexpr const char *Sentence = "O rato roeu a roupa do rei de Roma, e a rainha ficou muito zangada.";

// espeak-ng streams a 16-bit mono WAV to its standard output; the data chunk's length is left
// open, so everything after its header is samples.
std::vector<float> readStreamedWave(FILE *pipe)
{
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::vector<float> samples;
    // Fewer than 12 bytes, or no RIFF tag, gives an empty vector, as a failed run does.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return samples;
    // Chunks start after the 12-byte RIFF header; each has a 4-byte tag and a little-endian 32-bit
    // length.
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::uint32_t length = bytes[pos + 4] | bytes[pos + 5] << 8 | bytes[pos + 6] << 16 |
                                     std::uint32_t(bytes[pos + 7]) << 24;
        if (std::memcmp(&bytes[pos], "data", 4) == 0) {
            // Reads to the end of the bytes rather than to the chunk's length, since that length
            // is left open; a trailing odd byte is dropped.
            for (std::size_t p = pos + 8; p + 1 < bytes.size(); p += 2)
                samples.push_back(float(std::int16_t(bytes[p] | bytes[p + 1] << 8)) / 32768.0f);
            return samples;
        }
        // Skips other chunks, such as the format chunk.
        pos += 8 + length;
    }
    return samples;
}

// Doubles the rate: zeros between the samples, then a windowed-sinc low-pass at the old
// Nyquist frequency (Blackman window, 64 taps a side), gain 2.
std::vector<float> doubleRate(const std::vector<float> &x)
{
    const int half = 64;
    std::vector<double> taps(2 * half + 1);
    for (int j = -half; j <= half; ++j) {
        // The cut-off lies at a quarter of the new rate, so every even j other than 0 gives a zero
        // tap, for example j = 2: sin(pi) / pi.
        const double sinc = j == 0 ? 1.0 : std::sin(M_PI * j / 2.0) / (M_PI * j / 2.0);
        const double w = 0.42 + 0.5 * std::cos(M_PI * j / half) + 0.08 * std::cos(2 * M_PI * j / half);
        taps[std::size_t(j + half)] = sinc * w;
    }
    const long n = long(x.size()) * 2;
    std::vector<float> y(std::size_t(n), 0.0f);
    for (long i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = -half; j <= half; ++j) {
            const long k = i - j;
            // Only even k hold input samples. At even i only j = 0 then contributes, so y[2m] =
            // x[m] exactly; odd outputs are interpolated.
            if (k >= 0 && k < n && k % 2 == 0)
                sum += taps[std::size_t(j + half)] * x[std::size_t(k / 2)];
        }
        y[std::size_t(i)] = float(sum);
    }
    return y;
}

} // namespace

namespace TestVoices {

void normalise(std::vector<float> &s, double peak)
{
    float m = 0.0f;
    for (float v : s)
        m = std::max(m, std::fabs(v));
    if (m > 0.0f)
        for (float &v : s)
            v = static_cast<float>(v * peak / m);
}

std::vector<float> spoken(const std::string &voice, int sampleRate)
{
    if (sampleRate != SpokenRate && sampleRate != 2 * SpokenRate)
        return {};
    const std::string command = "espeak-ng -v '" + voice + "' -s 150 --stdout \"" + Sentence + "\" 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::vector<float> s = readStreamedWave(pipe);
    // A non-zero exit status discards the samples even when some were read.
    if (pclose(pipe) != 0)
        return {};
    if (sampleRate != SpokenRate)
        s = doubleRate(s);
    normalise(s, 0.5);
    // Back to 16 bits with triangular dither, as a recording at that rate would be: the band
    // above 11 kHz carries a converter's noise floor, not digital silence.
    std::uint32_t state = 22222u;
    auto uniform = [&] {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state over 2^24, a value in [0, 1).
        return double(state >> 8) / double(1 << 24);
    };
    if (sampleRate != SpokenRate)
        for (float &v : s)
            v = float(std::round(v * 32768.0 + uniform() - uniform()) / 32768.0);
    return s;
}

std::vector<float> childLike(int sampleRate, double seconds)
{
    const std::size_t length = std::size_t(seconds * sampleRate);
    std::vector<float> s(length, 0.0f);
    // A vowel /a/ of a short vocal tract: three two-pole resonances.
    const double formants[3] = {1000.0, 1700.0, 3300.0}, bandwidths[3] = {110.0, 140.0, 220.0};
    double b1[3], b2[3], a0[3], y1[3] = {}, y2[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Pole radius from the bandwidth and pole angle from the formant frequency.
        const double r = std::exp(-M_PI * bandwidths[i] / sampleRate);
        const double theta = TwoPi * formants[i] / sampleRate;
        b1[i] = 2.0 * r * std::cos(theta);
        b2[i] = -r * r;
        a0[i] = (1.0 - r) * std::sqrt(1.0 - 2.0 * r * std::cos(2.0 * theta) + r * r);
    }
    const double syllable = 0.4, voicedPart = 0.32;
    double phase = 0.0;
    for (std::size_t n = 0; n < length; ++n) {
        const double t = double(n) / sampleRate;
        const double within = std::fmod(t, syllable);
        // Glides between 300 and 450 Hz over a 1.7 s period.
        const double f0 = 375.0 + 75.0 * std::sin(TwoPi * t / 1.7);
        phase = std::fmod(phase + TwoPi * f0 / sampleRate, TwoPi);
        // The last 0.08 s of each 0.4 s syllable stays silent; the phase still advances, so the
        // pitch carries on after the pause.
        if (within >= voicedPart)
            continue;
        double v = 0.0;
        // Only harmonics below 0.45 of the rate: at 44100 Hz and f0 375 Hz, h runs to 52, since 52
        // × 375 = 19500 < 19845.
        for (int h = 1; h * f0 < 0.45 * sampleRate; ++h)
            v += std::sin(h * phase) / h;
        // 20 ms linear fades at both ends of the voiced part.
        const double edge = std::min({1.0, within / 0.02, (voicedPart - within) / 0.02});
        double out = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double y = a0[i] * v + b1[i] * y1[i] + b2[i] * y2[i];
            y2[i] = y1[i];
            y1[i] = y;
            // Formants weighted 1, 1/2 and 1/4.
            out += y / double(1 << i);
        }
        s[n] = float(edge * out);
    }
    normalise(s, 0.5);
    return s;
}

std::vector<float> toneWithBursts(int sampleRate, double seconds)
{
    const std::size_t length = std::size_t(seconds * sampleRate);
    std::vector<float> s(length);
    std::uint32_t state = 2463534242u;
    for (std::size_t n = 0; n < length; ++n) {
        const double t = double(n) / sampleRate;
        double v = 0.25 * std::sin(TwoPi * 313.0 * t);
        const double within = std::fmod(t, burstPeriod);
        // t >= burstPeriod skips the first period, so the first burst starts at 0.5 s.
        if (t >= burstPeriod && within < burstLength) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Uniform noise in [-0.5, 0.5) on top of the tone.
            v += 0.5 * (double(state) / 4294967296.0 * 2.0 - 1.0);
        }
        s[n] = float(v);
    }
    return s;
}

} // namespace TestVoices

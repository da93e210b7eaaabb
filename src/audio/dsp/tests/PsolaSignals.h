#pragma once
// Test signals for the time-domain pitch shifter and its analysis.

#include <cmath>
#include <cstdint>
#include <vector>

namespace psolatest {

// A band-limited pulse train: the harmonics of period samples below 90 % of the Nyquist
// frequency, in cosine phase, scaled so that the pulses peak at amplitude.
inline std::vector<float> pulseTrain(int length, double period, float amplitude, int phase = 0)
{
    const int harmonics = std::max(1, int(0.45 * period));
    std::vector<float> x(length);
    for (int n = 0; n < length; ++n) {
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::cos(2.0 * M_PI * h * (n - phase) / period);
        x[n] = float(amplitude * v / harmonics);
    }
    return x;
}

// Deterministic white noise, uniform in [-amplitude, amplitude].
inline std::vector<float> noise(int length, float amplitude, std::uint32_t seed = 12345)
{
    std::vector<float> x(length);
    std::uint32_t state = seed;
    for (float &v : x) {
        state = state * 1664525u + 1013904223u;
        v = amplitude * (float(state >> 8) / float(1 << 23) - 1.0f);
    }
    return x;
}

// Smallest lag from minLag on whose normalised autocorrelation exceeds threshold, moved to the
// local maximum it belongs to: the period of a periodic signal, not one of its multiples.
inline int periodOf(const float *y, int n, int minLag, int maxLag, double threshold = 0.8)
{
    auto correlation = [&](int lag) {
        double sum = 0.0;
        double energyA = 0.0;
        double energyB = 0.0;
        for (int i = 0; i + lag < n; ++i) {
            sum += double(y[i]) * y[i + lag];
            energyA += double(y[i]) * y[i];
            energyB += double(y[i + lag]) * y[i + lag];
        }
        return energyA > 0 && energyB > 0 ? sum / std::sqrt(energyA * energyB) : 0.0;
    };
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double r = correlation(lag);
        if (r > threshold) {
            while (lag < maxLag) {
                const double next = correlation(lag + 1);
                if (next <= r)
                    break;
                r = next;
                ++lag;
            }
            return lag;
        }
    }
    return -1;
}

} // namespace psolatest

#include "InputResampler.h"

#include "LANES.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Lanes = float __attribute__((vector_size(16)));

double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

} // namespace

bool InputResampler::reset(int channels)
{
    width = std::max(channels, 1);
    // Tap k of phase p weighs the input at k - (Half - 1) - p / Phases frames from the output's
    // frame: a Kaiser-windowed sinc whose pass band reaches 0.32 of the rate flat to 1e-4 and
    // whose side lobes lie 90 dB down. Each phase sums to 1, so that no phase changes the level.
    constexpr double Cutoff = 0.41;
    constexpr double Beta = 9.0;
    table.assign(static_cast<std::size_t>(Phases + 1) * Taps, 0.0f);
    slopes.assign(static_cast<std::size_t>(Phases) * Taps, 0.0f);
    std::vector<double> phase(Taps);
    for (int p = 0; p <= Phases; ++p) {
        double sum = 0.0;
        for (int k = 0; k < Taps; ++k) {
            const double t = k - (Half - 1) - static_cast<double>(p) / Phases;
            const double x = 2.0 * Cutoff * t;
            const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double r = t / Half;
            const double window = std::fabs(r) >= 1.0 ? 0.0 : besselI0(Beta * std::sqrt(1.0 - r * r)) / besselI0(Beta);
            phase[static_cast<std::size_t>(k)] = sinc * window;
            sum += phase[static_cast<std::size_t>(k)];
        }
        for (int k = 0; k < Taps; ++k)
            table[static_cast<std::size_t>(p * Taps + k)] = static_cast<float>(phase[static_cast<std::size_t>(k)] / sum);
    }
    for (int p = 0; p < Phases; ++p)
        for (int k = 0; k < Taps; ++k)
            slopes[static_cast<std::size_t>(p * Taps + k)] =
                table[static_cast<std::size_t>((p + 1) * Taps + k)] - table[static_cast<std::size_t>(p * Taps + k)];
    // The input kept: the taps' span and a chunk of input beyond it.
    capacity = 4 * Taps;
    kept.assign(capacity * static_cast<std::size_t>(width), 0.0f);
    // The first frame out is the first frame in, with silence for the past.
    start = 0;
    held = Half - 1;
    fraction = 0.0;
    return true;
}

void InputResampler::process(const float *input, std::size_t frames, float *output, std::size_t room, double speed,
                             std::size_t *used, std::size_t *made)
{
    const std::size_t w = static_cast<std::size_t>(width);
    std::size_t in = 0, out = 0;
    while (out < room) {
        if (held < static_cast<std::size_t>(Taps)) {
            if (in == frames)
                break;
            // More input behind what is kept, the kept frames moved to the front first where
            // the end is reached.
            if (start + held == capacity) {
                std::memmove(kept.data(), kept.data() + start * w, held * w * sizeof(float));
                start = 0;
            }
            const std::size_t n = std::min(frames - in, capacity - start - held);
            std::memcpy(kept.data() + (start + held) * w, input + in * w, n * w * sizeof(float));
            held += n;
            in += n;
            continue;
        }
        // Where the output stands between two input frames, between two phases of the taps:
        // the sums at both phases' taps, and between them; four lanes at a time on one channel.
        const double at = fraction * Phases;
        const int p = std::min(static_cast<int>(at), Phases - 1);
        const float t = static_cast<float>(at - p);
        const float *base = table.data() + static_cast<std::size_t>(p) * Taps;
        const float *slope = slopes.data() + static_cast<std::size_t>(p) * Taps;
        const float *x = kept.data() + start * w;
        if (w == 1) {
            Lanes a = {}, b = {};
            for (int k = 0; k < Taps; k += 4) {
                const Lanes v = lanes::load<Lanes>(x + k);
                a += lanes::load<Lanes>(base + k) * v;
                b += lanes::load<Lanes>(slope + k) * v;
            }
            output[out] = ((a[0] + a[2]) + (a[1] + a[3])) + t * ((b[0] + b[2]) + (b[1] + b[3]));
        } else {
            for (std::size_t ch = 0; ch < w; ++ch) {
                float a = 0.0f, b = 0.0f;
                for (int k = 0; k < Taps; ++k) {
                    const float v = x[static_cast<std::size_t>(k) * w + ch];
                    a += base[k] * v;
                    b += slope[k] * v;
                }
                output[out * w + ch] = a + t * b;
            }
        }
        ++out;
        fraction += speed;
        const std::size_t step = static_cast<std::size_t>(fraction);
        fraction -= static_cast<double>(step);
        start += step;
        held -= step;
    }
    *used = in;
    *made = out;
}

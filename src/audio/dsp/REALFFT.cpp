#include "REALFFT.h"

#include <cmath>

REALFFT::REALFFT(int n)
    : points(n), half(n / 2), plan(n / 2), cosines(static_cast<size_t>(n / 2 + 1)),
      sines(static_cast<size_t>(n / 2 + 1)), scratch(static_cast<size_t>(n))
{
    for (int k = 0; k <= half; ++k) {
        const double angle = 6.283185307179586 * double(k) / double(n);
        cosines[size_t(k)] = static_cast<float>(std::cos(angle));
        sines[size_t(k)] = static_cast<float>(std::sin(angle));
    }
}

void REALFFT::forward(const float *input, float *bins)
{
    // The even and odd samples as the real and imaginary parts of one half-length signal.
    float *z = scratch.data();
    for (int i = 0; i < points; ++i)
        z[i] = input[i];
    plan.transform(z, -1);

    // Split the half-length spectrum Z into the spectra E of the even and O of the odd samples,
    // then X[k] = E[k] + e^(-2 pi i k/N) O[k].
    bins[0] = z[0] + z[1];
    bins[1] = 0.0f;
    bins[2 * half] = z[0] - z[1];
    bins[2 * half + 1] = 0.0f;
    for (int k = 1; k < half; ++k) {
        const float zr = z[2 * k], zi = z[2 * k + 1];
        const float cr = z[2 * (half - k)], ci = -z[2 * (half - k) + 1]; // conj Z[M-k]
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        // O = (Z - conj Z[M-k]) / 2i
        const float dr = 0.5f * (zr - cr), di = 0.5f * (zi - ci);
        const float orr = di, oi = -dr;
        const float wr = cosines[size_t(k)], wi = -sines[size_t(k)];
        bins[2 * k] = er + (wr * orr - wi * oi);
        bins[2 * k + 1] = ei + (wr * oi + wi * orr);
    }
}

void REALFFT::inverseReal(const float *bins, float *output)
{
    // The one-sided spectrum as a Hermitian one Y: Y[0] = re c[0], Y[k] = c[k]/2, Y[M] = re c[M].
    // Then Z[k] = (Y[k] + conj Y[M-k]) + i (Y[k] - conj Y[M-k]) e^(2 pi i k/N), and the
    // half-length inverse of Z holds y[2m] + i y[2m+1].
    float *z = scratch.data();
    auto yr = [&](int k) { return (k == 0 || k == half) ? bins[2 * k] : 0.5f * bins[2 * k]; };
    auto yi = [&](int k) { return (k == 0 || k == half) ? 0.0f : 0.5f * bins[2 * k + 1]; };
    for (int k = 0; k < half; ++k) {
        const float ar = yr(k), ai = yi(k);
        const float br = yr(half - k), bi = -yi(half - k); // conj Y[M-k]
        const float sr = ar + br, si = ai + bi;
        const float dr = ar - br, di = ai - bi;
        const float wr = cosines[size_t(k)], wi = sines[size_t(k)];
        const float tr = dr * wr - di * wi, ti = dr * wi + di * wr;
        // Z = S + i T
        z[2 * k] = sr - ti;
        z[2 * k + 1] = si + tr;
    }
    plan.transform(z, 1);
    for (int i = 0; i < points; ++i)
        output[i] = z[i];
}

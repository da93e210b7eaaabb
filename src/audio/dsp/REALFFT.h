#pragma once
// The two transforms of a phase-vocoder frame for real signals, each at the cost of one
// complex transform of half the length.
//
// forward: N real samples -> bins 0 .. N/2 of their N-point transform X[k] = sum x[n] e^(-2 pi i kn/N),
// interleaved (re, im), N + 2 floats.
// inverseReal: bins 0 .. N/2 of a one-sided spectrum c -> the real part of the unscaled N-point
// inverse transform of (c[0], .., c[N/2 - 1], (re c[N/2], 0), 0, .., 0), which is what the
// shifter's resynthesis keeps: y[n] = Re sum_{k<N/2} c[k] e^(+2 pi i kn/N) + re c[N/2] (-1)^n.
// The imaginary parts of bin 0 and bin N/2 do not reach the real part and are ignored.
//
// Both agree with the full complex transform to float rounding, not bit for bit.
// Construction allocates; the transforms allocate nothing.

#include <vector>

#include "FFTPLAN.h"

class REALFFT {
public:
    // n real points, a power of two of at least 4.
    explicit REALFFT(int n);

    void forward(const float *input, float *bins);
    void inverseReal(const float *bins, float *output);

    int size() const { return points; }

private:
    int points;
    int half;
    FFTPLAN plan;              // half-length complex transform
    std::vector<float> cosines; // cos(2 pi k / N), k = 0 .. N/2
    std::vector<float> sines;   // sin(2 pi k / N)
    std::vector<float> scratch; // N floats: N/2 complex values
};

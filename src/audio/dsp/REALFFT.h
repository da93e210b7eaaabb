#pragma once
// The two transforms of a phase-vocoder frame for real signals, by FFTW in single precision.
//
// forward: the N real samples in samples() -> bins 0 .. N/2 of their N-point transform
// X[k] = sum x[n] e^(-2 pi i kn/N), interleaved (re, im) in bins(), N + 2 floats.
// inverse: bins 0 .. N/2 of a Hermitian spectrum Y in bins() -> samples() = its unscaled
// N-point inverse y[n] = sum_{k<N} Y[k] e^(+2 pi i kn/N), with Y[N-k] = conj Y[k]; the imaginary
// parts of bin 0 and bin N/2 are taken as zero. The inverse overwrites bins().
//
// The plans are made by the constructor (FFTW's planner is not thread-safe; construction and
// destruction are serialised here), with FFTW_ESTIMATE, so that the same machine always picks
// the same algorithm and the results do not change from one run to the next. The transforms
// allocate nothing, take no lock and make no system call: safe on the audio thread. They agree
// with PHASEVOC::fft to float rounding, not bit for bit.

struct fftwf_plan_s;

class REALFFT {
public:
    // n real points, a power of two of at least 4.
    explicit REALFFT(int n);
    ~REALFFT();

    REALFFT(const REALFFT &) = delete;
    REALFFT &operator=(const REALFFT &) = delete;

    // N floats, aligned for the transform; the forward's input and the inverse's output.
    float *samples() { return timeData; }
    // N/2 + 1 complex bins, interleaved, with room for eight more bins beyond bin N/2, so that
    // eight-bin vectors that end past bin N/2 stay inside the buffer.
    float *bins() { return binData; }

    void forward();
    void inverse();

    // The same through caller arrays: input N samples to bins 0 .. N/2 (N + 2 floats); and the
    // real part of the unscaled inverse of a one-sided spectrum c (bins 0 .. N/2, interleaved):
    // y[n] = Re sum_{k<N/2} c[k] e^(+2 pi i kn/N) + re c[N/2] (-1)^n, the imaginary parts of
    // bin 0 and bin N/2 ignored.
    void forward(const float *input, float *spectrum);
    void inverseReal(const float *spectrum, float *output);

    int size() const { return points; }

private:
    int points;
    int half;
    float *timeData;
    float *binData;
    fftwf_plan_s *forwardPlan;
    fftwf_plan_s *inversePlan;
};

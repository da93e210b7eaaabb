#pragma once
// Spectrum of the plotting thread's snapshot: 1024 samples in, 512 levels in dB out.
//
// The samples are scaled to the 16-bit range and weighted by a sine window whose gain is chosen so
// that a voice lands in the plot's fixed 0 to 120 dB range. The transform is the odd-frequency real
// transform (bin k at (k + 1/2) fs / N) in single precision, built from the same tables as the
// double-precision one of the time-domain shifter, so both agree within float rounding.
//
// Plain C++ without Qt: all memory is taken by the constructor, analyse() allocates nothing and
// takes no lock. One call at a time.

class SpectrumAnalyzer
{
public:
    static constexpr int N = 1024;
    static constexpr int M = N / 2;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();

    SpectrumAnalyzer(const SpectrumAnalyzer &) = delete;
    SpectrumAnalyzer &operator=(const SpectrumAnalyzer &) = delete;

    // Fills levels[0 .. M-1] from N samples in -1 .. 1.
    void analyse(const float *samples);

    float *scaledInput;
    float *levels;
    int *swapPairs;
    float *stageCos;
    float *stageSin;
    float *splitCos;
    float *splitSin;
    int size;
    int halfSize;
    int quarterSize;
    int stageCount;
    int swapCount;
    float *re;
    float *im;
    float *decibels;
    float *power;
    float *window;
    float inputScale;

private:
    void transform();
};

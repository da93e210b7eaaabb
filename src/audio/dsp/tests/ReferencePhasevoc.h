#pragma once
// The frequency-domain shifter exactly as it stood before its frame arithmetic was vectorised
// and its transforms handed to FFTW: the reference the shifter's output is compared with. Kept
// here, beside the tests, and nowhere in the program.
//
// Same interface and results as that version of PHASEVOC, bit for bit: the same frame
// arithmetic (scalar, with the float library's atan2, cos and sin), the real-signal transforms
// built on the prepared radix-2 transform FFTPLAN. Asked to, it runs the same arithmetic on the
// program's FFTW transforms instead, which tells the transforms' rounding from the rest. The one
// step added since, the locking of phases to the resolved peaks, is the program's own PEAKLOCK
// between the phase sums and the resynthesis: what is compared is everything around it.

#include <vector>

#include "FFTPLAN.h"
#include "PEAKLOCK.h"
#include "REALFFT.h"

class ReferenceRealFft {
public:
    explicit ReferenceRealFft(int n);
    void forward(const float *input, float *bins);
    void inverseReal(const float *bins, float *output);

private:
    int points;
    int half;
    FFTPLAN plan;
    std::vector<float> cosines;
    std::vector<float> sines;
    std::vector<float> scratch;
};

class ReferencePhasevoc {
public:
    ReferencePhasevoc(int blockSize, int sampleRate, bool fftwTransforms = false);
    void process(const float *input, float *output, float factor);
    int blockSize() const { return halfSize; }

private:
    void processFrame(float factor);

    int sampleRate;
    int frameSize;
    int halfSize;
    int workSize;
    int latency;
    int hop;
    int oversampling;
    int fifoPos;
    float binWidth;
    float expectedStep;

    std::vector<float> inFifo;
    std::vector<float> outFifo;
    std::vector<float> window;
    std::vector<float> work;
    std::vector<float> anaMagn;
    std::vector<float> anaFreq;
    std::vector<float> lastPhase;
    std::vector<float> accum;
    std::vector<float> synMagn;
    std::vector<float> synFreq;
    std::vector<float> sumPhase;
    std::vector<int> synSource;
    PEAKLOCK peakLock;
    ReferenceRealFft landedTransform;
    REALFFT fftwTransform;
    bool useFftw;
    std::vector<float> frame;
};

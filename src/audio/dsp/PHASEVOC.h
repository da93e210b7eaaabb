#pragma once
// Frequency-domain pitch shifter: a short-time Fourier phase vocoder with four-fold overlap.
//
// It keeps a sliding frame of N = 2B input samples (B = the block the chain hands it per call)
// and every N/4 samples analyses the windowed frame, moves each bin to the bin nearest below
// factor times its index, scales the measured bin frequencies by the factor, resynthesises the
// frame with accumulated phases locked to the spectral peaks (PEAKLOCK.h) and overlap-adds it,
// windowed again, into an output accumulator.
//
// What callers may rely on:
//  - every process() call consumes and produces exactly B samples;
//  - the delay is exactly N = 2B samples: at factor 1 an impulse leaves 2B samples after it entered;
//  - output samples never exceed +-0.85;
//  - at factor 1 a steady sinusoid leaves with 1.5 times its amplitude (four squared Hann windows
//    a hop apart sum to 1.5), so a steady input above about 0.57 reaches the clip.
//
// All memory is allocated by the constructor; process() allocates nothing, takes no lock and
// makes no system call, so it is safe on the audio callback thread. Construction, reset and
// destruction belong to the thread that owns the object while no stream runs.

#include <vector>

#include "PEAKLOCK.h"
#include "REALFFT.h"
#include "SIMDLEVEL.h"

class PHASEVOC {
public:
    // blockSize B must make 2B a power of two (the chain passes 128, 256, 512 or 1024); any other
    // size is a configuration fault: one line on the standard error stream and the program ends.
    // simd chooses the vector instructions of the frame arithmetic; every level gives the same
    // output bit for bit (SIMDLEVEL.h), so only tests name one.
    PHASEVOC(int blockSize, int sampleRate, simdlevel::Level simd = simdlevel::best());
    ~PHASEVOC();

    PHASEVOC(const PHASEVOC &) = delete;
    PHASEVOC &operator=(const PHASEVOC &) = delete;

    // Clears every FIFO, the accumulator and the per-bin phases: afterwards the object behaves
    // exactly as a new one.
    void reset();

    // One block of B samples. input and output may be the same array: each input sample is read
    // before the output sample of the same index is written. factor is the frequency ratio and
    // must be positive (the chain passes 0.5 to 2; 1 leaves the pitch unchanged). A NaN or
    // non-positive factor is taken as 1, one beyond 1/16 .. 16 as that limit.
    void process(const float *input, float *output, float factor);

    // In-place radix-2 complex transform of n complex values stored as 2n interleaved floats;
    // sign -1 is the forward transform e^(-2 pi i kn/n), +1 the inverse. Neither direction scales.
    // n must be a power of two.
    static void fft(float *buffer, int n, int sign);

    int blockSize() const { return halfSize; }
    int rate() const { return sampleRate; }
    // Samples between input and output: N = 2B.
    int delay() const { return frameSize; }

private:
    void processFrame(float factor);
    // The per-bin loops of a frame, Width bins at a time: analysis of the spectrum into anaMagn,
    // anaFreq and lastPhase; synthesis of synMagn, synFreq and sumPhase into the spectrum.
    template <int Width>
    void analyse(const float *spectrum);
    template <int Width>
    void advancePhases();
    template <int Width>
    void synthesise(float *spectrum);
    void analyseAvx2(const float *spectrum);
    void advancePhasesAvx2();
    void synthesiseAvx2(float *spectrum);

    int sampleRate;
    int frameSize;   // N, analysis frame and transform length in complex points
    int halfSize;    // N/2 = B, analysed bins and samples per call
    int workSize;    // 2N, transform buffer and accumulator length
    int latency;     // N - N/4, input FIFO restart position after each frame
    int hop;         // N/4
    int oversampling;
    int fifoPos;
    float binWidth;
    float expectedStep;
    simdlevel::Level simd;
    // The per-bin arrays are rounded up to whole groups of eight bins, the widest vector.
    int paddedBins;

    std::vector<float> inFifo;
    std::vector<float> outFifo;
    std::vector<float> window;
    std::vector<float> anaMagn;
    std::vector<float> anaFreq;
    std::vector<float> lastPhase;
    std::vector<float> accum;
    std::vector<float> synMagn;
    std::vector<float> synFreq;
    std::vector<float> sumPhase;
    // Per target bin, the analysis bin whose phase and frequency it took (the highest source).
    std::vector<int> synSource;
    PEAKLOCK peakLock;
    // The frame's two transforms for real signals, by FFTW; they agree with fft() to float
    // rounding. Its buffers are the frame's: the windowed input, then the resynthesis, and the
    // spectrum in between.
    REALFFT transform;
};

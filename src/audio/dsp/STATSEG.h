#pragma once
// Segment analysis of the time-domain pitch shifter: windows a frame of N samples, takes its
// odd-frequency spectrum, its power in decibels and from that a cepstrum, whose eight strongest
// peaks from one period of the highest voice on become the pitch candidates.
//
// Per frame: fill frame with N samples, dirsegtrans(), logspec(N), read power if needed,
// pitchpeaks(), read the candidates. Everything is allocated by the constructor; the analysis
// allocates nothing and takes no lock.

#include <vector>

#include "SEGMENT.h"

class TRANSFORM;
class WINDOW;

class STATSEG : public SEGMENT {
public:
    static constexpr int maxPeaks = 8;

    explicit STATSEG(int n);

    STATSEG(const STATSEG &) = delete;
    STATSEG &operator=(const STATSEG &) = delete;

    // Windows frame and transforms it into spectrum when the transform is as long as the
    // segment; a segment 2, 4 or 8 times the transform is analysed as that many overlapping
    // sub-frames into subSpectrum. Any other pair of sizes, or a window of the wrong length, is a
    // configuration fault: a message on the standard error stream and the program ends (code 0).
    void dirsegtrans(const TRANSFORM &transform, const WINDOW &window);

    // power and logPower of the N/2 bins of spectrum (of subSpectrum when count is not N).
    // 0.0001 is added to every power so that a silent bin gives -40 dB, not minus infinity.
    void logspec(int count);

    // Cepstrum of logPower and its peaks from the start lag on: fills peakCount, peakFreqIndex
    // (N / lag) and peakValue, largest value first. frameLength is N.
    void pitchpeaks(const TRANSFORM &transform, float sampleRate, int frameLength);

    // Puts (value, lag) into a candidate table of maxPeaks entries ordered largest first: in
    // front of the first entry with a strictly smaller value, so after equal ones, the last entry
    // dropping out; freqIndex receives frameLength / lag. Empty entries hold 0, so only positive
    // values enter. Returns the new count of filled entries.
    static int insertPeak(double *values, double *freqIndex, int count, double value, int lag,
                          int frameLength);

    // The highest pitch a human voice speaks at, in Hz: a child's voice reaches about 500 Hz.
    static constexpr double highestPitch = 500.0;

    // First lag searched: the number of samples in one period of highestPitch, rounded, at any
    // rate (22 at 11025 Hz, 44 at 22050, 64 at 32000, 88 at 44100), at least 2.
    static int startLag(float sampleRate);

    int subSegments = 1;
    std::vector<double> frame;       // the frame; afterwards the powers, then the cepstrum
    std::vector<double> specRe;      // transform work; afterwards the peak search's smoothing
    std::vector<double> specIm;
    std::vector<double> spectrum;    // N/2 bins interleaved (re, im)
    std::vector<double> subSpectrum;
    std::vector<double> subFrame;
    std::vector<double> power;
    std::vector<double> logPower;
    int peakCount = 0;
    double peakFreqIndex[maxPeaks] = {};
    double peakValue[maxPeaks] = {};

private:
    static int walkPeaks(const double *re, int start, int half, int N, double *values, double *freqIndex,
                         int count);
    void transformInto(const TRANSFORM &transform, const double *samples, int n,
                       double *bins);
    static void fail(const char *message);
};

#pragma once
// Time-domain pitch shifter: pitch-synchronous overlap-add with cepstral pitch detection.
//
// Every block of B samples it analyses a frame of N = 2B samples (the previous block and this
// one), decides whether the frame is voiced and with which period, places analysis marks one
// period apart on the input and synthesis marks at the period scaled by the pitch factor, and
// rebuilds the voice by adding, at every synthesis mark, a two-sided grain of the input cut
// around the nearest analysis mark. Unvoiced frames pass through unchanged; the passage between
// voiced and unvoiced is cross-faded.
//
// What callers may rely on:
//  - every process() call consumes and produces exactly B samples;
//  - the output lags the input by exactly one block: a block that is unvoiced and follows an
//    unvoiced block comes out bit-exact as the previous input block;
//  - output samples never exceed +-0.85.
//
// All memory is allocated by the constructor; process() allocates nothing, takes no lock and
// makes no system call, so it is safe on the audio callback thread. Construction, reset and
// destruction belong to the thread that owns the object while no stream runs.

#include <vector>

#include "SIMDLEVEL.h"
#include "STATSEG.h"
#include "TRANSFORM.h"
#include "WINDOW.h"

class PSOLA {
public:
    // blockSize B must be a power of two of at most 1024 (the transform's limit): a bad size
    // ends the program with the transform's message. sampleRate is fs in Hz. simd chooses the
    // vector instructions of the alignment sums; every level gives the same output bit for bit
    // (SIMDLEVEL.h), so only tests name one.
    PSOLA(int blockSize, int sampleRate, simdlevel::Level simd = simdlevel::best());
    ~PSOLA();

    PSOLA(const PSOLA &) = delete;
    PSOLA &operator=(const PSOLA &) = delete;

    // Empties both histories and forgets every decision: afterwards the object behaves exactly
    // as a new one.
    void reset();

    // One block of B samples. input and output may be the same array (the block is copied
    // before any output is written). factor runs from -0.5 (one octave down) through 0
    // (unchanged) to 0.5 (one octave up); values beyond +-0.5 act as +-0.5.
    void process(const float *input, float *output, float factor);

    int blockSize() const { return blockLength; }
    int frameSize() const { return frameLength; }
    int rate() const { return sampleRate; }
    // Samples between input and output: one block.
    int delay() const { return blockLength; }
    // The longest period in samples, exclusive: a period of maxPeriod() - 1 or more is unvoiced.
    int maxPeriod() const { return maxPeriodLength; }
    float lowestPitch() const { return lowestPitchHz; }

    // Decisions of the last processed block, for diagnostics and the pitch display.
    bool voiced() const { return isVoiced; }
    int period() const { return pitchPeriod; }
    float frameEnergy() const { return energy; }
    int candidateCount() const { return candidates; }
    int candidatePeriod(int c) const { return candPeriod[c]; }
    float candidateMagnitude(int c) const { return candMagnitude[c]; }

    // Ratio of the chosen candidate's magnitude to the mean of the others' (+0.01); 0 with fewer
    // than two candidates. A frame below the peak threshold is unvoiced.
    static float peakiness(const float *magnitudes, int count, int best);

    static constexpr float scale = 32768.0f;
    static constexpr float halfWindowFactor = 0.15f;
    static constexpr int offsetStep = 4;
    static constexpr float peakThreshold = 1.2f;
    static constexpr float energyThreshold = 20.0f;
    static constexpr float onsetThreshold = 0.4f;
    static constexpr int historyLength = 3;
    static constexpr int maxCandidates = STATSEG::maxPeaks;
    // Vectors summed side by side in one group of grid offsets.
    static constexpr int maxGroupVectors = 8;

private:
    void analyse();
    // The alignment sums, Width lanes a vector: 4 on every processor, 8 in the AVX2 version.
    template <int Width>
    void alignCandidates();
    void alignCandidatesAvx2();
    template <int Width>
    void prepareAlignment();
    template <int Width, int Vectors>
    void alignGroup(int c, int Q, int h, int firstOffset, float &best);
    void chooseCandidate();
    void placeAnalysisMarks();
    void placeFirstSynthesisMark();
    void placeSynthesisMarks();
    void overlapAdd();
    void carry();

    // Adds the rectified frame over [max(centre - half, 0), min(centre + half, N - 1)] to sum,
    // one sample at a time, and the number of samples added to count.
    void addWindowSum(int centre, int half, float &sum, int &count) const;
    int clampPosition(int position) const;
    int halfLength(int localPeriod) const;
    const float *crossfadeEntry(int length) const;
    // The part of a grain after its mark, and the part before it.
    void addFadeOut(int analysisMark, int synthesisMark, int localPeriod, int *destStart,
                    int *destEnd, int *length);
    void addFadeIn(int analysisMark, int synthesisMark, int localPeriod);
    int localPeriodAfter(int mark) const;

    int sampleRate;
    int frameLength;   // N = 2B
    int blockLength;   // B
    int historySize;   // 3B
    float lowestPitchHz;
    int maxPeriodLength;
    simdlevel::Level simd;
    // First of the owned parts: a block size the transform refuses ends the program before
    // anything else is allocated for it.
    TRANSFORM transform;

    std::vector<float> inputHistory;
    std::vector<float> outputHistory;
    std::vector<double> scaledFrame;
    std::vector<float> rectifiedFrame;
    // The rectified frame with alignPad zeros on either side, as vectors of Width lanes: lane i
    // of entry p is padded sample p + 4 i. Lane i of a sum over entries is then the sum of the
    // window one grid step later than lane i - 1's, so Width neighbouring grid offsets are summed
    // by one vector addition, each lane in the order the offset would be summed alone. Adding
    // the padding's zeros to a sum of non-negative samples leaves it bit for bit as it was, so
    // windows reaching past the frame need no clipping. Room for eight lanes an entry.
    int alignPad = 0;
    std::vector<float> alignFrame;
    std::vector<float> paddedFrame;
    std::vector<float> alignScratch;
    STATSEG segment;
    WINDOW window;
    // Entry L (1 <= L <= B) holds L values falling from 1 toward 0; entry 0 is the single 0.5.
    // All entries lie one after another in one array.
    std::vector<float> crossfade;
    std::vector<int> crossfadeStart;

    float periodScale = 0.0f;
    float grainScale = 0.0f;
    bool isVoiced = false;
    bool wasVoiced = false;
    float energy = 0.0f;
    int candidates = 0;
    int bestCandidate = 0;
    int pitchPeriod = 0;
    int lastPeriod = 0;
    int gridStart = 0;
    float slope = 0.0f;
    int candPeriod[maxCandidates] = {};
    int candOffset[maxCandidates] = {};
    float candMagnitude[maxCandidates] = {};
    float candAlignment[maxCandidates] = {};
    float candRelMagnitude[maxCandidates] = {};
    float candContinuity[maxCandidates] = {};
    int periodHistory[historyLength] = {};
    std::vector<int> analysisMarks;
    std::vector<float> markEnergy;
    int markCount = 0;
    int lastMark = 0;
    std::vector<int> synthesisMarks;
    std::vector<int> markMap;
    int lastSynthesis = 0;
    int firstGrain = 0;

    // Carried to the next block, relative to its frame (minus B).
    int carryAnalysis = 0;
    int carrySynthesis = 0;
    int carryPeriod = 0;
    int carryGrid = 0;
};

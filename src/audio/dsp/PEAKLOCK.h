#pragma once
// Phase locking of the frequency-domain shifter's bins to the spectral peaks they belong to.
//
// A steady partial covers several neighbouring bins, whose phases in one frame stand in a fixed
// relation: referred to the frame's centre they are equal (opposite in a side lobe). Each bin
// accumulating its own phase from its frequency keeps that relation only up to the turns the
// accumulation cannot tell apart, and moving bins by a factor below one scales those turns into
// half turns: after a transient two bins of one partial may add or cancel, and the level of a
// steady sound jumps until the next transient. Here only the peaks keep their accumulated phase;
// every other bin takes its peak's phase plus the relation its source bin had to the peak's
// source in the analysis, referred to the frame centre on both sides. A partial then always
// leaves with the shape it came in with, whatever the factor.
//
// The region of a peak reaches to the smallest magnitude between it and the next peak. Only
// peaks the analysis resolved are locked (agreement and resolvedSpacing below); the bins of the
// others keep their accumulated phases.
//
// Everything is allocated by the constructor; lock() allocates nothing, takes no lock and makes
// no system call.

#include <vector>

class PEAKLOCK {
public:
    // bins: the number of bins locked (N/2); binWidth: the bins' spacing in the unit of the
    // frequencies handed to lock().
    PEAKLOCK(int bins, float binWidth);

    PEAKLOCK(const PEAKLOCK &) = delete;
    PEAKLOCK &operator=(const PEAKLOCK &) = delete;

    // analysisMagnitude[k], analysisPhase[k]: this frame's analysed bins; magnitude[t]: the
    // shifted magnitudes; source[t]: the analysis bin whose phase stands for target bin t
    // (meaningful where magnitude[t] > 0); phase[t]: the accumulated synthesis phases, which
    // leave locked (within -pi .. pi where changed). Bins of zero magnitude keep their phase.
    void lock(const float *analysisMagnitude, const float *analysisFrequency, const float *analysisPhase,
              const float *magnitude, const int *source, float *phase);

    // A peak is locked only where the analysis resolved it as one partial: its two neighbouring
    // bins measure its frequency within agreement bins, and no other analysis peak above
    // neighbourShare of its magnitude stands within resolvedSpacing bins, the width of the Hann
    // window's main lobe. Unresolved harmonics (a low voice in a short frame) share their bins,
    // and locking them would copy the frame's pulses in time rather than shift their pitch.
    static constexpr float agreement = 0.5f;
    static constexpr int resolvedSpacing = 4;
    static constexpr float neighbourShare = 0.1f;

private:
    // Fills peaks with the local maxima of magnitude, ascending; returns their number.
    int findPeaks(const float *magnitude);
    // The last bin of peak i's region: the smallest magnitude before the next peak.
    int regionEnd(const float *magnitude, int i, int count) const;
    void markResolved(const float *analysisMagnitude, const float *analysisFrequency);
    static void lockRegion(int first, int last, int p, const float *magnitude, const int *source,
                           const float *analysisPhase, float *phase);

    int binCount;
    float binWidth;
    std::vector<int> peaks;
    // Per analysis bin: it lies in the region of a resolved peak.
    std::vector<unsigned char> resolvedBin;
};

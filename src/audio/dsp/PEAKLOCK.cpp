/*
 * Sets the phases of the bins around each spectral peak from that peak's phase, only where the
 * peak comes from a partial the analysis frame resolved as a single one. markResolved marks
 * analysis bins region by region; lock then finds the synthesis peaks, looks up each one's
 * analysis bin through source, and lockRegion rewrites that region's phases. Both passes share the
 * peaks buffer, so markResolved must finish before the second findPeaks overwrites it.
 */
#include "PEAKLOCK.h"

#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 6.283185307179586;

} // namespace

PEAKLOCK::PEAKLOCK(int bins, float width)
    : binCount(bins), binWidth(width), peaks(std::size_t(bins > 0 ? bins : 0)), resolvedBin(std::size_t(bins > 0 ? bins : 0))
{
}

// A peak beats its left neighbour strictly and its right one or equally, so of the plateau 1, 3,
// 3, 2 only the first 3 counts; zero bins never count.
int PEAKLOCK::findPeaks(const float *magnitude)
{
    const int bins = binCount;
    int count = 0;
    for (int t = 0; t < bins; ++t) {
        const float m = magnitude[t];
        if (m > 0.0f && (t == 0 || m > magnitude[t - 1]) && (t == bins - 1 || m >= magnitude[t + 1]))
            peaks[std::size_t(count++)] = t;
    }
    return count;
}

// A region ends at the lowest bin before the next peak, the leftmost on ties: peaks at 2 and 6
// over 4, 1, 1 end it at 4. The last peak's region reaches the top bin.
int PEAKLOCK::regionEnd(const float *magnitude, int i, int count) const
{
    if (i + 1 >= count)
        return binCount - 1;
    const int next = peaks[std::size_t(i + 1)];
    int last = peaks[std::size_t(i)];
    for (int t = last + 1; t < next; ++t)
        if (magnitude[t] < magnitude[last])
            last = t;
    return last;
}

void PEAKLOCK::markResolved(const float *analysisMagnitude, const float *analysisFrequency)
{
    const int count = findPeaks(analysisMagnitude);
    int first = 0;
    for (int i = 0; i < count; ++i) {
        const int p = peaks[std::size_t(i)];
        // The bins of one partial's main lobe all measure its frequency; where two harmonics share
        // the lobe, each bin leans toward the nearer one.
        const float f = analysisFrequency[p];
        bool one = true;
        for (int k = p - 1; k <= p + 1; k += 2)
            if (k >= 0 && k < binCount)
                one = one && std::fabs(analysisFrequency[k] - f) <= agreement * binWidth;
        // Nor does another peak of some strength stand within the lobe's width.
        const float floor = analysisMagnitude[p] * neighbourShare;
        for (int j = i - 1; one && j >= 0 && p - peaks[std::size_t(j)] < resolvedSpacing; --j)
            one = !(analysisMagnitude[peaks[std::size_t(j)]] > floor);
        for (int j = i + 1; one && j < count && peaks[std::size_t(j)] - p < resolvedSpacing; ++j)
            one = !(analysisMagnitude[peaks[std::size_t(j)]] > floor);
        const int last = regionEnd(analysisMagnitude, i, count);
        for (int k = first; k <= last; ++k)
            resolvedBin[std::size_t(k)] = one;
        first = last + 1;
    }
    // Runs only when no peak was found, since the last region ends at the top bin; then no bin is
    // resolved.
    for (int k = first; k < binCount; ++k)
        resolvedBin[std::size_t(k)] = false;
}

void PEAKLOCK::lock(const float *analysisMagnitude, const float *analysisFrequency, const float *analysisPhase,
                    const float *magnitude, const int *source, float *phase)
{
    markResolved(analysisMagnitude, analysisFrequency);
    const int count = findPeaks(magnitude);
    int first = 0;
    for (int i = 0; i < count; ++i) {
        const int p = peaks[std::size_t(i)];
        const int last = regionEnd(magnitude, i, count);
        if (resolvedBin[std::size_t(source[p])])
            lockRegion(first, last, p, magnitude, source, analysisPhase, phase);
        first = last + 1;
    }
}

void PEAKLOCK::lockRegion(int first, int last, int p, const float *magnitude, const int *source,
                          const float *analysisPhase, float *phase)
{
    const int kp = source[p];
    const double peakPhase = double(phase[p]);
    const double peakAnalysis = double(analysisPhase[kp]);
    for (int t = first; t <= last; ++t) {
        if (t == p || !(magnitude[t] > 0.0f))
            continue;
        const int kt = source[t];
        // Referred to the frame centre a bin's phase moves by pi per bin: remove that on the
        // analysis side, put it back on the synthesis side.
        const bool halfTurn = (((t - p) - (kt - kp)) & 1) != 0;
        double locked = peakPhase + (double(analysisPhase[kt]) - peakAnalysis) + (halfTurn ? Pi : 0.0);
        // Wraps into [-pi, pi): 4 becomes 4 − 2pi, about -2.28.
        locked -= TwoPi * std::floor(locked / TwoPi + 0.5);
        phase[t] = static_cast<float>(locked);
    }
}

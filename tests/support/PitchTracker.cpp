/*
 * Estimates a pitch for each frame by the YIN method. run slides a window over the samples one hop
 * at a time and gives 0 for frames that are too quiet. For the rest it computes the cumulative
 * mean normalised difference at each lag. It takes the first dip below the threshold, or in
 * trackBest the smallest value anywhere, and refines that lag with a parabola. medianPitch uses
 * track's nonzero results.
 */
#include "PitchTracker.h"

#include <algorithm>
#include <cmath>

// At 22050 Hz the hop is 0.0116*22050/2 = 127 samples and maxLag is 22050/50 + 1 = 442. minLag is
// at least 2.
PitchTracker::PitchTracker(int sampleRate, double lowestHz, double highestHz, double windowSeconds,
                           double largestDifference)
    : rate(sampleRate),
      threshold(largestDifference),
      window(static_cast<int>(windowSeconds * sampleRate)),
      hop(std::max(1, static_cast<int>(0.0116 * sampleRate / 2))),
      minLag(std::max(2, static_cast<int>(sampleRate / highestHz))),
      maxLag(static_cast<int>(sampleRate / lowestHz) + 1)
{
}

std::vector<double> PitchTracker::track(const std::vector<float> &x) const
{
    return run(x, false);
}

std::vector<double> PitchTracker::trackBest(const std::vector<float> &x) const
{
    return run(x, true);
}

std::vector<double> PitchTracker::run(const std::vector<float> &x, bool fallback) const
{
    std::vector<double> pitches;
    // Frames read up to f[window-1+maxLag+1], so a signal shorter than span yields no frames at
    // all.
    const size_t span = static_cast<size_t>(window + maxLag + 2);
    if (x.size() < span)
        return pitches;
    double loudest = 0.0;
    for (float v : x)
        loudest = std::max(loudest, double(std::fabs(v)));
    std::vector<double> d(static_cast<size_t>(maxLag) + 2);
    for (size_t start = 0; start + span <= x.size(); start += static_cast<size_t>(hop)) {
        const float *f = x.data() + start;
        double energy = 0.0;
        for (int j = 0; j < window; ++j)
            energy += double(f[j]) * f[j];
        // A frame whose RMS is under 2% of the whole signal's peak counts as quiet.
        if (std::sqrt(energy / window) < 0.02 * loudest) {
            pitches.push_back(0.0);
            continue;
        }
        // Cumulative mean normalised difference.
        d[0] = 1.0;
        double running = 0.0;
        // d is filled up to maxLag+1 so that interpolating at best == maxLag can still read c.
        for (int lag = 1; lag <= maxLag + 1; ++lag) {
            double sum = 0.0;
            for (int j = 0; j < window; ++j) {
                const double e = double(f[j]) - f[j + lag];
                sum += e * e;
            }
            running += sum;
            // Dividing by running/lag compares this lag's difference with the mean over the lags
            // so far. If every difference is zero, the value is 1.
            d[size_t(lag)] = running > 0.0 ? sum * lag / running : 1.0;
        }
        int best = -1;
        for (int lag = minLag; lag <= maxLag; ++lag) {
            if (d[size_t(lag)] < threshold) {
                // Once the threshold is crossed, this walks on down to the bottom of that dip.
                while (lag + 1 <= maxLag && d[size_t(lag + 1)] < d[size_t(lag)])
                    ++lag;
                best = lag;
                break;
            }
        }
        if (best < 0 && fallback) {
            best = minLag;
            for (int lag = minLag + 1; lag <= maxLag; ++lag)
                if (d[size_t(lag)] < d[size_t(best)])
                    best = lag;
        }
        if (best < 0) {
            pitches.push_back(0.0);
            continue;
        }
        const double a = d[size_t(best - 1)], b = d[size_t(best)], c = d[size_t(best + 1)];
        const double denominator = a - 2.0 * b + c;
        // Gives the vertex offset of the parabola through the three points. For a=0.3, b=0.1,
        // c=0.2 the offset is 0.5*0.1/0.3 ≈ 0.17 lag.
        const double shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
        pitches.push_back(rate / (best + std::clamp(shift, -1.0, 1.0)));
    }
    return pitches;
}

double PitchTracker::medianPitch(const std::vector<float> &signal) const
{
    std::vector<double> voiced;
    for (double p : track(signal))
        if (p > 0.0)
            voiced.push_back(p);
    if (voiced.empty())
        return 0.0;
    // With an even count, this picks the upper of the two middle values.
    std::nth_element(voiced.begin(), voiced.begin() + voiced.size() / 2, voiced.end());
    return voiced[voiced.size() / 2];
}

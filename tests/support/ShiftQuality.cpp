/*
 * Turns a pitch shifter's output into numbers: the share of voiced input frames shifted by the
 * right ratio, the tone's level between bursts, and the overall level change.
 */
#include "ShiftQuality.h"

#include "PitchTracker.h"
#include "TestVoices.h"

#include <algorithm>
#include <cmath>

namespace ShiftQuality {

double rightShare(const std::vector<float> &input, const std::vector<float> &output, int delay, double ratio,
                  int sampleRate)
{
    const PitchTracker tracker(sampleRate, 40.0, 1000.0);
    const std::vector<double> in = tracker.track(input);
    std::vector<float> aligned;
    // A negative delay, or one past the output's end, leaves aligned empty. No frame can then
    // match, so the share is 0.
    if (delay >= 0 && std::size_t(delay) < output.size())
        aligned.assign(output.begin() + delay, output.end());
    const std::vector<double> out = tracker.trackBest(aligned);
    // This is the requested shift in cents; a ratio of 2 wants 1200. For example, 200 Hz in and
    // 396 Hz out gives about 1182 cents, 18 off, which is within tolerance.
    const double wanted = 1200.0 * std::log2(ratio);
    int voiced = 0;
    int right = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] <= 0.0)
            continue;
        ++voiced;
        if (i < out.size() && out[i] > 0.0 && std::fabs(1200.0 * std::log2(out[i] / in[i]) - wanted) <= toleranceCents)
            ++right;
    }
    return voiced > 0 ? double(right) / voiced : 0.0;
}

std::vector<double> toneLevels(const std::vector<float> &output, int delay, int sampleRate, double seconds)
{
    const double reference = 0.25 / std::sqrt(2.0);
    std::vector<double> levels;
    for (int segment = 0;; ++segment) {
        // The first window starts at 0.1 s because no burst comes before it. Later windows skip
        // the burst and 80 ms after it.
        const double start = segment == 0 ? 0.1 : segment * TestVoices::burstPeriod + TestVoices::burstLength + 0.08;
        const double end = (segment + 1) * TestVoices::burstPeriod - 0.01;
        const std::size_t first = std::size_t(start * sampleRate) + std::size_t(std::max(delay, 0));
        const std::size_t last = std::size_t(end * sampleRate) + std::size_t(std::max(delay, 0));
        if (last > output.size() || end > seconds)
            break;
        double sum = 0.0;
        for (std::size_t n = first; n < last; ++n)
            sum += double(output[n]) * output[n];
        const double rms = std::sqrt(sum / double(last - first));
        // The floor keeps a silent window at about -165 dB rather than minus infinity.
        levels.push_back(20.0 * std::log10(std::max(rms, 1e-9) / reference));
    }
    return levels;
}

double levelRange(const std::vector<double> &levels)
{
    if (levels.empty())
        return 0.0;
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    return *high - *low;
}

double levelRatioDb(const std::vector<float> &input, const std::vector<float> &output)
{
    double a = 0.0, b = 0.0;
    for (float v : input)
        a += double(v) * v;
    for (float v : output)
        b += double(v) * v;
    // Total energies are compared, and a silent side gives -200.
    if (a <= 0.0 || b <= 0.0)
        return -200.0;
    return 10.0 * std::log10(b / a);
}

} // namespace ShiftQuality

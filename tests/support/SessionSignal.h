#pragma once
// What a listener hears through the engine over a session, from one recording of its input and
// its output on one clock: the heard delay over time and the dropouts.
//
// The input is a steady tone with short noise bursts at random intervals. The tone shows the
// dropouts: the output falling below a quarter of the tone's level for longer than 5 ms. The
// bursts show the delay: in a window of several bursts, the lag at which the output's
// high-frequency envelope lines up best with the input's (the tone has almost none), refined on
// the waveforms where they still match (the time-domain method moves the noise about within its
// periods, so there only the envelope counts).
//
// Plain C++ on float vectors: the recording comes from a PulseAudio rig, the analysis has no
// audio library in it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

class SessionSignal
{
public:
    static constexpr double ToneHz = 400.0;
    static constexpr float ToneLevel = 0.2f;
    static constexpr float BurstLevel = 0.3f;
    static constexpr double BurstMs = 20.0;

    SessionSignal(int sampleRate, double seconds, unsigned int seed = 7) : rate(sampleRate)
    {
        const std::int64_t length = static_cast<std::int64_t>(seconds * rate);
        samples.resize(static_cast<size_t>(length));
        for (std::int64_t i = 0; i < length; ++i)
            samples[static_cast<size_t>(i)] =
                ToneLevel * static_cast<float>(std::sin(2.0 * M_PI * ToneHz * static_cast<double>(i) / rate));
        std::mt19937 random(seed);
        // 0.4 to 0.9 s apart, no two alike: only the true lag lines every burst up at once.
        std::uniform_int_distribution<int> gap(rate * 4 / 10, rate * 9 / 10);
        std::uniform_real_distribution<float> noise(-BurstLevel, BurstLevel);
        const std::int64_t burst = static_cast<std::int64_t>(BurstMs * rate / 1000.0);
        for (std::int64_t at = rate / 2; at + burst < length; at += gap(random)) {
            bursts.push_back(at);
            for (std::int64_t i = 0; i < burst; ++i)
                samples[static_cast<size_t>(at + i)] += noise(random);
        }
    }

    const int rate;
    std::vector<float> samples;
    std::vector<std::int64_t> bursts;
};

class SessionAnalysis
{
public:
    struct Window
    {
        double seconds = 0.0;  // start of the window, in seconds of the input
        double delayMs = NAN;  // NaN where the bursts did not come back (a dropout, silence)
    };

    struct Dropout
    {
        double seconds = 0.0;  // where it began, in seconds of the input
        double ms = 0.0;
    };

    // input and output: the two channels of the recording, sample for sample on one clock.
    // inputStart: the recording's index of the input's sample 0 (found with locateInput), and
    // inputScale the input's samples per recorded sample (1 on one clock; a capture clock that
    // runs fast by ppm gives 1 + ppm / 1e6).
    SessionAnalysis(const SessionSignal &signal, const std::vector<float> &output, std::int64_t inputStart,
                    double inputScale = 1.0)
        : signal(signal), output(output), start(inputStart), scale(inputScale)
    {
        hop = std::max(1, signal.rate / 2000);
        inputEnvelope = highEnvelope(signal.samples);
        outputEnvelope = highEnvelope(output);
    }

    // The recording's index of the input's sample 0: where the input channel lines up with the
    // signal played; -1 when it is not there.
    static std::int64_t locateInput(const SessionSignal &signal, const std::vector<float> &inputChannel)
    {
        const std::int64_t n = static_cast<std::int64_t>(inputChannel.size());
        const std::int64_t burst = static_cast<std::int64_t>(SessionSignal::BurstMs * signal.rate / 1000.0);
        // Bursts as the envelope of the difference signal, where the tone hardly shows.
        std::vector<float> energy(inputChannel.size(), 0.0f);
        for (std::int64_t i = 1; i < n; ++i) {
            const float d = inputChannel[static_cast<size_t>(i)] - inputChannel[static_cast<size_t>(i - 1)];
            energy[static_cast<size_t>(i)] = d * d;
        }
        const size_t use = std::min<size_t>(signal.bursts.size(), 8);
        std::int64_t best = -1;
        double bestSum = 0.0;
        const std::int64_t step = std::max<std::int64_t>(1, burst / 4);
        for (std::int64_t lag = 0; lag + signal.bursts[use - 1] + burst < n; lag += step) {
            double sum = 0.0;
            for (size_t b = 0; b < use; ++b)
                for (std::int64_t i = 0; i < burst; i += 4)
                    sum += energy[static_cast<size_t>(lag + signal.bursts[b] + i)];
            if (sum > bestSum) {
                bestSum = sum;
                best = lag;
            }
        }
        if (best < 0)
            return -1;
        // To the sample: the waveforms match exactly.
        std::int64_t exact = best;
        double exactSum = -1e30;
        for (std::int64_t lag = std::max<std::int64_t>(0, best - step); lag <= best + step; ++lag) {
            double sum = 0.0;
            for (size_t b = 0; b < use; ++b)
                for (std::int64_t i = 0; i < burst && lag + signal.bursts[b] + i < n; ++i)
                    sum += static_cast<double>(signal.samples[static_cast<size_t>(signal.bursts[b] + i)])
                           * inputChannel[static_cast<size_t>(lag + signal.bursts[b] + i)];
            if (sum > exactSum) {
                exactSum = sum;
                exact = lag;
            }
        }
        return exact;
    }

    // The heard delay over windows of windowSeconds of input, one every stepSeconds, looked for
    // between 0 and longestMs.
    std::vector<Window> delays(double windowSeconds, double stepSeconds, double longestMs = 1500.0) const
    {
        std::vector<Window> out;
        const double inputSeconds = static_cast<double>(signal.samples.size()) / signal.rate;
        const std::int64_t longest = static_cast<std::int64_t>(longestMs * signal.rate / 1000.0) / hop;
        for (double from = 0.0; from + windowSeconds <= inputSeconds; from += stepSeconds) {
            Window w;
            w.seconds = from;
            std::vector<std::int64_t> in;
            for (std::int64_t at : signal.bursts)
                if (at >= from * signal.rate && at < (from + windowSeconds) * signal.rate)
                    in.push_back(at);
            if (in.size() >= 3)
                w.delayMs = windowDelay(in, longest);
            out.push_back(w);
        }
        return out;
    }

    // Dropouts of the output between these two times of the input: runs of it below a quarter
    // of the tone's level that last longer than shortestMs.
    std::vector<Dropout> dropouts(double fromSeconds, double toSeconds, double shortestMs = 5.0) const
    {
        return dropoutsOf(output, fromSeconds, toSeconds, shortestMs);
    }

    // The same of the input as recorded (on one clock): a rig whose player fell behind.
    std::vector<Dropout> inputDropouts(const std::vector<float> &inputChannel, double fromSeconds, double toSeconds) const
    {
        return dropoutsOf(inputChannel, fromSeconds, toSeconds, 5.0);
    }

private:
    std::vector<Dropout> dropoutsOf(const std::vector<float> &channel, double fromSeconds, double toSeconds,
                                    double shortestMs) const
    {
        std::vector<Dropout> found;
        const int rate = signal.rate;
        // The tone's level at the output: the median peak over windows of one period.
        const std::int64_t period = static_cast<std::int64_t>(std::ceil(rate / SessionSignal::ToneHz));
        const std::int64_t step = std::max(1, rate / 1000);
        std::vector<float> peaks;
        for (std::int64_t i = 0; i + period < static_cast<std::int64_t>(channel.size()); i += step) {
            float p = 0.0f;
            for (std::int64_t k = 0; k < period; ++k)
                p = std::max(p, std::fabs(channel[static_cast<size_t>(i + k)]));
            peaks.push_back(p);
        }
        if (peaks.empty())
            return found;
        const std::int64_t first = std::max<std::int64_t>(0, recordedIndex(fromSeconds * rate) / step);
        const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(peaks.size()),
                                                          recordedIndex(toSeconds * rate) / step);
        if (last <= first)
            return found;
        std::vector<float> sorted(peaks.begin() + first, peaks.begin() + last);
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        const float level = sorted[sorted.size() / 2];
        // A peak window spans a period: a gap of g ms leaves g minus a period of low windows.
        const double periodMs = 1000.0 * static_cast<double>(period) / rate;
        std::int64_t runStart = -1;
        for (std::int64_t i = first; i <= last; ++i) {
            const bool low = i < last && peaks[static_cast<size_t>(i)] < 0.25f * level;
            if (low && runStart < 0)
                runStart = i;
            if (!low && runStart >= 0) {
                const double ms = 1000.0 * static_cast<double>((i - runStart) * step) / rate + periodMs;
                if (ms > shortestMs) {
                    Dropout d;
                    d.seconds = inputSecondsAt(runStart * step);
                    d.ms = ms;
                    found.push_back(d);
                }
                runStart = -1;
            }
        }
        return found;
    }

    std::vector<float> highEnvelope(const std::vector<float> &x) const
    {
        std::vector<float> e(x.size() / static_cast<size_t>(hop) + 1, 0.0f);
        for (size_t i = 1; i < x.size(); ++i) {
            const float d = x[i] - x[i - 1];
            e[i / static_cast<size_t>(hop)] += d * d;
        }
        return e;
    }

    std::int64_t recordedIndex(double inputIndex) const
    {
        return start + static_cast<std::int64_t>(inputIndex / scale);
    }

    double inputSecondsAt(std::int64_t recorded) const
    {
        return static_cast<double>(recorded - start) * scale / signal.rate;
    }

    // The lag (in hops, then samples) at which the output's envelope lines up with the bursts
    // of the window; NaN when they are not there.
    double windowDelay(const std::vector<std::int64_t> &in, std::int64_t longestHops) const
    {
        const std::int64_t burstHops =
            static_cast<std::int64_t>(SessionSignal::BurstMs * signal.rate / 1000.0) / hop + 2;
        const std::int64_t outHops = static_cast<std::int64_t>(outputEnvelope.size());
        double best = -1.0;
        std::int64_t bestLag = -1;
        double total = 0.0;
        int counted = 0;
        for (std::int64_t lag = 0; lag < longestHops; ++lag) {
            double sum = 0.0;
            for (std::int64_t at : in) {
                const std::int64_t o = recordedIndex(static_cast<double>(at)) / hop + lag;
                const std::int64_t s = at / hop;
                for (std::int64_t k = 0; k < burstHops; ++k) {
                    if (o + k < 0 || o + k >= outHops)
                        continue;
                    sum += static_cast<double>(inputEnvelope[static_cast<size_t>(s + k)])
                           * outputEnvelope[static_cast<size_t>(o + k)];
                }
            }
            total += sum;
            ++counted;
            if (sum > best) {
                best = sum;
                bestLag = lag;
            }
        }
        // The bursts must stand out well above the average line-up.
        if (bestLag < 0 || counted == 0 || best < 8.0 * total / counted)
            return NAN;
        // Within two hops of it, the waveforms' difference signals to the sample, where they
        // still match; otherwise the envelope's lag.
        const std::int64_t burst = static_cast<std::int64_t>(SessionSignal::BurstMs * signal.rate / 1000.0);
        const std::int64_t n = static_cast<std::int64_t>(output.size());
        std::int64_t exact = bestLag * hop;
        double exactSum = 0.0;
        double energy = 0.0;
        for (std::int64_t lag = (bestLag - 2) * hop; lag <= (bestLag + 2) * hop; ++lag) {
            double sum = 0.0;
            double e = 0.0;
            for (std::int64_t at : in) {
                const std::int64_t o = recordedIndex(static_cast<double>(at)) + lag;
                for (std::int64_t k = 1; k < burst; ++k) {
                    if (o + k < 1 || o + k >= n)
                        continue;
                    const double a = signal.samples[static_cast<size_t>(at + k)] - signal.samples[static_cast<size_t>(at + k - 1)];
                    const double b = output[static_cast<size_t>(o + k)] - output[static_cast<size_t>(o + k - 1)];
                    sum += a * b;
                    e += b * b;
                }
            }
            if (sum > exactSum) {
                exactSum = sum;
                exact = lag;
                energy = e;
            }
        }
        double inputEnergy = 0.0;
        for (std::int64_t at : in)
            for (std::int64_t k = 1; k < burst; ++k) {
                const double a = signal.samples[static_cast<size_t>(at + k)] - signal.samples[static_cast<size_t>(at + k - 1)];
                inputEnergy += a * a;
            }
        const double correlation = energy > 0.0 ? exactSum / std::sqrt(energy * inputEnergy) : 0.0;
        const std::int64_t lag = correlation > 0.5 ? exact : bestLag * hop + hop / 2;
        return 1000.0 * static_cast<double>(lag) / signal.rate;
    }

    const SessionSignal &signal;
    const std::vector<float> &output;
    std::int64_t start;
    double scale;
    int hop = 1;
    std::vector<float> inputEnvelope;
    std::vector<float> outputEnvelope;
};

#pragma once
// The desktop stream's pump (StreamPump, with its LatencyKeeper) on a made-up timeline of two
// clocks: the input device captures a signal of continuous time at rate * (1 + ppm / 1e6) by
// the output device's clock and delivers it in pieces; the output device drains its queue at
// rate. Every block the pump writes is kept, so that what the listener hears of the drift's
// correction can be measured on it (PartialResidue.h).
//
// The signal is a function of the capture's time in seconds, sampled at the input's clock:
// what a microphone hears is the same sound whatever its clock, only its samples fall at other
// moments.
//
// Plain C++ on the real pump; shared by its tests and the drift report (bench/DriftReport.cpp).

#include "StreamPump.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

struct DriftTimeline
{
    int rate = 48000;
    int period = 512;
    // The frames the output's queue is filled to at the start, and the pump's expectation.
    int queue = 1536;
    double ppm = 100.0;
    // Frames the input device delivers at a time, and how late each piece may come.
    int fragment = 240;
    double jitterMs = 1.0;
    double seconds = 20.0;
    std::function<double(double)> signal;

    // What came out: every block written, one after the other; and what the pump did.
    struct Outcome
    {
        std::vector<float> output;
        int target = 0;
        int jumps = 0;
        std::int64_t framesDropped = 0;
        std::int64_t framesRepeated = 0;
        double framesResampled = 0.0;
        // When the first block was written (s): the output plays from then on, its queue's
        // silence first.
        double firstWriteAt = 0.0;
        // The frames held before each block, and when (s).
        std::vector<std::pair<double, std::int64_t>> held;
    };

    Outcome run() const
    {
        Outcome out;
        StreamPump pump;
        pump.reset(rate, period, 1, queue, static_cast<std::size_t>(rate) * 2);

        struct Output final : StreamPump::Output
        {
            bool queued(std::int64_t *frames) override
            {
                *frames = static_cast<std::int64_t>(std::floor(queue));
                held->emplace_back(now, *frames + static_cast<std::int64_t>(pump->heldInput()));
                return true;
            }
            bool write(const float *input) override
            {
                if (!playing) {
                    // Silence in front, as the stream fills its queue before it plays, short of
                    // what the pump delays the input by.
                    queue = std::max(0, fill - blockFrames - pump->latency());
                    kept->insert(kept->end(), static_cast<std::size_t>(queue), 0.0f);
                    playing = true;
                    *firstWriteAt = now;
                }
                kept->insert(kept->end(), input, input + blockFrames);
                queue += blockFrames;
                return true;
            }
            std::vector<float> *kept = nullptr;
            const StreamPump *pump = nullptr;
            std::vector<std::pair<double, std::int64_t>> *held = nullptr;
            double now = 0.0;
            double *firstWriteAt = nullptr;
            int blockFrames = 0;
            int fill = 0;
            double queue = 0.0;
            bool playing = false;
        } output;
        output.kept = &out.output;
        output.pump = &pump;
        output.held = &out.held;
        output.firstWriteAt = &out.firstWriteAt;
        output.blockFrames = period;
        output.fill = queue;
        out.output.reserve(static_cast<std::size_t>(rate * (seconds + 1.0)));

        const double inputRate = rate * (1.0 + ppm / 1e6);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> late(0.0, jitterMs / 1000.0);
        std::vector<float> piece(static_cast<std::size_t>(fragment));
        std::int64_t captured = 0;
        double clock = 0.0;
        for (std::int64_t n = 0;; ++n) {
            const double due = static_cast<double>((n + 1) * fragment) / inputRate;
            if (due > seconds)
                break;
            const double at = std::max(clock, due + late(random));
            if (output.playing)
                output.queue -= (at - clock) * rate;
            clock = at;
            output.now = at;
            for (int i = 0; i < fragment; ++i)
                piece[static_cast<std::size_t>(i)] =
                    static_cast<float>(signal(static_cast<double>(captured + i) / inputRate));
            captured += fragment;
            pump.take(piece.data(), piece.size());
            pump.run(output, static_cast<std::int64_t>(at * 1e9));
        }
        out.target = pump.keeper().target();
        out.jumps = pump.jumps;
        out.framesDropped = pump.framesDropped;
        out.framesRepeated = pump.framesRepeated;
        out.framesResampled = pump.framesResampled();
        return out;
    }
};

// Signals as a microphone would hear them, peak 0.5.
namespace DriftSignals {

inline std::function<double(double)> tone(double hz)
{
    return [hz](double t) { return 0.5 * std::sin(2.0 * M_PI * hz * t); };
}

// A held vowel at f0: its harmonics up to maxHz, falling 6 dB an octave, lifted around two
// formants; fixed phases, no two alike.
inline std::function<double(double)> vowel(double f0, double maxHz)
{
    std::vector<double> level, phase;
    for (int k = 1; k * f0 <= maxHz; ++k) {
        const double f = k * f0;
        const double formants = 1.0 + 3.0 * std::exp(-std::pow((f - 700.0) / 150.0, 2))
                                + 2.0 * std::exp(-std::pow((f - 1200.0) / 200.0, 2));
        level.push_back(formants / k);
        phase.push_back(0.7 * k * k);
    }
    double sum = 0.0;
    for (double l : level)
        sum += l;
    for (double &l : level)
        l *= 0.5 / sum;
    return [f0, level, phase](double t) {
        double v = 0.0;
        for (std::size_t k = 0; k < level.size(); ++k)
            v += level[k] * std::sin(2.0 * M_PI * f0 * static_cast<double>(k + 1) * t + phase[k]);
        return v;
    };
}

} // namespace DriftSignals

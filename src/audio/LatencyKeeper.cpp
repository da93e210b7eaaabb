#include "LatencyKeeper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void LatencyKeeper::reset(int rate, int period, int expected)
{
    sampleRate = std::max(rate, 1);
    periodFrames = std::max(period, 1);
    targetFrames = std::max(expected, 0);
    // Far inside the bound the stream promises (a buffer and 10 ms), and above what the
    // average of a healthy stream wanders by.
    driftFrames = std::max(1, sampleRate * 2 / 1000);
    // What a block's worth of input, arriving early or late, moves the held frames by is half
    // a period either way around the average; a step of 5 ms beyond that is no such wander.
    jumpFrames = periodFrames / 2 + sampleRate * 5 / 1000;
    learning = true;
    firstNs = 0;
    lastNs = 0;
    learnSum = 0.0;
    learnCount = 0;
    averageHeld = targetFrames;
    observations = 0;
    lastHeld = 0;
    beyond = 0;
    beyondSinceNs = 0;
    framesDropped = 0;
    framesRepeated = 0;
    jumps = 0;
    framesJumped = 0;
}

void LatencyKeeper::observe(std::int64_t ns, std::int64_t held)
{
    if (observations == 0)
        firstNs = ns;
    const std::int64_t dt = observations == 0 ? 0 : std::max<std::int64_t>(ns - lastNs, 0);
    lastNs = ns;
    lastHeld = held;
    ++observations;

    // While the start is being learnt, only a step far beyond what a start may settle by.
    const std::int64_t margin = learning ? 4 * static_cast<std::int64_t>(jumpFrames) : jumpFrames;
    const std::int64_t off = held - targetFrames;
    const int side = off > margin ? 1 : off < -margin ? -1 : 0;
    if (side == 0 || beyond == 0 || (beyond > 0) != (side > 0))
        beyondSinceNs = ns;
    beyond = side == 0 ? 0 : (beyond * side > 0 ? beyond + side : side);

    if (learning) {
        if (beyond != 0)
            return;
        learnSum += static_cast<double>(held);
        ++learnCount;
        averageHeld = learnSum / static_cast<double>(learnCount);
        if (ns - firstNs >= LearnNs) {
            learning = false;
            targetFrames = static_cast<int>(std::lround(averageHeld));
        }
        return;
    }
    // What lies beyond a jump's margin is a stall's or an underrun's, for the jump to judge: it
    // would pull the average of the drift away for seconds after. Each look is weighted by the
    // time it stands for: a burst of blocks processed at once counts as the moment it is.
    if (std::llabs(off) > jumpFrames)
        return;
    const double a = std::min(1.0, static_cast<double>(dt) / static_cast<double>(LearnNs));
    averageHeld += a * (static_cast<double>(held) - averageHeld);
}

int LatencyKeeper::correction()
{
    if (observations == 0)
        return 0;
    if (std::abs(beyond) >= 2 && lastNs - beyondSinceNs >= JumpAfterNs) {
        const std::int64_t step = lastHeld - targetFrames;
        const int frames = static_cast<int>(std::clamp<std::int64_t>(step, -sampleRate * 10, sampleRate * 10));
        ++jumps;
        framesJumped += std::abs(frames);
        beyond = 0;
        // The next look sees the path after the jump.
        lastHeld = targetFrames;
        return frames;
    }
    if (learning)
        return 0;

    const double drift = averageHeld - targetFrames;
    if (std::fabs(drift) <= driftFrames)
        return 0;
    // Two frames a block where the drift runs ahead of one: a clock 1000 ppm off at the largest
    // block still gains less than a frame a block.
    const int frames = std::fabs(drift) > 2 * driftFrames ? 2 : 1;
    if (drift > 0) {
        framesDropped += frames;
        averageHeld -= frames;
        return frames;
    }
    framesRepeated += frames;
    averageHeld += frames;
    return -frames;
}

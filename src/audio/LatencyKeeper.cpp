#include "LatencyKeeper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void LatencyKeeper::reset(int rate, int period, int expected)
{
    sampleRate = std::max(rate, 1);
    periodFrames = std::max(period, 1);
    targetFrames = std::max(expected, 0);
    // What a block's worth of input, arriving early or late, moves the held frames by is half
    // a period either way around the average; a step of 5 ms beyond that is no such wander.
    jumpFrames = periodFrames / 2 + sampleRate * 5 / 1000;
    learning = true;
    firstNs = 0;
    lastNs = 0;
    learnSum = 0.0;
    learnCount = 0;
    averageHeld = targetFrames;
    settledHeld = targetFrames;
    learntOffset = 0.0;
    speedOffset = 0.0;
    observations = 0;
    lastHeld = 0;
    beyond = 0;
    beyondSinceNs = 0;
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
            averageHeld = targetFrames;
            settledHeld = targetFrames;
        }
        return;
    }
    // What lies beyond a jump's margin is a stall's or an underrun's, for the jump to judge: it
    // would pull the average of the drift away for seconds after. Each look is weighted by the
    // time it stands for: a burst of blocks processed at once counts as the moment it is.
    if (std::llabs(off) > jumpFrames)
        return;
    const double seconds = static_cast<double>(dt) * 1e-9;
    const double a = std::min(1.0, static_cast<double>(dt) / static_cast<double>(LearnNs));
    averageHeld += a * (static_cast<double>(held) - averageHeld);
    settledHeld += a * (averageHeld - settledHeld);

    // The distance from the start in seconds of input, which the speed takes back at
    // ProportionalPerSecond of it a second; what stays of it over time is the clocks' own
    // difference, learnt at LearntPerSecond². Both slow beside the two smoothings, so that the
    // loop does not ring; the learnt part held inside the bound, so that a stall's aftermath
    // cannot wind it up.
    constexpr double ProportionalPerSecond = 0.15;
    constexpr double LearntPerSecond2 = 0.008;
    const double distance = (settledHeld - targetFrames) / sampleRate;
    learntOffset = std::clamp(learntOffset + LearntPerSecond2 * distance * seconds, -MostSpeedOffset, MostSpeedOffset);
    speedOffset = std::clamp(learntOffset + ProportionalPerSecond * distance, -MostSpeedOffset, MostSpeedOffset);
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
    return 0;
}

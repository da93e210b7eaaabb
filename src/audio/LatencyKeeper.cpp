#include "LatencyKeeper.h"

#include <algorithm>
#include <cmath>

void LatencyKeeper::reset(int rate, int period, int expected)
{
    sampleRate = std::max(rate, 1);
    periodFrames = std::max(period, 1);
    targetFrames = std::max(expected, 0);
    // Far inside the bound the stream promises (a buffer and 10 ms), and above what the
    // average of a healthy stream wanders by.
    driftFrames = std::max(1, sampleRate * 2 / 1000);
    // What a block arriving early or late moves the held frames by is half a period either
    // way around the average; a step of 5 ms beyond that is no such wander.
    jumpFrames = periodFrames / 2 + sampleRate * 5 / 1000;
    learning = true;
    firstNs = 0;
    lastNs = 0;
    learnSum = 0.0;
    learnCount = 0;
    averageHeld = targetFrames;
    observations = 0;
    newest = -1;
    filled = 0;
    jumpSettledNs = 0;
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
    ++observations;

    newest = (newest + 1) % History;
    history[newest] = {ns, held};
    filled = std::min(filled + 1, History);

    if (learning) {
        learnSum += static_cast<double>(held);
        ++learnCount;
        averageHeld = learnSum / static_cast<double>(learnCount);
        if (ns - firstNs >= LearnNs) {
            learning = false;
            targetFrames = static_cast<int>(std::lround(averageHeld));
        }
        return;
    }
    // Weighted by the time each observation stands for: a burst of blocks processed at once
    // (after a stall) counts as the moment it is.
    const double a = std::min(1.0, static_cast<double>(dt) / static_cast<double>(LearnNs));
    averageHeld += a * (static_cast<double>(held) - averageHeld);
}

bool LatencyKeeper::windowExtremes(std::int64_t *least, std::int64_t *most) const
{
    if (filled == 0)
        return false;
    std::int64_t lo = history[newest].held;
    std::int64_t hi = lo;
    std::int64_t oldest = history[newest].ns;
    for (int i = 1; i < filled; ++i) {
        const Observation &o = history[(newest - i + History) % History];
        if (lastNs - o.ns > JumpWindowNs || o.ns < jumpSettledNs)
            break;
        lo = std::min(lo, o.held);
        hi = std::max(hi, o.held);
        oldest = o.ns;
    }
    if (lastNs - oldest < JumpHistoryNs)
        return false;
    *least = lo;
    *most = hi;
    return true;
}

int LatencyKeeper::correction()
{
    if (observations == 0)
        return 0;

    std::int64_t least = 0;
    std::int64_t most = 0;
    if (windowExtremes(&least, &most)) {
        // While the start is being learnt, only a step far beyond what a start may settle by.
        const std::int64_t margin = learning ? 4 * static_cast<std::int64_t>(jumpFrames) : jumpFrames;
        const bool above = least > targetFrames + margin;
        const bool below = most < targetFrames - margin;
        if (above || below) {
            // To the middle of the window, which the wander of blocks centres on the target.
            const std::int64_t step = (least + most) / 2 - targetFrames;
            const int frames = static_cast<int>(std::clamp<std::int64_t>(step, -sampleRate * 10, sampleRate * 10));
            ++jumps;
            framesJumped += std::abs(frames);
            averageHeld -= frames;
            jumpSettledNs = lastNs + 1;
            return frames;
        }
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

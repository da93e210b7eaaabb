#include "StreamPace.h"

#include <algorithm>

void StreamPace::reset(std::int64_t nowNs, unsigned int count, int rate, int frames, int buffers, bool queued)
{
    sampleRate = std::max(rate, 1);
    framesPerCall = std::max(frames, 1);
    outputBuffers = std::max(buffers, 1);
    queuesInput = queued;
    startNs = nowNs;
    startCount = count;
    newest = -1;
    filled = 0;
    flowingLooks = 0;
    baselineSet = false;
    baseline = 0;
    baselineNs = nowNs;
}

StreamPace::Verdict StreamPace::look(std::int64_t nowNs, unsigned int count, std::int64_t longestGapNs)
{
    // The stream's time begins once its callbacks come at about their rate: a server may hold
    // a new stream's first buffer back for a while (a sink waking up), which is no queued input.
    if (flowingLooks < FlowingLooks) {
        const Sample *last = filled > 0 ? &samples[newest] : nullptr;
        const bool flowed =
            last && 2 * static_cast<std::int64_t>(count - last->count) * framesPerCall >= framesIn(nowNs - last->ns);
        flowingLooks = flowed ? flowingLooks + 1 : 0;
        if (flowingLooks == 0) {
            startNs = nowNs;
            startCount = count;
            filled = 0;
        }
    }
    const std::int64_t lag = framesIn(nowNs - startNs) - static_cast<std::int64_t>(count - startCount) * framesPerCall;
    newest = (newest + 1) % SampleCount;
    samples[newest] = {nowNs, count, lag};
    filled = std::min(filled + 1, SampleCount);

    // Over the last second or more: far more frames than real time brings, beyond what a
    // stream catching up on its buffers may take at once, is a stream racing through failures.
    std::int64_t windowLeast = lag;
    std::int64_t windowFrom = nowNs;
    unsigned int windowFromCount = count;
    for (int i = 1; i < filled; ++i) {
        const Sample &s = samples[(newest - i + SampleCount) % SampleCount];
        if (nowNs - s.ns >= 1000000000LL) {
            const std::int64_t frames = static_cast<std::int64_t>(count - s.count) * framesPerCall;
            const std::int64_t allowed = RacingFactor * framesIn(nowNs - s.ns) + outputBuffers * framesPerCall;
            if (frames > allowed)
                return Verdict::Racing;
            break;
        }
        if (nowNs - s.ns <= BacklogWindowNs && s.ns - startNs >= SettleNs) {
            windowLeast = std::min(windowLeast, s.lag);
            windowFrom = s.ns;
            windowFromCount = s.count;
        }
    }

    if (!queuesInput)
        return Verdict::Steady;
    // A gap longer than the output holds has run it dry, and what was recorded meanwhile
    // stays queued in front of the callback. Never under two buffers: a callback a buffer late
    // still finds the output playing.
    const std::int64_t period = 1000000000LL * framesPerCall / sampleRate;
    if (longestGapNs > std::max(outputBuffers, 2) * period)
        return Verdict::Backlogged;
    if (flowingLooks < FlowingLooks || nowNs - startNs < SettleNs)
        return Verdict::Steady;

    // The baseline: the least lag, which may rise by a slow device's shortfall meanwhile.
    const std::int64_t rise = framesIn(nowNs - baselineNs) * BaselineRisePpm / 1000000;
    baseline = baselineSet ? std::min(baseline + rise, lag) : lag;
    if (rise > 0 || !baselineSet)
        baselineNs = nowNs;
    baselineSet = true;

    // Queued input shows as a lag above the baseline that lasts through the whole window while
    // the callbacks come on at about their rate; a stream that stopped calling back is the
    // silence watch's to report.
    const std::int64_t span = nowNs - windowFrom;
    if (span < BacklogWindowNs * 3 / 4)
        return Verdict::Steady;
    const std::int64_t calls = static_cast<std::int64_t>(count - windowFromCount);
    if (2 * calls * framesPerCall < framesIn(span))
        return Verdict::Steady;
    const std::int64_t surplus = windowLeast - baseline;
    const std::int64_t allowed = framesPerCall + sampleRate * 5 / 1000;
    return surplus > allowed ? Verdict::Backlogged : Verdict::Steady;
}

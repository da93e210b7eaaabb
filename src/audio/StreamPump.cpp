#include "StreamPump.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void StreamPump::reset(int rate, int blockFrames, int channels, int target, std::size_t capacity)
{
    sampleRate = std::max(rate, 1);
    period = std::max(blockFrames, 1);
    width = std::max(channels, 1);
    ring.reset(width, std::max(capacity, static_cast<std::size_t>(2 * period + 4)));
    keeperOfDelay.reset(rate, period, target);
    block.assign(static_cast<std::size_t>(period) * static_cast<std::size_t>(width), 0.0f);
    started = false;
    dropOwed = 0;
    insertOwed = 0;
    framesDropped = 0;
    framesRepeated = 0;
    jumps = 0;
    framesJumped = 0;
}

void StreamPump::retarget(int target)
{
    keeperOfDelay.reset(sampleRate, period, target);
}

void StreamPump::take(const float *data, std::size_t frames)
{
    framesDropped += static_cast<std::int64_t>(ring.push(data, frames));
}

bool StreamPump::run(Output &output, std::int64_t ns)
{
    for (;;) {
        // What a jump still owes is made as input comes.
        if (dropOwed > 0) {
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(dropOwed), ring.frames());
            ring.consume(n);
            dropOwed -= static_cast<std::int64_t>(n);
            if (dropOwed > 0)
                return true;
        }
        const std::size_t needed = static_cast<std::size_t>(period - std::min<std::int64_t>(insertOwed, period));
        // Two frames more than a block: what a correction may take.
        if (ring.frames() < needed + 2)
            return true;
        int correction = 0;
        std::int64_t queued = 0;
        if (insertOwed == 0 && started && output.queued(&queued)) {
            keeperOfDelay.observe(ns, queued + static_cast<std::int64_t>(ring.frames()));
            correction = keeperOfDelay.correction();
            if (correction > 2) {
                dropOwed = correction;
                framesDropped += correction;
                framesJumped += correction;
                jumps = keeperOfDelay.jumps;
                continue;
            }
            if (correction < -2) {
                insertOwed = -correction;
                framesRepeated += -correction;
                framesJumped += correction;
                jumps = keeperOfDelay.jumps;
                continue;
            }
        }
        buildBlock(correction);
        if (!output.write(block.data()))
            return false;
        started = true;
    }
}

void StreamPump::buildBlock(int correction)
{
    const std::size_t channels = static_cast<std::size_t>(width);
    const std::size_t p = static_cast<std::size_t>(period);
    const std::size_t frameBytes = channels * sizeof(float);
    const float *from = ring.data();
    float *to = block.data();
    std::size_t taken = 0;
    if (insertOwed > 0) {
        // Silence in front, the rest from the ring: after an underrun the output's queue is
        // refilled at once.
        const std::size_t quiet = std::min<std::size_t>(static_cast<std::size_t>(insertOwed), p);
        std::fill(to, to + quiet * channels, 0.0f);
        taken = p - quiet;
        std::memcpy(to + quiet * channels, from, taken * frameBytes);
        insertOwed -= static_cast<std::int64_t>(quiet);
    } else if (correction == 0) {
        taken = p;
        std::memcpy(to, from, p * frameBytes);
    } else {
        // One or two frames out or in, where the first channel is nearest to silence.
        const std::size_t k = static_cast<std::size_t>(std::abs(correction));
        const std::size_t span = correction > 0 ? p + k : p - k;
        std::size_t quietest = 1;
        float least = 2.0f;
        for (std::size_t i = 1; i + k < span; ++i) {
            const float v = std::fabs(from[i * channels]);
            if (v < least) {
                least = v;
                quietest = i;
            }
        }
        std::memcpy(to, from, quietest * frameBytes);
        if (correction > 0) {
            std::memcpy(to + quietest * channels, from + (quietest + k) * channels, (p - quietest) * frameBytes);
            taken = p + k;
            framesDropped += static_cast<std::int64_t>(k);
        } else {
            for (std::size_t r = 0; r < k; ++r)
                std::memcpy(to + (quietest + r) * channels, from + quietest * channels, frameBytes);
            std::memcpy(to + (quietest + k) * channels, from + quietest * channels, (span - quietest) * frameBytes);
            taken = span;
            framesRepeated += static_cast<std::int64_t>(k);
        }
    }
    ring.consume(taken);
}

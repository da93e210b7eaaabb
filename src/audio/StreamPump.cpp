#include "StreamPump.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void StreamPump::reset(int rate, int blockFrames, int channels, int target, std::size_t capacity)
{
    sampleRate = std::max(rate, 1);
    period = std::max(blockFrames, 1);
    width = std::max(channels, 1);
    resampler.reset(width);
    // A block at the fastest speed, and what the resampler holds ahead of it.
    const std::size_t most = static_cast<std::size_t>(
        std::ceil(period * (1.0 + LatencyKeeper::MostSpeedOffset)) + resampler.latency() + 4);
    ring.reset(width, std::max(capacity, 2 * most));
    keeperOfDelay.reset(rate, period, target);
    block.assign(static_cast<std::size_t>(period) * static_cast<std::size_t>(width), 0.0f);
    silence.assign(most * static_cast<std::size_t>(width), 0.0f);
    filled = 0;
    started = false;
    dropOwed = 0;
    // The resampler puts a frame out once it has the frames of its delay beyond it: silence of
    // that length in front lets the first block go out when its own input is there, as the
    // blocks after it do, rather than when a piece of input more has come. The stream's queue
    // is filled that much shorter.
    insertOwed = resampler.latency();
    given = 0;
    position = 0.0;
    written = 0;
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

std::size_t StreamPump::heldInput() const
{
    const double inResampler = std::max(0.0, static_cast<double>(given) - position);
    return ring.frames() + static_cast<std::size_t>(std::lround(inResampler));
}

double StreamPump::inputFor(std::size_t frames, double speed) const
{
    // The last of them stands at position + (frames - 1) * speed of the input given, and the
    // resampler puts it out once it holds the frame it stands on and latency() frames beyond.
    // Asking for a frame more would keep every block waiting for the piece after the one that
    // completed it.
    const double last = position + static_cast<double>(frames - 1) * speed;
    return std::floor(last) + resampler.latency() + 1.0 - static_cast<double>(given);
}

bool StreamPump::blockThere() const
{
    const double needed = inputFor(static_cast<std::size_t>(period), keeperOfDelay.speed());
    return static_cast<double>(ring.frames() + static_cast<std::size_t>(insertOwed)) >= needed;
}

bool StreamPump::fillBlock()
{
    const std::size_t p = static_cast<std::size_t>(period);
    const std::size_t channels = static_cast<std::size_t>(width);
    const double speed = keeperOfDelay.speed();
    while (filled < p) {
        // No more than the block needs, so that the rest waits in the ring, where a jump can
        // still drop it.
        const double needed = inputFor(p - filled, speed);
        std::size_t want = needed < 1.0 ? 1 : static_cast<std::size_t>(std::ceil(needed));
        const bool quiet = insertOwed > 0;
        const std::size_t there = quiet ? std::min(static_cast<std::size_t>(insertOwed), silence.size() / channels)
                                        : ring.frames();
        want = std::min(want, there);
        if (want == 0)
            return false;
        std::size_t used = 0, made = 0;
        resampler.process(quiet ? silence.data() : ring.data(), want, block.data() + filled * channels, p - filled,
                          speed, &used, &made);
        if (quiet)
            insertOwed -= static_cast<std::int64_t>(used);
        else
            ring.consume(used);
        given += static_cast<std::int64_t>(used);
        position += static_cast<double>(made) * speed;
        written += static_cast<std::int64_t>(made);
        filled += made;
        if (used == 0 && made == 0)
            return false;
    }
    return true;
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
        if (filled == 0) {
            if (!blockThere())
                return true;
            std::int64_t queued = 0;
            if (insertOwed == 0 && started && output.queued(&queued)) {
                keeperOfDelay.observe(ns, queued + static_cast<std::int64_t>(heldInput()));
                const int correction = keeperOfDelay.correction();
                if (correction > 0) {
                    dropOwed = correction;
                    framesDropped += correction;
                    framesJumped += correction;
                    jumps = keeperOfDelay.jumps;
                    continue;
                }
                if (correction < 0) {
                    insertOwed = -correction;
                    framesRepeated += -correction;
                    framesJumped += correction;
                    jumps = keeperOfDelay.jumps;
                    continue;
                }
            }
        }
        if (!fillBlock())
            return true;
        filled = 0;
        if (!output.write(block.data()))
            return false;
        started = true;
    }
}

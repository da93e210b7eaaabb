/*
 * The frames are held linearly from index 0, not circularly. consume drops the oldest by moving
 * the rest to the front, and push writes at held * width after consume has made room.
 */
#include "InputRing.h"

#include <algorithm>
#include <cstring>

void InputRing::reset(int channels, std::size_t capacity)
{
    width = std::max(channels, 1);
    capacityFrames = capacity;
    samples.assign(capacityFrames * static_cast<std::size_t>(width), 0.0f);
    held = 0;
}

std::size_t InputRing::push(const float *data, std::size_t frames)
{
    const std::size_t w = static_cast<std::size_t>(width);
    std::size_t gone = 0;
    // More than the ring holds: only the newest of it stays.
    if (frames > capacityFrames) {
        // Example: capacity 100, held 30, pushing 150 frames. The first 50 are skipped, leaving
        // 100; consume(30) then empties the ring, so 80 are reported gone and 100 are held.
        gone = frames - capacityFrames;
        if (data)
            data += gone * w;
        frames = capacityFrames;
    }
    if (held + frames > capacityFrames) {
        const std::size_t out = held + frames - capacityFrames;
        consume(out);
        gone += out;
    }
    float *to = samples.data() + held * w;
    if (data)
        std::memcpy(to, data, frames * w * sizeof(float));
    else
        std::fill(to, to + frames * w, 0.0f);
    held += frames;
    return gone;
}

void InputRing::consume(std::size_t n)
{
    n = std::min(n, held);
    held -= n;
    // With nothing left, or nothing taken, there is nothing to move.
    if (held > 0 && n > 0)
        std::memmove(samples.data(), samples.data() + n * static_cast<std::size_t>(width), held * static_cast<std::size_t>(width) * sizeof(float));
}

#pragma once
// The input a stream captured and has not processed yet: interleaved frames, the oldest first,
// up to a fixed capacity, beyond which the oldest go (a stall's backlog, which the latency
// keeper would drop all the same).
//
// Sized once at reset, then neither allocates nor locks: used on the stream's thread only.

#include <cstddef>
#include <vector>

class InputRing
{
public:
    void reset(int channels, std::size_t capacityFrames);

    // Appends frames (null: silence). Returns how many of the oldest went to make room.
    std::size_t push(const float *data, std::size_t frames);

    // Takes the n oldest frames out (at most what is held).
    void consume(std::size_t n);

    std::size_t frames() const { return held; }
    std::size_t capacity() const { return capacityFrames; }
    int channels() const { return width; }
    // The oldest frame first.
    const float *data() const { return samples.data(); }

private:
    std::vector<float> samples;
    std::size_t held = 0;
    std::size_t capacityFrames = 0;
    int width = 1;
};

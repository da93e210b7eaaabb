#pragma once
// Moves what a duplex stream captured to its output a block at a time, as soon as a block is
// there, holding the heard delay with a LatencyKeeper: before each block it tells the keeper
// what the path holds (what the output has still to play and the input not yet processed),
// and makes the keeper's corrections on the input: a frame or two dropped or repeated where
// the first channel is nearest to silence, or a jump (a stall's backlog dropped, or silence
// put in front after an underrun) made in full as the input comes.
//
// Plain C++ with no audio library: the stream's plumbing gives it the input as it comes and an
// Output that processes a block and writes it; its tests drive it on made-up timelines. Sized
// at reset, it then neither allocates nor locks, on the stream's thread only.

#include "InputRing.h"
#include "LatencyKeeper.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class StreamPump
{
public:
    class Output
    {
    public:
        // The frames written that the output has not played yet, below 0 once it ran dry and
        // played on; false when that is not known now.
        virtual bool queued(std::int64_t *frames) = 0;
        // Processes one block of input (the period's frames, interleaved) and writes what
        // comes out. False when nothing was written (the stream is being let go, or its
        // callback asked to stop): the pump then stops.
        virtual bool write(const float *input) = 0;

    protected:
        ~Output() = default;
    };

    // rate in Hz; period: the frames of a block; target: the frames the path is held at (the
    // keeper's expectation until it learnt the start); capacity: the most input kept, frames.
    void reset(int rate, int period, int channels, int target, std::size_t capacity);

    // A new target for the path, before the first block (the keeper learns afresh).
    void retarget(int target);

    // Input as it comes (null: silence).
    void take(const float *data, std::size_t frames);

    // Every block the input is there for, at ns of the monotonic clock. False when the output
    // refused a block.
    bool run(Output &output, std::int64_t ns);

    // Whether the first block was written.
    bool playing() const { return started; }
    const LatencyKeeper &keeper() const { return keeperOfDelay; }
    std::size_t heldInput() const { return ring.frames(); }

    // Input frames taken out (the ring's overflow, the keeper's corrections and jumps) and put
    // in; the jumps with what they moved, out (positive) less in.
    std::int64_t framesDropped = 0;
    std::int64_t framesRepeated = 0;
    int jumps = 0;
    std::int64_t framesJumped = 0;

private:
    // The block from the ring with a correction of one or two frames (or none).
    void buildBlock(int correction);

    int sampleRate = 1;
    int period = 1;
    int width = 1;
    InputRing ring;
    LatencyKeeper keeperOfDelay;
    std::vector<float> block;
    bool started = false;
    // A jump larger than what the ring holds: the rest is made as input comes.
    std::int64_t dropOwed = 0;
    std::int64_t insertOwed = 0;
};

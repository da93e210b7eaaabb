#pragma once
// Moves what a duplex stream captured to its output a block at a time, as soon as a block is
// there, holding the heard delay with a LatencyKeeper: before each block it tells the keeper
// what the path holds (what the output has still to play and the input not yet processed,
// in the ring or in the resampler), resamples the input at the keeper's speed, so that a drift
// between the two clocks is followed by a pitch a few ppm off rather than by splices, and makes
// the keeper's jumps on the input: a stall's backlog dropped, or silence put in front after an
// underrun, made in full as the input comes.
//
// The resampler holds a few frames of its own (latency()) ahead of what it puts out; the pump
// starts it on that much silence, so that every block goes out as soon as its own input is
// there, and the stream fills its output's queue that much shorter at the start: the heard
// delay stays what its settings make it.
//
// Plain C++ with no audio library: the stream's plumbing gives it the input as it comes and an
// Output that processes a block and writes it; its tests drive it on made-up timelines. Sized
// at reset, it then neither allocates nor locks nor makes a system call, on the stream's thread
// only.

#include "InputResampler.h"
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
    // The input held, in the ring and in the resampler ahead of its output.
    std::size_t heldInput() const;
    // The frames the resampler delays the input by.
    int latency() const { return resampler.latency(); }

    // Input frames taken out (the ring's overflow and the jumps) and put in (the jumps); the
    // jumps with what they moved, out (positive) less in.
    std::int64_t framesDropped = 0;
    std::int64_t framesRepeated = 0;
    int jumps = 0;
    std::int64_t framesJumped = 0;
    // The input frames the speed took beyond the output's frames (negative: fewer), following
    // the drift.
    double framesResampled() const { return position - static_cast<double>(written); }

private:
    // Fills the block from the input (the silence a jump owes first) through the resampler;
    // false while the input is short of it.
    bool fillBlock();
    // Whether the input there is enough for a whole block at the current speed.
    bool blockThere() const;
    // The input frames beyond those given to the resampler that it needs for this many more
    // frames out at this speed (at most 0 when it has them).
    double inputFor(std::size_t frames, double speed) const;

    int sampleRate = 1;
    int period = 1;
    int width = 1;
    InputRing ring;
    InputResampler resampler;
    LatencyKeeper keeperOfDelay;
    std::vector<float> block;
    std::vector<float> silence;
    // Output frames of the block made so far.
    std::size_t filled = 0;
    bool started = false;
    // A jump larger than what the ring holds: the rest is made as input comes.
    std::int64_t dropOwed = 0;
    std::int64_t insertOwed = 0;
    // The input frames given to the resampler, and where in them its output stands: the frames
    // between are held in it.
    std::int64_t given = 0;
    double position = 0.0;
    // Output frames the resampler made.
    std::int64_t written = 0;
};

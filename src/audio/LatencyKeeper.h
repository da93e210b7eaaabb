#pragma once
// Keeps the heard delay of a stream whose input and output devices run on clocks of their own.
//
// Before every block the stream processes, it tells the keeper how many frames its path holds:
// the output's latency (what is queued and what the device still has to play) plus the input
// not yet processed. That is the heard delay less the input device's own, constant, latency,
// whatever the pieces the input comes in: the output drains while the stream waits for one. The
// keeper learns over the first second what the path holds at the start, and from then on keeps
// it there, in two ways:
//
// - while the average drifts from the start (one device's clock faster than the other's) by
//   the speed the input is resampled at: input frames taken for every output frame, a little
//   above 1 where the input runs fast. A slow controller sets it from the held frames against
//   the start, smoothed twice over a second so that the blocks' own sawtooth does not reach
//   the pitch: proportional to the distance, plus what it learnt the clocks part by, so that
//   the distance goes back to nothing without hunting (it settles in about a minute, with a
//   thousand ppm at most a few ms away from the start; the pitch moves by as many ppm as the
//   clocks part by, a sixth of a cent at 100 ppm);
// - all at once when the looks find the path far above the start (input queued behind a stall
//   of the process) or far below it (an underrun, after which the output lost its queue) for
//   JumpAfterNs: a step that the dropout which caused it already masks. Not at once: after a
//   stall the input queued meanwhile comes in several pieces within a few milliseconds, and
//   the output's queue looks lost until the last of them is there.
//
// Plain C++ with no audio library, used on the stream's thread only; its tests feed it made-up
// timelines.

#include <cstdint>

class LatencyKeeper
{
public:
    // The start is learnt over this long, and the average that drift is judged by follows the
    // held frames with this time constant.
    static constexpr std::int64_t LearnNs = 1000000000;
    // How long the path must lie beyond the jump margin for a jump.
    static constexpr std::int64_t JumpAfterNs = 30000000;

    // rate in Hz; period: the frames of one block; expected: what the path should hold at the
    // start, which the keeper judges jumps by until it has learnt the start.
    void reset(int rate, int period, int expected);

    // Before each block: the frames held at that time (ns of a monotonic clock).
    void observe(std::int64_t ns, std::int64_t held);

    // Then: frames of input to take out (positive) or to put in (negative) before the block,
    // a jump; 0 for none.
    int correction();

    // Input frames to take for every output frame, from now on.
    double speed() const { return 1.0 + speedOffset; }

    // What the path held at the start (the expected frames while still learning).
    int target() const { return targetFrames; }
    bool learnt() const { return !learning; }
    // The average the drift is judged by.
    double average() const { return averageHeld; }
    // A step beyond this many frames is jumped.
    int jumpMargin() const { return jumpFrames; }

    // The speed stays this near 1: twice the drift of a poor sound card. A clock further off
    // is held by jumps.
    static constexpr double MostSpeedOffset = 0.002;

    // The jumps so far, with the frames they moved.
    int jumps = 0;
    std::int64_t framesJumped = 0;

private:
    int sampleRate = 1;
    int periodFrames = 1;
    int targetFrames = 0;
    int jumpFrames = 1;

    bool learning = true;
    std::int64_t firstNs = 0;
    std::int64_t lastNs = 0;
    double learnSum = 0.0;
    std::int64_t learnCount = 0;
    double averageHeld = 0.0;
    // The average smoothed once more, which the speed follows; and the speed's part that the
    // controller learnt from the distance over time.
    double settledHeld = 0.0;
    double learntOffset = 0.0;
    double speedOffset = 0.0;
    int observations = 0;
    std::int64_t lastHeld = 0;
    // Looks in a row beyond the jump margin, above (positive) or below (negative) the start,
    // and when the first of them was.
    int beyond = 0;
    std::int64_t beyondSinceNs = 0;
};

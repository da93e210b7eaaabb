#pragma once
// The pace of a running stream's callbacks against real time, as the engine's watch sees it
// at each of its looks: whether the callbacks race far ahead of real time (a server that went
// away under an interface whose reads and writes then fail at once, and which calls back as
// fast as they fail), and, on an interface that records into a queue of its own, whether input
// has queued up behind a stall of the callback thread.
//
// Queued input shows in two ways. A gap between two callbacks longer than what the output
// holds (the number of buffers) has run the output dry while the input went on being
// recorded. And the stream's lag behind real time (the frames of the time since it began less
// the frames its callbacks brought) rises above what it was for longer than a short window:
// the thread keeps up only with a surplus queued. The lag's baseline may rise slowly, as a
// device whose clock runs slow against the system's brings fewer frames than real time, and
// falls with a device that runs fast; only a step above it is queued input.
//
// Plain C++ with no audio library, on the GUI thread; its tests feed it made-up timelines.

#include <cstdint>

class StreamPace
{
public:
    enum class Verdict { Steady, Backlogged, Racing };

    // Callbacks this many times faster than real time, over a second, mean the stream has lost
    // its server. A stream catching up after a stall or at its start stays far below.
    static constexpr int RacingFactor = 10;
    // Input queued for longer than this counts as a backlog; a shorter surplus is a late look
    // or a callback catching up.
    static constexpr std::int64_t BacklogWindowNs = 400000000;
    // How long after the callbacks begin to flow the lag is left out of the baseline: a new
    // stream's first buffers come as the server settles its latency, briefly sooner.
    static constexpr std::int64_t SettleNs = 1000000000;
    // How fast the baseline may rise: a device slower than the system clock by this much or
    // less never shows a backlog.
    static constexpr std::int64_t BaselineRisePpm = 1000;

    // rate in Hz; frames: each callback's; buffers: the number the output holds; queued: the
    // interface records into a queue of its own, so that a backlog is possible at all.
    void reset(std::int64_t nowNs, unsigned int count, int rate, int frames, int buffers, bool queued);

    // A look: the callbacks counted so far, and the longest gap between two of them since the
    // last look (ns; 0 when not measured).
    Verdict look(std::int64_t nowNs, unsigned int count, std::int64_t longestGapNs);

private:
    struct Sample
    {
        std::int64_t ns = 0;
        unsigned int count = 0;
        std::int64_t lag = 0;
    };
    static constexpr int SampleCount = 128;
    static constexpr int FlowingLooks = 3;

    std::int64_t framesIn(std::int64_t ns) const { return ns * sampleRate / 1000000000LL; }

    int sampleRate = 1;
    int framesPerCall = 1;
    int outputBuffers = 1;
    bool queuesInput = false;

    Sample samples[SampleCount];
    int newest = -1;
    int filled = 0;
    std::int64_t startNs = 0;
    unsigned int startCount = 0;
    int flowingLooks = 0;
    bool baselineSet = false;
    std::int64_t baseline = 0;
    std::int64_t baselineNs = 0;
};

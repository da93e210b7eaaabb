// The desktop stream's pump and its latency keeper on made-up timelines of a stream whose input
// and output devices run on clocks of their own: the input comes in pieces at its device's
// pace and goes to the pump, which processes a block as soon as one is there and queues it for
// the output, which its device drains at its own pace. The frames the path holds (the output
// queue and the input not yet processed) are what the listener's delay follows.

#include "StreamPump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Timeline
{
    std::string name;
    int rate = 22050;
    int period = 512;
    int queue = 1024;          // what the output is filled to at the start
    double inputPpm = 0.0;     // the input device's clock against the output's
    int fragment = 220;        // frames the input device delivers at a time
    double jitterMs = 0.0;     // how late each piece may come (a loaded machine)
    int burst = 1;             // pieces that come together
    std::vector<double> stallsAt;  // seconds at which the process stops, for stallMs each
    int stallMs = 0;
    // The output waits for what is written late (instead of playing on without it): a stall's
    // input then stays queued in front of the output.
    bool outputWaits = false;
    // Seconds at which the input device holds its pieces back for burstMs, then gives them all
    // at once.
    std::vector<double> burstsAt;
    int burstMs = 0;
    // The output's device stops playing for that long (the path's frames step up by as much).
    double outputPauseAt = -1.0;
    int outputPauseMs = 0;
    // The output's device plays at this pace over the first seconds (a device settling).
    double slowStartSeconds = 0.0;
    double slowStartPace = 1.0;
    double seconds = 120.0;
};

void PrintTo(const Timeline &t, std::ostream *os)
{
    *os << t.name;
}

struct Outcome
{
    int target = 0;
    // The frames held before each block, with when; and the longest the output ran dry.
    std::vector<std::pair<double, std::int64_t>> held;
    int jumps = 0;
    // The input frames the resampler's speed took out (negative: put in).
    double resampled = 0.0;
    // The speed before each block, with when.
    std::vector<std::pair<double, double>> speeds;
    double dryMs = 0.0;
};

// The output as the pump sees it: filled to the queue's length with the first block, then a
// block for each the pump writes; the timeline drains it.
struct SimulatedOutput final : StreamPump::Output
{
    SimulatedOutput(const Timeline &timeline, const StreamPump &streamPump, Outcome &outcome)
        : t(timeline), pump(streamPump), out(outcome)
    {
    }

    bool queued(std::int64_t *frames) override
    {
        *frames = static_cast<std::int64_t>(queue);
        out.held.emplace_back(now, *frames + static_cast<std::int64_t>(pump.heldInput()));
        out.speeds.emplace_back(now, pump.keeper().speed());
        return true;
    }

    bool write(const float *) override
    {
        if (!playing) {
            queue = t.queue - t.period;
            playing = true;
        }
        queue += t.period;
        return true;
    }

    const Timeline &t;
    const StreamPump &pump;
    Outcome &out;
    double queue = 0.0;  // output frames not yet played
    bool playing = false;
    double now = 0.0;
};

// How long of the time from..to the output's device played.
double playedSeconds(const Timeline &t, double from, double to)
{
    const auto overlap = [&](double a, double b) { return std::max(0.0, std::min(to, b) - std::max(from, a)); };
    return (to - from) - overlap(t.outputPauseAt, t.outputPauseAt + t.outputPauseMs / 1000.0)
           - (1.0 - t.slowStartPace) * overlap(0.0, t.slowStartSeconds);
}

// Runs the timeline: events at the input's pieces; between them the output drains.
Outcome run(const Timeline &t)
{
    Outcome out;
    StreamPump pump;
    pump.reset(t.rate, t.period, 1, t.queue, static_cast<std::size_t>(t.rate) * 2);
    SimulatedOutput output(t, pump, out);
    double &queued = output.queue;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> late(0.0, t.jitterMs / 1000.0);

    const double inputRate = t.rate * (1.0 + t.inputPpm / 1e6);
    double clock = 0.0;
    std::int64_t piece = 0;
    size_t nextStall = 0;
    double resumeAt = 0.0;

    // Dry, the output plays silence and goes on (as the desktop stream's output does, which
    // never waits for a refill): what is written later for the time it missed is not played.
    const auto drainTo = [&](double now) {
        if (output.playing) {
            queued -= playedSeconds(t, clock, now) * t.rate;
            if (queued < 0.0)
                out.dryMs = std::max(out.dryMs, -1000.0 * queued / t.rate);
            if (queued < 0.0 && t.outputWaits)
                queued = 0.0;
        }
        clock = now;
    };

    // When piece n comes from the device, late by the jitter, some together.
    std::vector<double> lateBy;
    const auto arrival = [&](std::int64_t n) {
        while (static_cast<std::int64_t>(lateBy.size()) <= n)
            lateBy.push_back(late(random));
        const std::int64_t group = n / t.burst;
        return static_cast<double>((group + 1) * t.burst) * t.fragment / inputRate + lateBy[static_cast<size_t>(n)];
    };
    while (true) {
        double at = arrival(piece);
        if (at > t.seconds)
            break;
        // The process may be stopped: then it sees the pieces only when it runs again.
        if (nextStall < t.stallsAt.size() && at >= t.stallsAt[nextStall]) {
            resumeAt = t.stallsAt[nextStall] + t.stallMs / 1000.0;
            ++nextStall;
        }
        // What came during a stall reaches the stream in its pieces, one after the other within
        // a few milliseconds, as the server's messages do; otherwise the stream reads everything
        // there is at once.
        // A burst: what came while the device held back is read in one go at its end.
        for (double b : t.burstsAt)
            if (at >= b && at < b + t.burstMs / 1000.0)
                at = b + t.burstMs / 1000.0;
        const bool backlog = at < resumeAt;
        at = backlog ? std::max(resumeAt, clock + 0.0002) : at;
        at = std::max(at, clock);
        drainTo(at);
        do {
            pump.take(nullptr, static_cast<std::size_t>(t.fragment));
            ++piece;
        } while (!backlog && arrival(piece) <= at);
        output.now = at;
        pump.run(output, static_cast<std::int64_t>(at * 1e9));
    }
    out.target = pump.keeper().target();
    out.jumps = pump.keeper().jumps;
    out.resampled = pump.framesResampled();
    return out;
}

// The largest distance of the held frames from the start, leaving out the second after each
// stall (the stall's own dropout, and the jump that follows it).
std::int64_t largestWander(const Timeline &t, const Outcome &o)
{
    std::int64_t largest = 0;
    for (const auto &[at, held] : o.held) {
        if (at < 2.0)
            continue;
        bool nearStall = false;
        for (double s : t.stallsAt)
            nearStall = nearStall || (at >= s && at < s + t.stallMs / 1000.0 + 1.0);
        if (!nearStall)
            largest = std::max<std::int64_t>(largest, std::llabs(held - o.target));
    }
    return largest;
}

class LatencyKeeperTimelines : public ::testing::TestWithParam<Timeline>
{
};

// Whatever the clocks, the load or the stalls, the delay stays within a buffer and 10 ms of
// where it started, and the output never runs dry but through a stall.
TEST_P(LatencyKeeperTimelines, HoldsTheStart)
{
    const Timeline &t = GetParam();
    const Outcome o = run(t);
    ASSERT_FALSE(o.held.empty());
    const std::int64_t bound = t.period + t.rate / 100;
    EXPECT_LE(largestWander(t, o), bound) << "frames from the start " << o.target;
    if (t.stallsAt.empty()) {
        EXPECT_EQ(o.dryMs, 0.0);
    }
    // Each stall is put right by one jump at most, and only a stall jumps.
    EXPECT_LE(o.jumps, static_cast<int>(t.stallsAt.size()));
    // The speed takes out what the clocks part by (less the first second's, before the start
    // is known), and no more: within a few ms of input.
    const double parted = t.inputPpm * 1e-6 * t.rate * t.seconds;
    EXPECT_NEAR(o.resampled, parted, 0.05 * std::fabs(parted) + t.rate * 0.004) << "parted by " << parted;
}

Timeline timeline(std::string name, double ppm, double jitterMs = 0.0, int burst = 1)
{
    Timeline t;
    t.name = std::move(name);
    t.inputPpm = ppm;
    t.jitterMs = jitterMs;
    t.burst = burst;
    return t;
}

Timeline stalls(std::string name, int ms)
{
    Timeline t = timeline(std::move(name), 0.0, 2.0);
    t.stallsAt = {20.0, 45.0, 70.0, 95.0};
    t.stallMs = ms;
    return t;
}

Timeline settings(std::string name, int rate, int period, int queue, double ppm)
{
    Timeline t = timeline(std::move(name), ppm, 3.0);
    t.rate = rate;
    t.period = period;
    t.queue = queue;
    t.fragment = std::min(period / 2, rate / 100);
    return t;
}

Timeline waitingStalls(std::string name, int ms)
{
    Timeline t = stalls(std::move(name), ms);
    t.outputWaits = true;
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, LatencyKeeperTimelines,
    ::testing::Values(timeline("OneClock", 0.0), timeline("InputFast300ppm", 300.0), timeline("InputSlow300ppm", -300.0),
                      timeline("InputFast1000ppm", 1000.0), timeline("LoadedMachine", 100.0, 15.0),
                      timeline("Bursts", -100.0, 2.0, 2), stalls("Stalls100ms", 100), stalls("Stalls300ms", 300),
                      stalls("Stalls500ms", 500), waitingStalls("StallsBeforeAWaitingOutput300ms", 300),
                      settings("Rate44100Block256", 44100, 256, 900, 300.0),
                      settings("Rate44100Block1024", 44100, 1024, 2048, -300.0),
                      settings("Rate22050Block1024", 22050, 1024, 2048, 300.0)),
    [](const ::testing::TestParamInfo<Timeline> &info) { return info.param.name; });

// A drift held off frame by frame, over half an hour: the delay at the end is the delay at the
// start.
TEST(LatencyKeeper, HalfAnHourOfDriftEndsWhereItBegan)
{
    for (double ppm : {300.0, -300.0}) {
        Timeline t = timeline("long", ppm, 3.0);
        t.seconds = 1800.0;
        const Outcome o = run(t);
        ASSERT_FALSE(o.held.empty());
        std::int64_t lastSecond = 0;
        int counted = 0;
        for (auto it = o.held.rbegin(); it != o.held.rend() && it->first > t.seconds - 1.0; ++it, ++counted)
            lastSecond += it->second;
        ASSERT_GT(counted, 0);
        EXPECT_NEAR(static_cast<double>(lastSecond) / counted, o.target, t.period / 2 + t.rate / 500) << ppm;
        EXPECT_EQ(o.jumps, 0) << ppm;
    }
}

// Where the output waits for what comes late, a stall leaves what came meanwhile queued in
// front of it; the keeper drops that in one step as soon as it is sure, not frame by frame for
// seconds.
TEST(LatencyKeeper, StallBacklogGoesInOneJump)
{
    Timeline t = stalls("one", 400);
    t.stallsAt = {20.0};
    t.outputWaits = true;
    const Outcome o = run(t);
    EXPECT_EQ(o.jumps, 1);
    double backWithin = -1.0;
    for (const auto &[at, held] : o.held)
        if (at > 20.4 && std::llabs(held - o.target) <= t.period + t.rate / 100) {
            backWithin = at - 20.4;
            break;
        }
    ASSERT_GE(backWithin, 0.0);
    EXPECT_LT(backWithin, 0.5);
}

// The frames held from the given second on, for a second.
std::vector<std::int64_t> heldWithin(const Outcome &o, double from, double seconds = 1.0)
{
    std::vector<std::int64_t> held;
    for (const auto &[at, frames] : o.held)
        if (at >= from && at < from + seconds)
            held.push_back(frames);
    return held;
}

// After the input arrived in a burst (the device held a tenth of a second back, then gave it
// at once) the path is back at its start within a second, and stays there.
TEST(LatencyKeeper, DelayReturnsAfterABurstOfInput)
{
    // Whether the output plays on dry meanwhile or waits for what comes late.
    for (bool waits : {false, true})
        for (int ms : {60, 150, 400}) {
        Timeline t = timeline("burst", 0.0, 2.0);
        t.burstsAt = {20.0, 50.0};
        t.burstMs = ms;
        t.outputWaits = waits;
        t.seconds = 80.0;
        const Outcome o = run(t);
        const std::int64_t bound = t.period + t.rate / 100;
        for (double b : t.burstsAt) {
            const std::vector<std::int64_t> after = heldWithin(o, b + ms / 1000.0 + 1.0, 8.0);
            ASSERT_FALSE(after.empty()) << ms;
            for (std::int64_t held : after)
                ASSERT_LE(std::llabs(held - o.target), bound) << ms << " ms burst at " << b << " s, waits " << waits;
        }
    }
}

// A step of the path beyond the jump margin that lasts longer than the jump's wait (the output
// stopped for 40 ms, the frames it did not play now queued in front of the input) is jumped at
// once, not walked back a frame or two a block over seconds.
TEST(LatencyKeeper, StepBeyondTheMarginIsJumpedAtOnce)
{
    Timeline t = timeline("step", 0.0, 1.0);
    t.outputPauseAt = 20.0;
    t.outputPauseMs = 40;
    t.seconds = 30.0;
    const Outcome o = run(t);
    EXPECT_EQ(o.jumps, 1);
    // Within a tenth of a second of the step's end the path is where it was.
    const std::vector<std::int64_t> after = heldWithin(o, 20.04 + 0.1, 5.0);
    ASSERT_FALSE(after.empty());
    for (std::int64_t held : after)
        ASSERT_LE(std::llabs(held - o.target), t.period / 2 + t.rate / 500);
}

// The start is learnt over the whole first second: a device that settles over its first 0.3 s
// (it plays 5 % slow, the path's frames rising by 15 ms) gives the target the second's
// average, not the first looks'.
TEST(LatencyKeeper, StartIsLearntOverTheWholeFirstSecond)
{
    Timeline t = timeline("settling", 0.0);
    t.slowStartSeconds = 0.3;
    t.slowStartPace = 0.95;
    t.seconds = 5.0;
    const Outcome o = run(t);
    std::vector<std::int64_t> first;
    double firstAt = -1.0;
    for (const auto &[at, frames] : o.held) {
        if (firstAt < 0.0)
            firstAt = at;
        if (at < firstAt + 1.0)
            first.push_back(frames);
    }
    ASSERT_GT(first.size(), 10u);
    double sum = 0.0;
    for (std::int64_t f : first)
        sum += static_cast<double>(f);
    const double average = sum / static_cast<double>(first.size());
    // The rise is well beyond what the average and the first looks may share.
    ASSERT_GT(average - static_cast<double>(first.front()), t.rate * 0.006);
    EXPECT_NEAR(o.target, average, t.rate * 0.002) << "first look " << first.front();
}

// Nothing to correct where the clocks agree and the pieces come on time.
TEST(LatencyKeeper, SteadyStreamIsLeftAlone)
{
    const Outcome o = run(timeline("steady", 0.0));
    EXPECT_EQ(o.jumps, 0);
    EXPECT_LT(std::fabs(o.resampled), 2.0);
    for (const auto &[at, speed] : o.speeds)
        ASSERT_NEAR(speed, 1.0, 5e-6) << "at " << at << " s";
}

// The speed settles on the clocks' own difference and stays about it: the pieces' jitter moves
// it by some ppm (a hundredth of a cent), never by the swings of a loop that hunts, which the
// listener would hear as a wobble of the pitch; and the path is back at its start.
TEST(LatencyKeeper, SpeedSettlesOnTheClocksDifferenceWithoutHunting)
{
    for (double ppm : {100.0, -100.0, 1000.0, -1000.0}) {
        Timeline t = timeline("settling", ppm, 3.0);
        t.seconds = 240.0;
        const Outcome o = run(t);
        const double clocks = 1.0 + ppm * 1e-6;
        double farthest = 0.0, sum = 0.0;
        int counted = 0;
        for (const auto &[at, speed] : o.speeds)
            if (at > 120.0) {
                farthest = std::max(farthest, std::fabs(speed - clocks));
                sum += speed - clocks;
                ++counted;
            }
        ASSERT_GT(counted, 1000);
        EXPECT_LT(farthest, 50e-6) << ppm << " ppm";
        EXPECT_LT(std::fabs(sum / counted), 3e-6) << ppm << " ppm";
        const std::vector<std::int64_t> late = heldWithin(o, 120.0, 120.0);
        ASSERT_FALSE(late.empty());
        for (std::int64_t held : late)
            ASSERT_LE(std::llabs(held - o.target), t.period / 2 + t.rate / 1000) << ppm << " ppm";
    }
}

} // namespace

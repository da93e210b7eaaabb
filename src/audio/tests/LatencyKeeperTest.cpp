// The latency keeper on made-up timelines of a stream whose input and output devices run on
// clocks of their own: the input comes in pieces at its device's pace, a block is processed as
// soon as one is there and queued for the output, which its device drains at its own pace. The
// keeper's corrections are applied as the desktop stream applies them, and the frames the path
// holds (the output queue and the input not yet processed) are what the listener's delay
// follows.

#include "LatencyKeeper.h"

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
    std::int64_t dropped = 0;
    std::int64_t repeated = 0;
    double dryMs = 0.0;
};

// Runs the timeline: events at the input's pieces; between them the output drains.
Outcome run(const Timeline &t)
{
    Outcome out;
    LatencyKeeper keeper;
    keeper.reset(t.rate, t.period, t.queue);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> late(0.0, t.jitterMs / 1000.0);

    const double inputRate = t.rate * (1.0 + t.inputPpm / 1e6);
    double queued = 0.0;      // output frames not yet played
    std::int64_t ring = 0;    // input frames not yet processed
    std::int64_t dropOwed = 0;
    std::int64_t insertOwed = 0;
    bool playing = false;
    double clock = 0.0;
    std::int64_t piece = 0;
    size_t nextStall = 0;
    double resumeAt = 0.0;

    // Dry, the output plays silence and goes on (as the desktop stream's output does, which
    // never waits for a refill): what is written later for the time it missed is not played.
    const auto drainTo = [&](double now) {
        if (playing) {
            queued -= (now - clock) * t.rate;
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
        const bool backlog = at < resumeAt;
        at = backlog ? std::max(resumeAt, clock + 0.0002) : at;
        at = std::max(at, clock);
        drainTo(at);
        do {
            ring += t.fragment;
            ++piece;
        } while (!backlog && arrival(piece) <= at);

        for (;;) {
            if (dropOwed > 0) {
                const std::int64_t n = std::min(dropOwed, ring);
                ring -= n;
                dropOwed -= n;
                if (dropOwed > 0)
                    break;
            }
            const std::int64_t needed = t.period - std::min<std::int64_t>(insertOwed, t.period);
            if (ring < needed + 2)
                break;
            int k = 0;
            if (insertOwed == 0 && playing) {
                keeper.observe(static_cast<std::int64_t>(at * 1e9), static_cast<std::int64_t>(queued) + ring);
                out.held.emplace_back(at, static_cast<std::int64_t>(queued) + ring);
                k = keeper.correction();
                if (k > 2) {
                    dropOwed = k;
                    continue;
                }
                if (k < -2) {
                    insertOwed = -k;
                    continue;
                }
            }
            if (insertOwed > 0) {
                const std::int64_t quiet = std::min<std::int64_t>(insertOwed, t.period);
                ring -= t.period - quiet;
                insertOwed -= quiet;
            } else {
                ring -= t.period + k;
            }
            if (!playing) {
                queued = t.queue - t.period;
                playing = true;
            }
            queued += t.period;
        }
    }
    out.target = keeper.target();
    out.jumps = keeper.jumps;
    out.dropped = keeper.framesDropped;
    out.repeated = keeper.framesRepeated;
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
    // Drift costs about as many single frames as the clocks part, no more than twice as many.
    const double parted = std::fabs(t.inputPpm) * 1e-6 * t.rate * t.seconds;
    EXPECT_LE(static_cast<double>(o.dropped + o.repeated), 2.0 * parted + 0.02 * t.rate * t.seconds / 60.0 + 50)
        << "dropped " << o.dropped << ", repeated " << o.repeated;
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

// Nothing to correct where the clocks agree and the pieces come on time.
TEST(LatencyKeeper, SteadyStreamIsLeftAlone)
{
    const Outcome o = run(timeline("steady", 0.0));
    EXPECT_EQ(o.jumps, 0);
    EXPECT_EQ(o.dropped + o.repeated, 0);
}

} // namespace

// The engine watch's pace estimate on made-up timelines of callbacks: a device whose clock is
// off against the system's, a loaded machine's jitter, callbacks in bursts, stalls of the
// callback thread, and a server that went away so that the callbacks race. The watch looks
// every 50 ms, as the engine's timer does.

#include "StreamPace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Callbacks
{
    std::string name;
    int rate = 22050;
    int frames = 512;
    int buffers = 3;
    bool queued = true;          // the interface records into a queue of its own
    double devicePpm = 0.0;      // the device's clock against the system's
    double jitterMs = 0.0;       // how late each callback may come
    int burst = 1;               // callbacks that come together
    std::vector<double> stallsAt;  // the callback thread held up for stallMs from these seconds
    int stallMs = 0;
    bool catchUp = true;         // after a stall the queued input comes at once (or stays queued)
    double racingFrom = -1.0;    // from here on the callbacks come as fast as they fail
    double seconds = 60.0;
};

void PrintTo(const Callbacks &c, std::ostream *os)
{
    *os << c.name;
}

struct Verdicts
{
    int backlogged = 0;
    int racing = 0;
    double firstBacklogAt = -1.0;
    double firstRacingAt = -1.0;
};

Verdicts watch(const Callbacks &c)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> late(0.0, c.jitterMs / 1e3);
    const double period = c.frames / (c.rate * (1.0 + c.devicePpm / 1e6));

    // The callback times: one per period of the device, late by the jitter, some together;
    // held up by a stall, after which either the input recorded meanwhile comes at once (the
    // callbacks catch up) or it stays queued (every callback comes that much later for good).
    std::vector<double> times;
    double shift = 0.0;
    size_t nextStall = 0;
    for (std::int64_t n = 1;; ++n) {
        double at = static_cast<double>((n + c.burst - 1) / c.burst * c.burst) * period + shift + late(random);
        if (nextStall < c.stallsAt.size() && at >= c.stallsAt[nextStall]) {
            const double resume = c.stallsAt[nextStall] + c.stallMs / 1e3;
            if (!c.catchUp)
                shift += resume - at;
            at = resume;
            ++nextStall;
        }
        if (c.racingFrom >= 0.0 && at >= c.racingFrom)
            break;
        if (at > c.seconds)
            break;
        times.push_back(std::max(at, times.empty() ? 0.0 : times.back()));
    }
    if (c.racingFrom >= 0.0)
        for (double at = c.racingFrom; at < c.seconds; at += period / 50.0)
            times.push_back(at);

    StreamPace pace;
    pace.reset(0, 0, c.rate, c.frames, c.buffers, c.queued);
    Verdicts v;
    size_t next = 0;
    double last = -1.0;
    for (double look = 0.05; look <= c.seconds; look += 0.05) {
        double longestGap = 0.0;
        while (next < times.size() && times[next] <= look) {
            if (last >= 0.0)
                longestGap = std::max(longestGap, times[next] - last);
            last = times[next];
            ++next;
        }
        const StreamPace::Verdict verdict = pace.look(static_cast<std::int64_t>(look * 1e9), static_cast<unsigned int>(next),
                                                      static_cast<std::int64_t>(longestGap * 1e9));
        if (verdict == StreamPace::Verdict::Backlogged) {
            ++v.backlogged;
            if (v.firstBacklogAt < 0.0)
                v.firstBacklogAt = look;
            // The engine reopens the stream, which begins afresh.
            pace.reset(static_cast<std::int64_t>(look * 1e9), static_cast<unsigned int>(next), c.rate, c.frames,
                       c.buffers, c.queued);
        }
        if (verdict == StreamPace::Verdict::Racing) {
            ++v.racing;
            if (v.firstRacingAt < 0.0)
                v.firstRacingAt = look;
            break;
        }
    }
    return v;
}

Callbacks callbacks(std::string name, double ppm, double jitterMs = 0.0, int burst = 1)
{
    Callbacks c;
    c.name = std::move(name);
    c.devicePpm = ppm;
    c.jitterMs = jitterMs;
    c.burst = burst;
    return c;
}

class HealthyStreams : public ::testing::TestWithParam<Callbacks>
{
};

// A healthy stream is never taken for a backlogged or a lost one, over half an hour: neither a
// device whose clock is off, nor a loaded machine, nor callbacks in bursts.
TEST_P(HealthyStreams, AreLeftAlone)
{
    Callbacks c = GetParam();
    c.seconds = 1800.0;
    const Verdicts v = watch(c);
    EXPECT_EQ(v.backlogged, 0) << "first at " << v.firstBacklogAt << " s";
    EXPECT_EQ(v.racing, 0) << "first at " << v.firstRacingAt << " s";
}

Callbacks jack(std::string name, double ppm, double jitterMs)
{
    Callbacks c = callbacks(std::move(name), ppm, jitterMs);
    c.queued = false;
    c.rate = 44100;
    c.frames = 256;
    return c;
}

INSTANTIATE_TEST_SUITE_P(Timelines, HealthyStreams,
                         ::testing::Values(callbacks("OneClock", 0.0), callbacks("DeviceSlow300ppm", -300.0),
                                           callbacks("DeviceFast300ppm", 300.0), callbacks("DeviceSlow100ppm", -100.0),
                                           callbacks("LoadedMachine", -300.0, 15.0), callbacks("Bursts", 300.0, 2.0, 2),
                                           jack("LowLatencyInterfaceLoaded", 0.0, 4.0)),
                         [](const ::testing::TestParamInfo<Callbacks> &info) { return info.param.name; });

class Stalls : public ::testing::TestWithParam<int>
{
};

// A stall on an interface that queues late input leaves the input recorded meanwhile queued in
// front of the callback: seen at the first look after it, whatever its length from 100 ms.
TEST_P(Stalls, LeaveABacklogThatIsSeenAtOnce)
{
    for (bool catchUp : {true, false}) {
        Callbacks c = callbacks("stall", -100.0, 2.0);
        c.stallsAt = {10.0, 30.0, 50.0};
        c.stallMs = GetParam();
        c.catchUp = catchUp;
        const Verdicts v = watch(c);
        EXPECT_EQ(v.backlogged, 3) << (catchUp ? "catching up" : "staying queued");
        EXPECT_GE(v.firstBacklogAt, 10.0);
        EXPECT_LE(v.firstBacklogAt, 10.0 + GetParam() / 1e3 + 0.1);
        EXPECT_EQ(v.racing, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Stalls, ::testing::Values(100, 200, 300, 500));

// More buffers hold more: a gap the output outlasts is no backlog.
TEST(StreamPace, GapsTheBuffersOutlastAreNone)
{
    Callbacks c = callbacks("short stalls", 0.0);
    c.buffers = 8;
    c.stallsAt = {10.0, 20.0, 30.0};
    c.stallMs = 100;  // four buffers of 23 ms: the output still plays
    EXPECT_EQ(watch(c).backlogged, 0);
    c.buffers = 3;
    EXPECT_EQ(watch(c).backlogged, 3);
}

// An interface that calls back once per cycle of its device queues nothing behind a stall.
TEST(StreamPace, StallsOfALowLatencyInterfaceLeaveNoBacklog)
{
    Callbacks c = jack("stall", 0.0, 1.0);
    c.stallsAt = {10.0, 30.0};
    c.stallMs = 300;
    const Verdicts v = watch(c);
    EXPECT_EQ(v.backlogged, 0);
    EXPECT_EQ(v.racing, 0);
}

// A server gone under a stream whose calls then fail at once: the callbacks race, and the
// watch says so within about a second, on either kind of interface.
TEST(StreamPace, ARacingStreamIsLost)
{
    for (bool queued : {true, false}) {
        Callbacks c = callbacks("racing", 0.0, 1.0);
        c.queued = queued;
        c.racingFrom = 20.0;
        c.seconds = 30.0;
        const Verdicts v = watch(c);
        EXPECT_EQ(v.racing, 1) << queued;
        EXPECT_GE(v.firstRacingAt, 20.0);
        EXPECT_LE(v.firstRacingAt, 21.2);
    }
}

} // namespace

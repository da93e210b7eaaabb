// The desktop stream's input ring and pump on made-up samples: what comes in pieces of any size
// goes out in blocks, in order and whole, on every channel, through the resampler; beyond the
// ring's capacity the oldest go, counted; a refused block stops the pump; the delay heard is
// the queue behind the first block, the resampler's own delay taken in. And on a made-up
// timeline of two clocks, the drift is followed with nothing the listener could hear: what
// lies outside a tone's partial stays far below it.

#include "DriftTimeline.h"
#include "InputRing.h"
#include "PartialResidue.h"
#include "StreamPump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Keeps every block the pump writes; plays nothing, so the keeper sees a steady path.
struct KeepingOutput final : StreamPump::Output
{
    bool queued(std::int64_t *frames) override
    {
        *frames = 0;
        return true;
    }

    bool write(const float *input) override
    {
        if (refuseFrom >= 0 && blocks >= refuseFrom)
            return false;
        kept.insert(kept.end(), input, input + period * channels);
        ++blocks;
        return true;
    }

    int period = 0;
    int channels = 0;
    int refuseFrom = -1;
    int blocks = 0;
    std::vector<float> kept;
};

// Frame i of channel c carries i * 10 + c.
std::vector<float> frames(int from, int count, int channels)
{
    std::vector<float> v;
    for (int i = from; i < from + count; ++i)
        for (int c = 0; c < channels; ++c)
            v.push_back(static_cast<float>(i * 10 + c));
    return v;
}

// Frame i of channel c: a low tone from silence, at a level of its own on each channel.
std::vector<float> tone(int from, int count, int channels)
{
    std::vector<float> v;
    for (int i = from; i < from + count; ++i)
        for (int c = 0; c < channels; ++c)
            v.push_back(static_cast<float>(0.5 / (c + 1) * std::sin(2.0 * M_PI * 200.0 * i / 22050.0)));
    return v;
}

TEST(StreamPump, BlocksCarryTheInputInOrderWhateverItsPieces)
{
    struct Case
    {
        int period;
        int channels;
        std::vector<int> pieces;
    };
    const Case cases[] = {
        {64, 1, {64, 64, 64, 64, 64, 64}},
        {64, 2, {7, 100, 1, 33, 90, 29, 200}},
        {128, 2, {300, 5, 200, 100}},
        {32, 1, {1, 1, 1, 200, 31}},
        {256, 2, {256, 256, 256, 256}},
        {100, 1, {50, 50, 50, 50, 100, 100}},
    };
    for (const Case &c : cases) {
        StreamPump pump;
        pump.reset(22050, c.period, c.channels, 4 * c.period, 4096);
        KeepingOutput out;
        out.period = c.period;
        out.channels = c.channels;
        int sent = 0;
        for (int piece : c.pieces) {
            const std::vector<float> v = tone(sent, piece, c.channels);
            pump.take(v.data(), static_cast<std::size_t>(piece));
            sent += piece;
            EXPECT_TRUE(pump.run(out, sent * 1000000LL));
            // Every block its input completes has gone out, the last frame's block too: what
            // waits is less than a block.
            EXPECT_GT(static_cast<int>(out.kept.size()) / c.channels + c.period, sent) << c.period << " at " << sent;
        }
        const int expected = c.period * c.channels;
        ASSERT_EQ(static_cast<int>(out.kept.size()) % expected, 0);
        const int keptFrames = static_cast<int>(out.kept.size()) / c.channels;
        // Frame for frame what came in, at one clock, behind the resampler's own delay of
        // silence: it passes a low tone through unchanged but for the frames it heard no past
        // for.
        const int late = pump.latency();
        ASSERT_GT(keptFrames, 2 * late);
        for (int i = 0; i < late * c.channels; ++i)
            ASSERT_NEAR(out.kept[static_cast<std::size_t>(i)], 0.0f, 5e-3) << c.period << ", sample " << i;
        const std::vector<float> in = tone(0, keptFrames - late, c.channels);
        for (std::size_t i = static_cast<std::size_t>(late * c.channels); i < in.size(); ++i)
            ASSERT_NEAR(out.kept[i + static_cast<std::size_t>(late * c.channels)], in[i], 1e-3)
                << c.period << " x " << c.channels << ", sample " << i;
        EXPECT_EQ(pump.framesDropped + pump.framesRepeated, 0);
        EXPECT_EQ(pump.framesResampled(), 0.0);
    }
}

TEST(StreamPump, RefusedBlockStopsThePump)
{
    StreamPump pump;
    pump.reset(22050, 64, 1, 256, 4096);
    KeepingOutput out;
    out.period = 64;
    out.channels = 1;
    out.refuseFrom = 2;
    const std::vector<float> v = frames(0, 640, 1);
    pump.take(v.data(), 640);
    EXPECT_FALSE(pump.run(out, 0));
    EXPECT_EQ(out.blocks, 2);
}

TEST(InputRing, KeepsTheNewestBeyondItsCapacityAndCountsTheRest)
{
    struct Case
    {
        std::vector<int> pieces;
        int kept;
        int gone;
    };
    const Case cases[] = {
        {{50, 50}, 100, 0},
        {{80, 40}, 100, 20},
        {{250}, 100, 150},
        {{30, 250}, 100, 180},
    };
    for (const Case &c : cases) {
        InputRing ring;
        ring.reset(2, 100);
        int sent = 0;
        std::size_t gone = 0;
        for (int piece : c.pieces) {
            const std::vector<float> v = frames(sent, piece, 2);
            gone += ring.push(v.data(), static_cast<std::size_t>(piece));
            sent += piece;
        }
        EXPECT_EQ(static_cast<int>(ring.frames()), c.kept);
        EXPECT_EQ(static_cast<int>(gone), c.gone);
        const std::vector<float> newest = frames(sent - c.kept, c.kept, 2);
        EXPECT_EQ(std::vector<float>(ring.data(), ring.data() + 2 * ring.frames()), newest);
        ring.consume(30);
        EXPECT_EQ(std::vector<float>(ring.data(), ring.data() + 2 * ring.frames()),
                  frames(sent - c.kept + 30, c.kept - 30, 2));
    }
}

// A tone through the real pump with the microphone's clock 100 or 1000 ppm off the
// headphones': a splice at each correction would leave clicks 30 to 50 dB below the tone; the
// resampler's speed leaves nothing within 70 dB of it (60 at 1000 ppm), over the whole run
// and in its worst window, at every rate; the path holds its start, and the speed took out
// what the clocks parted by.
TEST(StreamPump, DriftIsFollowedWithoutAnAudibleStep)
{
    struct Case
    {
        int rate;
        double ppm;
        double hz;
        double seconds;
    };
    const Case cases[] = {
        {48000, 100.0, 3000.0, 40.0}, {44100, -100.0, 1000.0, 40.0}, {22050, 100.0, 3000.0, 40.0},
        {22050, 1000.0, 3000.0, 30.0}, {44100, 1000.0, 1000.0, 30.0}, {48000, -1000.0, 3000.0, 30.0},
    };
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.rate) + " Hz, " + std::to_string(static_cast<int>(c.ppm)) + " ppm, " +
                                 std::to_string(static_cast<int>(c.hz)) + " Hz tone";
        DriftTimeline t;
        t.rate = c.rate;
        t.period = 512;
        t.queue = 3 * 512;
        t.ppm = c.ppm;
        t.fragment = std::min(256, c.rate / 100);
        t.seconds = c.seconds;
        t.signal = DriftSignals::tone(c.hz);
        const DriftTimeline::Outcome o = t.run();
        const PartialResidue::Result r =
            PartialResidue::measure(o.output, c.rate, {c.hz}, static_cast<std::size_t>(2 * c.rate), o.output.size());
        ASSERT_GT(r.windows, 50) << what;
        const double bound = std::fabs(c.ppm) > 500.0 ? -60.0 : -70.0;
        EXPECT_LT(r.db, bound) << what;
        EXPECT_LT(r.worstDb, bound + 10.0) << what;
        EXPECT_EQ(o.jumps, 0) << what;
        for (const auto &[at, held] : o.held) {
            if (at > 2.0) {
                ASSERT_LE(std::llabs(held - o.target), c.rate / 100) << what << ", at " << at << " s";
            }
        }
        const double parted = c.ppm * 1e-6 * c.rate * c.seconds;
        std::printf("%s: %.1f / %.1f dB, %.1f frames resampled out for %.1f\n", what.c_str(), r.db, r.worstDb,
                    o.framesResampled, parted);
        EXPECT_GT(o.framesResampled / parted, 0.75) << what;
        EXPECT_LT(o.framesResampled / parted, 1.1) << what;
    }
}

// The delay from a click's capture to its playing is what the stream's settings make it, the
// resampler's own delay included: the output's queue (its length less the first block, which it
// plays from the moment that block is written) behind the moment the first block's input was
// all there, whatever the pieces the input comes in.
TEST(StreamPump, HeardDelayIsTheQueueBehindTheFirstBlock)
{
    struct Case
    {
        int rate;
        int period;
        int fragment;
    };
    const Case cases[] = {
        {22050, 512, 220}, {22050, 256, 173}, {44100, 512, 64}, {44100, 256, 301}, {48000, 1024, 240},
        {44100, 256, 256}, {22050, 512, 128},
    };
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.rate) + " Hz, blocks of " + std::to_string(c.period) + ", pieces of " +
                                 std::to_string(c.fragment);
        std::vector<long> clicks;
        for (long at = c.rate * 3 + 17; at < c.rate * 9; at += c.rate / 7 + 13)
            clicks.push_back(at);
        DriftTimeline t;
        t.rate = c.rate;
        t.period = c.period;
        t.queue = 3 * c.period;
        t.ppm = 0.0;
        t.fragment = c.fragment;
        t.jitterMs = 0.0;
        t.seconds = 10.0;
        const int rate = c.rate;
        t.signal = [&clicks, rate](double seconds) {
            return std::binary_search(clicks.begin(), clicks.end(), std::lround(seconds * rate)) ? 0.5 : 0.0;
        };
        const DriftTimeline::Outcome o = t.run();
        // The first block went out with the piece that brought its last frame.
        const long pieces = (c.period + c.fragment - 1) / c.fragment;
        ASSERT_NEAR(o.firstWriteAt, static_cast<double>(pieces * c.fragment) / c.rate, 1e-9) << what;
        // The output plays from that moment: a frame's place in it is its delay beyond then.
        const double expected = t.queue - c.period;
        for (long at : clicks) {
            // Where the click came out, between the samples around its peak.
            const std::size_t from = static_cast<std::size_t>(at);
            const std::size_t to = std::min(o.output.size() - 1, from + 2 * static_cast<std::size_t>(expected));
            std::size_t peak = from;
            for (std::size_t i = from; i < to; ++i)
                if (o.output[i] > o.output[peak])
                    peak = i;
            ASSERT_GT(o.output[peak], 0.3f) << what << ": the click at " << at << " did not come out";
            const double a = o.output[peak - 1], b = o.output[peak], d = o.output[peak + 1];
            const double centre = static_cast<double>(peak) + 0.5 * (a - d) / (a - 2.0 * b + d);
            ASSERT_NEAR(centre - static_cast<double>(at), expected, 1.0) << what << ": the click at " << at;
        }
    }
}

} // namespace

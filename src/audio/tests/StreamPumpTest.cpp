// The desktop stream's input ring and pump on made-up samples: what comes in pieces of any size
// goes out in blocks, in order and whole, on every channel; beyond the ring's capacity the
// oldest go, counted; a refused block stops the pump.

#include "InputRing.h"
#include "StreamPump.h"

#include <gtest/gtest.h>

#include <cstdint>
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

TEST(StreamPump, BlocksCarryTheInputInOrderWhateverItsPieces)
{
    struct Case
    {
        int period;
        int channels;
        std::vector<int> pieces;
    };
    const Case cases[] = {
        {64, 1, {64, 64, 64, 64}},
        {64, 2, {7, 100, 1, 33, 90, 29}},
        {128, 2, {300, 5, 200}},
        {32, 1, {1, 1, 1, 200, 31}},
    };
    for (const Case &c : cases) {
        StreamPump pump;
        pump.reset(22050, c.period, c.channels, 4 * c.period, 4096);
        KeepingOutput out;
        out.period = c.period;
        out.channels = c.channels;
        int sent = 0;
        for (int piece : c.pieces) {
            const std::vector<float> v = frames(sent, piece, c.channels);
            pump.take(v.data(), static_cast<std::size_t>(piece));
            sent += piece;
            EXPECT_TRUE(pump.run(out, sent * 1000000LL));
        }
        // Every block that two more frames complete has gone out; the rest waits.
        const int expected = c.period * c.channels;
        ASSERT_EQ(static_cast<int>(out.kept.size()) % expected, 0);
        EXPECT_GE(static_cast<int>(out.kept.size()) / c.channels + c.period + 2, sent) << c.period;
        EXPECT_EQ(out.kept, frames(0, static_cast<int>(out.kept.size()) / c.channels, c.channels)) << c.period;
        EXPECT_EQ(pump.framesDropped + pump.framesRepeated, 0);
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

} // namespace

// The desktop stream's resampler on its own: at any speed near 1, in pieces of any size, on one
// channel or two, each output frame is the input's band-limited signal at the point of the input
// it stands for (output frame n at input frame n x speed), within 80 dB of the tone; the input
// it takes and the output it gives keep to the speed.

#include "InputResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(InputResampler, EachFrameIsTheInputWhereItStands)
{
    struct Case
    {
        double speed;
        int channels;
        double hz;
    };
    const Case cases[] = {
        {1.0, 1, 3000.0},    {1.002, 1, 3000.0}, {0.998, 1, 1000.0}, {1.0001, 2, 3000.0},
        {0.9995, 2, 200.0},  {1.002, 2, 5000.0},
    };
    constexpr int Rate = 22050;
    for (const Case &c : cases) {
        const std::string what = "speed " + std::to_string(c.speed) + ", " + std::to_string(c.channels) + " channels, " +
                                 std::to_string(static_cast<int>(c.hz)) + " Hz";
        // Channel k carries the tone at a level and phase of its own.
        const auto signal = [&](double frame, int k) {
            return (0.5 - 0.2 * k) * std::sin(2.0 * M_PI * c.hz * frame / Rate + 0.9 * k);
        };
        const int frames = Rate * 2;
        std::vector<float> in(static_cast<std::size_t>(frames * c.channels));
        for (int i = 0; i < frames; ++i)
            for (int k = 0; k < c.channels; ++k)
                in[static_cast<std::size_t>(i * c.channels + k)] = static_cast<float>(signal(i, k));

        InputResampler resampler;
        ASSERT_TRUE(resampler.reset(c.channels));
        std::vector<float> out(static_cast<std::size_t>(frames * 2 * c.channels));
        std::mt19937 random(3);
        std::uniform_int_distribution<int> piece(1, 700);
        std::size_t given = 0, made = 0;
        while (given < static_cast<std::size_t>(frames)) {
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(piece(random)), frames - given);
            const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(piece(random)), out.size() / c.channels - made);
            std::size_t used = 0, got = 0;
            resampler.process(in.data() + given * c.channels, n, out.data() + made * c.channels, room, c.speed, &used,
                              &got);
            ASSERT_LE(used, n);
            ASSERT_LE(got, room);
            given += used;
            made += got;
            if (used == 0 && got == 0)
                break;
        }
        // Everything taken but the frames of its delay has come out, at the speed.
        EXPECT_NEAR(static_cast<double>(made) * c.speed, static_cast<double>(given - resampler.latency()), 2.0) << what;
        // Away from the first and last frames, which it heard no past or future for.
        double worst = 0.0;
        for (std::size_t n = 64; n + 64 < made; ++n)
            for (int k = 0; k < c.channels; ++k)
                worst = std::max(worst, std::fabs(out[n * c.channels + k] - signal(static_cast<double>(n) * c.speed, k)));
        EXPECT_LT(worst, 0.5 * 1e-4) << what;
    }
}

} // namespace

// The delay heard on the desktop interface (PulseAudio) stays what it was at the start of the
// stream while the engine suffers stalls: the whole process stopped, or the callback thread held
// up alone. Measured end to end through a private daemon: clicks in, the recording
// cross-correlated with them (tests/support/PulseLoopEngine.h), in samples of the daemon's clock.

#include "MedianOf.h"
#include "PulseLoopEngine.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Case
{
    const char *what;
    int algorithm;
    bool bypass;
};

// The largest drift from the start that the delay may show: one buffer and 10 ms.
constexpr double BoundMs = 1000.0 * PulseLoopEngine::Buffer / PulseLoopEngine::Rate + 10.0;
constexpr int StallMs = 300;
// After a stall has ended, the delay is back within the bound this long after, in the
// daemon's time.
constexpr double RecoverySeconds = 1.0;
// Windows of a second hold a dozen clicks or more: enough for the echo to stand out.
constexpr double WindowSeconds = 1.0;
// The clicks begin to sound a little after this process started the player, so a stall shows
// up to this much earlier in their time than by this process's clock.
constexpr double PlayerLateSeconds = 0.5;

TEST(EnginePulseDelay, HeardDelayComesBackAfterEveryStallAndEndsWhereItStarted)
{
    const Case cases[] = {
        {"frequency domain", EffectChain::FrequencyDomain, false},
        {"time domain", EffectChain::TimeDomain, false},
        {"bypass", EffectChain::FrequencyDomain, true},
    };
    // Each stall alternates: the process stopped, then the callback thread alone. A loaded
    // machine also holds the callback thread up by itself now and then, and each stream reopened
    // for that spoils the windows around it: the spans between stalls leave room for several
    // windows either way.
    const double stallsAt[] = {5.0, 10.0, 15.0};
    const double endAt = 21.0;
    for (const Case &c : cases) {
        PulseLoopEngine loop;
        QString why;
        ASSERT_TRUE(loop.start(c.algorithm, c.bypass, 40.0f, endAt, &why)) << c.what << ": " << why.toStdString();
        // Where each stall began and ended by this process's clock, which the clicks' time
        // follows a little behind.
        std::vector<std::pair<double, double>> stalls;
        for (size_t i = 0; i < sizeof stallsAt / sizeof stallsAt[0]; ++i) {
            loop.runUntil(stallsAt[i]);
            const double from = loop.elapsed();
            loop.stall(static_cast<int>(i), StallMs);
            stalls.push_back({from, from + StallMs / 1000.0});
        }
        loop.runUntil(endAt);
        const std::vector<HeardDelayProbe::Window> windows = loop.finish(WindowSeconds, 0.25);

        std::vector<double> start;
        for (const HeardDelayProbe::Window &w : windows)
            if (w.seconds >= 0.5 && w.seconds + WindowSeconds <= stalls.front().first - PlayerLateSeconds
                && !std::isnan(w.delayMs))
                start.push_back(w.delayMs);
        const double atStart = medianOf(start);
        ASSERT_GE(start.size(), 2u) << c.what << ": too few windows with an echo before the first stall";
        std::printf("%s: heard delay at the start %.1f ms; after the stalls:", c.what, atStart);

        // The windows from a second after each stall up to the next one, and up to the end: the
        // delay most of them show (a window that a reopened stream's dropout cuts into may line
        // its few echoes up with the wrong clicks).
        for (size_t k = 0; k < stalls.size(); ++k) {
            const double from = stalls[k].second + RecoverySeconds;
            const double to = k + 1 < stalls.size() ? stalls[k + 1].first - PlayerLateSeconds : endAt;
            std::vector<double> after;
            for (const HeardDelayProbe::Window &w : windows)
                if (w.seconds >= from && w.seconds + WindowSeconds <= to && !std::isnan(w.delayMs))
                    after.push_back(w.delayMs);
            const double typical = medianOf(after);
            std::printf(" %.1f ms", typical);
            ASSERT_GE(after.size(), 2u) << c.what << ": too few windows with an echo after stall " << k + 1;
            EXPECT_NEAR(typical, atStart, BoundMs)
                << c.what << ": the heard delay from " << RecoverySeconds << " s after stall " << k + 1
                << " ended, against " << atStart << " ms at the start";
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

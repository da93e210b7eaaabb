// The delay heard on the desktop interface (PulseAudio) stays where it started while the
// microphone's clock runs fast or slow against the headphones': the stream resamples its input
// that much faster or slower. Measured end to end
// through a private daemon whose microphone is written at an offset clock
// (tests/support/PulseSessionRig.h), the delay from the recording of the headphones.
//
// The offset is ten times a poor sound card's, so that a short session drifts by more than the
// bound: uncorrected, 40 s at 1000 ppm add 40 ms to the delay.

#include "MedianOf.h"
#include "PulseSessionEngine.h"
#include "PulseSessionRig.h"
#include "SessionSignal.h"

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
    double ppm;
    int algorithm;
};

constexpr int Rate = 22050;
constexpr int Buffer = 512;
constexpr double SignalSeconds = 40.0;
// The largest drift from the start that the delay may show: one buffer and 10 ms.
constexpr double BoundMs = 1000.0 * Buffer / Rate + 10.0;

TEST(EnginePulseDrift, HeardDelayHoldsWhileTheMicrophoneClockRunsFastOrSlow)
{
    const Case cases[] = {
        {"microphone 1000 ppm fast, time domain", 1000.0, EffectChain::TimeDomain},
        {"microphone 1000 ppm slow, frequency domain", -1000.0, EffectChain::FrequencyDomain},
    };
    for (const Case &c : cases) {
        PulseSessionRig rig(Rate, SignalSeconds, c.ppm);
        ASSERT_TRUE(rig.start()) << c.what << ": the daemon or the recorder did not start: "
                                 << rig.server.log().constData();
        PulseSessionEngine::Settings settings;
        settings.algorithm = c.algorithm;
        settings.bypass = false;
        settings.buffer = Buffer;
        settings.buffers = 3;
        PulseSessionEngine session(rig, settings);
        QString why;
        ASSERT_TRUE(session.start(&why)) << c.what << ": " << why.toStdString();
        // The stream settles on its start before the signal comes.
        waitFor([] { return false; }, 2500);
        ASSERT_TRUE(rig.play());
        ASSERT_TRUE(waitFor([&] { return rig.played(); }, static_cast<int>(SignalSeconds * 1000) + 60000))
            << c.what << ": the microphone's writer did not get through the signal";
        const bool running = session.running();
        const PulseStream::Counts counts = session.counts();
        session.stop();
        rig.stop();
        ASSERT_TRUE(running) << c.what << ": the stream stopped during the session";

        SessionAnalysis analysis(rig.signal, rig.output, rig.inputStart(), rig.inputScale());
        const std::vector<SessionAnalysis::Window> windows = analysis.delays(3.0, 1.0);
        std::vector<double> first, last;
        int measured = 0;
        for (const SessionAnalysis::Window &w : windows) {
            if (std::isnan(w.delayMs))
                continue;
            ++measured;
            if (w.seconds < 5.0)
                first.push_back(w.delayMs);
            if (w.seconds + 3.0 > SignalSeconds - 5.0)
                last.push_back(w.delayMs);
        }
        ASSERT_GE(measured, static_cast<int>(windows.size()) * 9 / 10)
            << c.what << ": the echo was missing from " << windows.size() - measured << " of " << windows.size()
            << " windows";
        ASSERT_FALSE(first.empty() || last.empty()) << c.what;
        const double atStart = medianOf(first);
        const double atEnd = medianOf(last);
        std::printf("%s: heard delay %.1f ms at the start, %.1f ms at the end; %lld frames resampled out, %lld "
                    "dropped, %lld repeated, %d jumps (%lld frames)\n",
                    c.what, atStart, atEnd, static_cast<long long>(counts.framesResampled),
                    static_cast<long long>(counts.framesDropped), static_cast<long long>(counts.framesRepeated),
                    counts.jumps, static_cast<long long>(counts.framesJumped));
        for (const SessionAnalysis::Window &w : windows) {
            if (std::isnan(w.delayMs))
                continue;
            EXPECT_NEAR(w.delayMs, atStart, BoundMs) << c.what << ": the window at " << w.seconds << " s";
        }

        // The drift was taken up by the resampler's speed, in the right direction, about as many
        // frames as the clocks parted by over the stream's life (the signal and the seconds
        // around it). Jumps (after a stop of the machine) are not counted here.
        const double parted = c.ppm / 1e6 * Rate * SignalSeconds;
        const double followed = static_cast<double>(counts.framesResampled);
        EXPECT_GT(followed / parted, 0.8) << c.what << ": " << followed << " frames resampled out for " << parted;
        EXPECT_LT(followed / parted, 1.5) << c.what << ": " << followed << " frames resampled out for " << parted;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

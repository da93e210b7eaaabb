// The delay heard on the desktop interface at the start of a stream is the same on PipeWire's
// PulseAudio server as on PulseAudio itself, for the same settings: PipeWire's server adds
// latency of its own (its graph's cycle, which its timing of the streams leaves out, and the
// resampling from the graph's rate), and the stream takes what the server reports of it from
// its own queue. Measured end to end on a microphone and headphones of a private server
// (tests/support/PulseSessionRig.h), one recording holding what went in and what came out; the
// median of three starts, each a server and a stream of its own, on each server.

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
    int rate;
    int buffer;
    int buffers;
    int algorithm;
    bool bypass;
};

constexpr double SignalSeconds = 6.0;
constexpr int Starts = 3;
// How far PipeWire's start may lie from PulseAudio's: what PipeWire's server adds or takes
// beyond what its figures give, which depends on where the piece of input that completes a
// block falls against the graph's cycle (within 0.5 ms in both cases below with the input in
// pieces of a block; 3.5 ms above and 3.8 ms below with pieces of half a block), and the rig's
// own spread of a millisecond or so.
constexpr double ToleranceMs = 4.5;

// The delay heard over the first seconds of the signal, NaN when no window had the echo.
double heardAtStart(SessionServer::Kind server, const Case &c, std::string *why)
{
    PulseSessionRig rig(c.rate, SignalSeconds, 0.0, server);
    if (!rig.start()) {
        *why = "the server or the recorder did not start: " + rig.server.log().toStdString();
        return NAN;
    }
    PulseSessionEngine::Settings settings;
    settings.algorithm = c.algorithm;
    settings.bypass = c.bypass;
    settings.buffer = c.buffer;
    settings.buffers = c.buffers;
    PulseSessionEngine session(rig, settings);
    QString failure;
    if (!session.start(&failure)) {
        *why = failure.toStdString();
        return NAN;
    }
    // The stream settles on its start before the signal comes.
    waitFor([] { return false; }, 2500);
    if (!rig.play()) {
        *why = "the player did not start";
        return NAN;
    }
    waitFor([] { return false; }, static_cast<int>(SignalSeconds * 1000) + 1500);
    session.stop();
    rig.stop();
    const std::int64_t inputStart = rig.inputStart();
    if (inputStart < 0) {
        *why = "the input is not in the recording";
        return NAN;
    }
    SessionAnalysis analysis(rig.signal, rig.output, inputStart, rig.inputScale());
    std::vector<double> delays;
    for (const SessionAnalysis::Window &w : analysis.delays(3.0, 1.0))
        if (!std::isnan(w.delayMs) && w.seconds < 4.0)
            delays.push_back(w.delayMs);
    if (delays.empty())
        *why = "no window of the first seconds had the echo";
    return medianOf(delays);
}

TEST(EngineServerDelay, HeardDelayAtTheStartIsTheSameOnPipeWireAsOnPulseAudio)
{
    // Settings whose queue holds more than a block and FloorMs, from which PipeWire's own latency
    // can come: the window's own, 11 ms longer on PipeWire before it came from the queue; and the
    // frequency domain's short blocks with four buffers, where less of it is heard and a queue
    // shortened by too much would show.
    const Case cases[] = {
        {22050, 512, 3, EffectChain::TimeDomain, false},
        {22050, 256, 4, EffectChain::FrequencyDomain, false},
    };
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.rate) + " Hz, " + std::to_string(c.buffers) + " x "
            + std::to_string(c.buffer) + (c.algorithm == EffectChain::TimeDomain ? ", td" : ", fd")
            + (c.bypass ? ", bypass" : "");
        double medians[2];
        int k = 0;
        for (SessionServer::Kind server : {SessionServer::Kind::PulseAudio, SessionServer::Kind::PipeWire}) {
            std::vector<double> starts;
            for (int i = 0; i < Starts; ++i) {
                std::string why;
                const double heard = heardAtStart(server, c, &why);
                ASSERT_FALSE(std::isnan(heard)) << what << ": " << why;
                starts.push_back(heard);
            }
            medians[k++] = medianOf(starts);
        }
        std::printf("%s: heard at the start %.1f ms on PulseAudio, %.1f ms on PipeWire\n", what.c_str(), medians[0],
                    medians[1]);
        EXPECT_NEAR(medians[1], medians[0], ToleranceMs) << what;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The delay a speaker hears on the desktop interface over a long run, with stalls of the engine
// made on purpose: the engine in a loop through a private PulseAudio daemon
// (tests/support/PulseLoopEngine.h), clicks in, the recording cross-correlated with them
// (tests/support/HeardDelayProbe.h). Every stall alternately stops the whole process (SIGSTOP)
// or holds up the callback thread alone. Prints the heard delay at every step; with repeats,
// one line a run (each on a daemon and a stream of its own) and the spread of their starts,
// which is what the manual's tables of the system's own delay rest on.
//
// usage: kalvoro_heard_delay [--seconds S] [--step S] [--stall-every S] [--stall-ms MS]
//                            [--method fd|td] [--no-bypass] [--delay MS]
//                            [--rate HZ] [--buffer FRAMES] [--buffers N] [--repeats N]
//        defaults: 90 s, a step of 5 s, a 300 ms stall every 15 s, frequency domain, bypass on,
//        the slider at 40 ms; 22050 Hz, 3 buffers of 512 frames; one run.

#include "PulseLoopEngine.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Run
{
    bool ok = false;
    int granted = 0;
    std::vector<double> stalls;
    std::vector<HeardDelayProbe::Window> windows;
};

Run runOnce(int rate, int buffer, int buffers, int algorithm, bool bypass, float delayMs, double seconds,
            double step, double stallEvery, int stallMs)
{
    Run run;
    PulseLoopEngine loop(rate, buffer, buffers);
    QString why;
    if (!loop.start(algorithm, bypass, delayMs, seconds, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return run;
    }
    run.granted = loop.engine->bufferSize;
    for (double at = stallEvery; stallEvery > 0 && at + 2.0 < seconds; at += stallEvery) {
        loop.runUntil(at);
        run.stalls.push_back(loop.elapsed());
        loop.stall(static_cast<int>(run.stalls.size()) - 1, stallMs);
    }
    loop.runUntil(seconds);
    run.windows = loop.finish(1.0, step);
    run.ok = true;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 90.0;
    double step = 5.0;
    double stallEvery = 15.0;
    int stallMs = 300;
    int algorithm = EffectChain::FrequencyDomain;
    bool bypass = true;
    float delayMs = 40.0f;
    int rate = PulseLoopEngine::Rate;
    int buffer = PulseLoopEngine::Buffer;
    int buffers = PulseLoopEngine::Buffers;
    int repeats = 1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--seconds"))
            seconds = next.toDouble(), ++i;
        else if (a == QLatin1String("--step"))
            step = next.toDouble(), ++i;
        else if (a == QLatin1String("--stall-every"))
            stallEvery = next.toDouble(), ++i;
        else if (a == QLatin1String("--stall-ms"))
            stallMs = next.toInt(), ++i;
        else if (a == QLatin1String("--method"))
            algorithm = next == QLatin1String("td") ? EffectChain::TimeDomain : EffectChain::FrequencyDomain, ++i;
        else if (a == QLatin1String("--no-bypass"))
            bypass = false;
        else if (a == QLatin1String("--delay"))
            delayMs = next.toFloat(), ++i;
        else if (a == QLatin1String("--rate"))
            rate = next.toInt(), ++i;
        else if (a == QLatin1String("--buffer"))
            buffer = next.toInt(), ++i;
        else if (a == QLatin1String("--buffers"))
            buffers = next.toInt(), ++i;
        else if (a == QLatin1String("--repeats"))
            repeats = next.toInt(), ++i;
        else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (rate < 8000 || buffer < 16 || buffers < 1 || repeats < 1 || seconds < 3.0 || step <= 0.0) {
        std::fprintf(stderr, "a rate of 8000 Hz or more, a buffer of 16 frames or more, at least one buffer, "
                             "one repeat, 3 s and a step above 0 are needed\n");
        return 2;
    }

    std::printf("heard delay on the desktop interface: %s, bypass %s, slider %.0f ms, %d Hz, %d buffers of %d\n",
                algorithm == EffectChain::TimeDomain ? "time domain" : "frequency domain", bypass ? "on" : "off",
                static_cast<double>(delayMs), rate, buffers, buffer);
    std::vector<double> starts;
    for (int r = 0; r < repeats; ++r) {
        const Run run = runOnce(rate, buffer, buffers, algorithm, bypass, delayMs, seconds, step, stallEvery, stallMs);
        if (!run.ok)
            return 1;
        if (repeats == 1) {
            std::printf("the server granted buffers of %d frames\n", run.granted);
            if (!run.stalls.empty()) {
                std::printf("stalls of %d ms at (s):", stallMs);
                for (size_t i = 0; i < run.stalls.size(); ++i)
                    std::printf(" %.1f%s", run.stalls[i], i % 2 == 0 ? " (process)" : " (callback)");
                std::printf("\n");
            }
            std::printf("%8s %10s\n", "time s", "delay ms");
        }
        double first = NAN;
        double last = NAN;
        double largest = 0.0;
        for (const HeardDelayProbe::Window &w : run.windows) {
            if (repeats == 1) {
                if (std::isnan(w.delayMs))
                    std::printf("%8.1f %10s\n", w.seconds, "-");
                else
                    std::printf("%8.1f %10.1f\n", w.seconds, w.delayMs);
            }
            if (std::isnan(w.delayMs))
                continue;
            if (std::isnan(first))
                first = w.delayMs;
            last = w.delayMs;
            largest = std::max(largest, w.delayMs);
        }
        if (repeats > 1)
            std::printf("run %d (buffers of %d granted): ", r + 1, run.granted);
        std::printf("start %.1f ms, end %.1f ms, largest %.1f ms; the bound is the start plus %.1f ms\n", first, last,
                    largest, 1000.0 * run.granted / rate + 10.0);
        if (!std::isnan(first))
            starts.push_back(first);
    }
    if (repeats > 1 && !starts.empty()) {
        std::sort(starts.begin(), starts.end());
        std::printf("starts of %zu runs: median %.1f ms, %.1f to %.1f ms\n", starts.size(), starts[starts.size() / 2],
                    starts.front(), starts.back());
    }
    return 0;
}

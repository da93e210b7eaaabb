// The delay a speaker hears on the desktop interface over a long run, with stalls of the engine
// made on purpose: the engine in a loop through a private PulseAudio daemon
// (tests/support/PulseLoopEngine.h), clicks in, the recording cross-correlated with them
// (tests/support/HeardDelayProbe.h). Every stall alternately stops the whole process (SIGSTOP)
// or holds up the callback thread alone. Prints the heard delay at every step.
//
// usage: kalvoro_heard_delay [--seconds S] [--step S] [--stall-every S] [--stall-ms MS]
//                            [--method fd|td] [--no-bypass] [--delay MS]
//        defaults: 90 s, a step of 5 s, a 300 ms stall every 15 s, frequency domain, bypass on,
//        the slider at 40 ms; 22050 Hz, 3 buffers of 512 frames.

#include "PulseLoopEngine.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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
        else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }

    PulseLoopEngine loop;
    QString why;
    if (!loop.start(algorithm, bypass, delayMs, seconds, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    std::printf("heard delay on the desktop interface: %s, bypass %s, slider %.0f ms, %d Hz, %d buffers of %d\n",
                algorithm == EffectChain::TimeDomain ? "time domain" : "frequency domain", bypass ? "on" : "off",
                static_cast<double>(delayMs), PulseLoopEngine::Rate, PulseLoopEngine::Buffers, PulseLoopEngine::Buffer);
    std::vector<double> stalls;
    int stallCount = 0;
    for (double at = stallEvery; stallEvery > 0 && at + 2.0 < seconds; at += stallEvery) {
        loop.runUntil(at);
        stalls.push_back(loop.elapsed());
        if (stallCount++ % 2 == 0)
            loop.stallProcess(stallMs);
        else
            loop.stallCallback(stallMs);
    }
    loop.runUntil(seconds);
    const std::vector<HeardDelayProbe::Window> windows = loop.finish(1.0, step);

    std::printf("stalls of %d ms at (s):", stallMs);
    for (size_t i = 0; i < stalls.size(); ++i)
        std::printf(" %.1f%s", stalls[i], i % 2 == 0 ? " (process)" : " (callback)");
    std::printf("\n%8s %10s\n", "time s", "delay ms");
    double first = NAN;
    double last = NAN;
    double largest = 0.0;
    for (const HeardDelayProbe::Window &w : windows) {
        if (std::isnan(w.delayMs)) {
            std::printf("%8.1f %10s\n", w.seconds, "-");
            continue;
        }
        std::printf("%8.1f %10.1f\n", w.seconds, w.delayMs);
        if (std::isnan(first))
            first = w.delayMs;
        last = w.delayMs;
        largest = std::max(largest, w.delayMs);
    }
    std::printf("start %.1f ms, end %.1f ms, largest %.1f ms; the bound is the start plus %.1f ms\n", first, last,
                largest, 1000.0 * PulseLoopEngine::Buffer / PulseLoopEngine::Rate + 10.0);
    return 0;
}

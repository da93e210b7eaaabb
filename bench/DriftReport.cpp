// What the listener hears of the drift's correction on the desktop stream: the real pump and
// latency keeper on a made-up timeline of two clocks (tests/support/DriftTimeline.h), the
// microphone that many ppm fast or slow, on a 1 kHz tone, a 3 kHz tone and a held vowel at
// 200 Hz; everything outside their partials against them (tests/support/PartialResidue.h), over
// the whole run after its first 2 s and in its worst window.
//
// usage: kalvoro_drift [--seconds S] [--ppm P]... [--rate HZ]... [--period FRAMES] [--jitter MS]
//        defaults: 60 s, 100 and 1000 ppm each way, 22050, 44100 and 48000 Hz, blocks of 512,
//        pieces up to 1 ms late.

#include "DriftTimeline.h"
#include "PartialResidue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct SignalCase
{
    const char *name;
    std::vector<double> partials;
    std::function<double(double)> signal;
};

} // namespace

int main(int argc, char **argv)
{
    double seconds = 60.0;
    std::vector<double> ppms;
    std::vector<int> rates;
    int period = 512;
    double jitterMs = 1.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--ppm"))
            ppms.push_back(std::atof(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rate"))
            rates.push_back(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--period"))
            period = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--jitter"))
            jitterMs = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (ppms.empty())
        ppms = {100.0, -100.0, 1000.0, -1000.0};
    if (rates.empty())
        rates = {22050, 44100, 48000};

    std::printf("rate ppm signal: residue over the run / worst window (dB against the partials); "
                "frames dropped, repeated, jumps\n");
    for (int rate : rates) {
        std::vector<SignalCase> signals = {
            {"1 kHz", {1000.0}, DriftSignals::tone(1000.0)},
            {"3 kHz", {3000.0}, DriftSignals::tone(3000.0)},
            {"vowel 200 Hz", {}, DriftSignals::vowel(200.0, 0.35 * rate)},
        };
        for (double f = 200.0; f <= 0.35 * rate; f += 200.0)
            signals.back().partials.push_back(f);
        for (double ppm : ppms)
            for (const SignalCase &s : signals) {
                DriftTimeline t;
                t.rate = rate;
                t.period = period;
                t.queue = 3 * period;
                t.ppm = ppm;
                t.fragment = std::min(period / 2, rate / 100);
                t.jitterMs = jitterMs;
                t.seconds = seconds;
                t.signal = s.signal;
                const DriftTimeline::Outcome o = t.run();
                const PartialResidue::Result r =
                    PartialResidue::measure(o.output, rate, s.partials, static_cast<std::size_t>(2 * rate), o.output.size());
                std::printf("%5d %+6.0f %-12s: %7.1f / %7.1f dB; %lld, %lld, %d\n", rate, ppm, s.name, r.db,
                            r.worstDb, static_cast<long long>(o.framesDropped), static_cast<long long>(o.framesRepeated),
                            o.jumps);
                std::fflush(stdout);
            }
    }
    return 0;
}

// What the listener hears of the drift's correction on the desktop stream: the real pump and
// latency keeper on a made-up timeline of two clocks (tests/support/DriftTimeline.h), the
// microphone that many ppm fast or slow, on a 1 kHz tone, a 3 kHz tone and a held vowel at
// 200 Hz; everything outside their partials against them (tests/support/PartialResidue.h), over
// the whole run after its first 2 s and in its worst window. Then the processor time the
// stream's resampler takes per second of audio, and libsamplerate's converters beside it as
// yardsticks (this program alone links libsamplerate).
//
// usage: kalvoro_drift [--seconds S] [--ppm P]... [--rate HZ]... [--period FRAMES] [--jitter MS]
//        defaults: 60 s, 100 and 1000 ppm each way, 22050, 44100 and 48000 Hz, blocks of 512,
//        pieces up to 1 ms late.

#include "DriftTimeline.h"
#include "PartialResidue.h"

#include "InputResampler.h"

#ifdef KALVORO_HAVE_SAMPLERATE
#include <samplerate.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <string>
#include <vector>

namespace {

// partials lists the frequencies PartialResidue counts as wanted signal; for the vowel they are
// filled in after the list is built.
struct SignalCase
{
    const char *name;
    std::vector<double> partials;
    std::function<double(double)> signal;
};

// The largest absolute distance between the held frame count and the target, over samples taken at
// or after 2 s only; with no such samples it is 0. For example, a target of 1536 with 1400 held
// gives 136.
std::int64_t wander(const DriftTimeline::Outcome &o)
{
    std::int64_t largest = 0;
    for (const auto &[at, held] : o.held)
        if (at >= 2.0)
            largest = std::max<std::int64_t>(largest, std::llabs(held - o.target));
    return largest;
}

// The CPU time of the calling thread only, so other processes and threads do not count.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 60.0;
    std::vector<double> ppms;
    std::vector<int> rates;
    int period = 512;
    double jitterMs = 1.0;
    // Options are read in pairs, so a last option without a value is ignored. --ppm and --rate may
    // repeat and add up, and the defaults apply only when none is given. atof and atoi give 0 for
    // text that is not a number.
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
                "frames dropped, repeated, jumps; frames the speed took out (-: put in); the held frames' "
                "largest distance from the start after 2 s\n");
    for (int rate : rates) {
        // Built once per rate because the vowel's upper limit is 0.35 of the rate.
        std::vector<SignalCase> signals = {
            {"1 kHz", {1000.0}, DriftSignals::tone(1000.0)},
            {"3 kHz", {3000.0}, DriftSignals::tone(3000.0)},
            {"vowel 200 Hz", {}, DriftSignals::vowel(200.0, 0.35 * rate)},
        };
        // Partials every 200 Hz up to that same limit. At 22050 Hz the limit is 7717.5 Hz, giving
        // 38 partials up to 7600 Hz; at 48000 Hz there are 84.
        for (double f = 200.0; f <= 0.35 * rate; f += 200.0)
            signals.back().partials.push_back(f);
        for (double ppm : ppms)
            for (const SignalCase &s : signals) {
                DriftTimeline t;
                t.rate = rate;
                t.period = period;
                t.queue = 3 * period;
                t.ppm = ppm;
                // The smaller of half a period and 10 ms of frames: at 48000 Hz with a period of
                // 512 that is min(256, 480) = 256, and at 22050 Hz it is min(256, 220) = 220.
                t.fragment = std::min(period / 2, rate / 100);
                t.jitterMs = jitterMs;
                t.seconds = seconds;
                t.signal = s.signal;
                const DriftTimeline::Outcome o = t.run();
                const PartialResidue::Result r =
                    PartialResidue::measure(o.output, rate, s.partials, static_cast<std::size_t>(2 * rate), o.output.size());
                std::printf("%5d %+6.0f %-12s: %7.1f / %7.1f dB; %lld, %lld, %d; %.1f; %lld\n", rate, ppm, s.name, r.db,
                            r.worstDb, static_cast<long long>(o.framesDropped), static_cast<long long>(o.framesRepeated),
                            o.jumps, o.framesResampled, static_cast<long long>(wander(o)));
                // Flushed so each line shows while the remaining cases, each of them seconds long,
                // are still running.
                std::fflush(stdout);
            }
    }

    std::printf("\nthe resampler alone, blocks of %d at 1000 ppm: processor time per second of audio, its delay; "
                "libsamplerate's converters beside it as yardsticks\n", period);
    for (int rate : rates) {
        // Each call offers period + 2 input frames from the same buffer and room for one period of
        // output.
        std::vector<float> in(static_cast<std::size_t>(period) * 2), out(static_cast<std::size_t>(period));
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / rate));
        const std::int64_t frames = static_cast<std::int64_t>(seconds * rate);
        {
            InputResampler resampler;
            resampler.reset(1);
            const double t0 = threadSeconds();
            // The loop counts output frames until the run's length in seconds has been made.
            for (std::int64_t made = 0; made < frames;) {
                std::size_t used = 0, got = 0;
                resampler.process(in.data(), static_cast<std::size_t>(period) + 2, out.data(),
                                  static_cast<std::size_t>(period), 1.001, &used, &got);
                made += static_cast<std::int64_t>(got);
            }
            const double spent = threadSeconds() - t0;
            // For example, 0.03 s spent over a 60 s run gives 500 us per audio second, or 0.050 %
            // of a core.
            std::printf("%5d %-22s: %7.0f us (%.3f %% of a core), %d frames\n", rate, "the stream's", 1e6 * spent / seconds,
                        100.0 * spent / seconds, resampler.latency());
        }
#ifdef KALVORO_HAVE_SAMPLERATE
        // Compiled only when KALVORO_HAVE_SAMPLERATE is defined.
        const std::pair<const char *, int> converters[] = {
            {"libsamplerate fastest", SRC_SINC_FASTEST},
            {"libsamplerate medium", SRC_SINC_MEDIUM_QUALITY},
            {"libsamplerate best", SRC_SINC_BEST_QUALITY},
        };
        for (const auto &[name, type] : converters) {
            int error = 0;
            SRC_STATE *state = src_new(type, 1, &error);
            // A converter whose state cannot be created is skipped.
            if (!state)
                continue;
            const double t0 = threadSeconds();
            for (std::int64_t made = 0; made < frames;) {
                // libsamplerate's ratio is output frames per input frame, so 1 / 1.001 is the
                // reciprocal of the 1.001 given to the stream's resampler. The same value is set
                // on the state and in the data.
                src_set_ratio(state, 1.0 / 1.001);
                SRC_DATA data{};
                data.data_in = in.data();
                data.input_frames = period + 2;
                data.data_out = out.data();
                data.output_frames = period;
                data.src_ratio = 1.0 / 1.001;
                // An error ends this converter's loop; the time printed covers only the frames
                // made so far.
                if (src_process(state, &data) != 0)
                    break;
                made += data.output_frames_gen;
            }
            const double spent = threadSeconds() - t0;
            std::printf("%5d %-22s: %7.0f us (%.3f %% of a core)\n", rate, name, 1e6 * spent / seconds,
                        100.0 * spent / seconds);
            // Each state made by src_new is freed here once its timing is printed.
            src_delete(state);
        }
#endif
    }
    return 0;
}

// Dropouts come from the slowest callback, not the average one: a callback that takes longer
// than its buffer lasts makes the driver play a gap. This times every single call of the audio
// callback path (and of each library, fed the same driver buffers) over a long stretch of the
// speech-like input and reports the distribution as a share of the buffer's duration.
//
// Times are the calling thread's CPU time, so that other work on a shared machine does not
// count; on an old laptop beside a video call multiply by how much slower that CPU is and
// compare with 100 %.

#include "ShifterFactory.h"
#include "SpeechSignal.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr double Seconds = 20.0;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double quantile(std::vector<double> &sorted, double q)
{
    const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(q * double(sorted.size())));
    return sorted[i];
}

} // namespace

int main()
{
    const Method methods[] = {Method::CallbackTimeDomain, Method::CallbackPhaseVocoder, Method::RubberBand,
                              Method::SoundTouch};
    const int slider = 50;
    std::printf("CPU time of each callback (driver buffer) over %.0f s of speech-like input, slider %+d\n", Seconds,
                slider);
    std::printf("headroom = period / p99.9: how many times slower a processor may be before one callback in a "
                "thousand misses its deadline\n");
    std::printf("%6s %5s %8s  %-12s %9s %9s %9s %9s %8s %8s %9s\n", "rate", "buf", "period", "method", "median",
                "p99", "p99.9", "max", "max%", "mean%", "headroom");
    std::printf("%6s %5s %8s  %-12s %9s %9s %9s %9s\n", "", "", "ms", "", "us", "us", "us", "us");
    for (int rate : offeredRates()) {
        const std::vector<float> in = SpeechSignal::speechLike(rate, 8.0);
        for (int buffer : offeredBuffers()) {
            const double period = double(buffer) / rate;
            for (Method m : methods) {
                auto shifter = makeShifter(m, rate, buffer);
                shifter->setSlider(slider);
                const size_t block = static_cast<size_t>(shifter->blockSize());
                std::vector<float> out(block);
                const size_t calls = static_cast<size_t>(Seconds * rate / double(block));
                std::vector<double> times;
                times.reserve(calls);
                size_t pos = 0;
                for (size_t c = 0; c < calls + 50; ++c) {
                    const double t0 = threadSeconds();
                    shifter->process(in.data() + pos, out.data());
                    const double t1 = threadSeconds();
                    if (c >= 50) // past the start-up, when every buffer is full
                        times.push_back(t1 - t0);
                    pos += block;
                    if (pos + block > in.size())
                        pos = 0;
                }
                double total = 0.0;
                for (double t : times)
                    total += t;
                std::sort(times.begin(), times.end());
                const double p999 = quantile(times, 0.999);
                std::printf("%6d %5d %8.2f  %-12s %9.1f %9.1f %9.1f %9.1f %7.1f%% %7.2f%% %8.0fx\n", rate, buffer,
                            1000.0 * period, methodName(m).c_str(), 1e6 * quantile(times, 0.5),
                            1e6 * quantile(times, 0.99), 1e6 * p999, 1e6 * times.back(),
                            100.0 * times.back() / period, 100.0 * total / double(times.size()) / period,
                            p999 > 0 ? period / p999 : 0.0);
            }
        }
    }
    return 0;
}

// CPU cost of every pitch-shifting method on the same speech-like input, at every rate and
// driver buffer the options dialog offers and at the slider values 0, +50 and -100; then a
// summary: CPU milliseconds per second of audio (median of the repetitions), the real-time
// factor, and the ratio of each Kalvoro method to each library.

#include "ShifterFactory.h"
#include "SpeechSignal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The three slider values every method is run at; the summary tables take their rows from them in
// the same order.
const int sliders[] = {0, 50, -100};
// Length of the speech-like input made for each rate; runCase wraps back to its start, so the
// repetitions reuse this stretch.
constexpr double InputSeconds = 8.0;

// One registered benchmark; caseName turns it into the key that links the benchmark's run name to
// its entry in results.
struct Case {
    Method method;
    int rate;
    int buffer;
    int slider;
};

// Filled by SummaryReporter from the runs of one case. A block of 0 means no run reported a
// "block" counter, and cpuPerAudioSecond treats that as not run. A medianSeconds of -1 means no
// median aggregate arrived, so the per-iteration times are used instead.
struct Result {
    int block = 0;
    double medianSeconds = -1.0;
    std::vector<double> cpuSecondsPerIteration;
};

std::map<std::string, Case> cases;
std::map<std::string, Result> results;
// Keyed by rate and filled in main before any benchmark runs; runCase reads it with at(), which
// throws for a rate that is missing.
std::map<int, std::vector<float>> inputs;

// For example a slider of -100 at 48000 Hz with a 256-frame buffer gives
// "<method>/48000/256/p-100", and +50 gives "p50". The results lookup works only while the run
// name reported equals this string.
std::string caseName(const Case &c)
{
    return methodName(c.method) + "/" + std::to_string(c.rate) + "/" + std::to_string(c.buffer) + "/p" +
           std::to_string(c.slider);
}

void runCase(benchmark::State &state, Case c)
{
    // The shifter is built and warmed up before the timed loop, so its construction and start-up
    // never count in the measured time.
    auto shifter = makeShifter(c.method, c.rate, c.buffer);
    shifter->setSlider(c.slider);
    const std::vector<float> &in = inputs.at(c.rate);
    // The block comes from the shifter, not from c.buffer; the "block" counter and the
    // audio-seconds arithmetic use this value.
    const size_t block = static_cast<size_t>(shifter->blockSize());
    std::vector<float> out(block);
    size_t pos = 0;
    auto step = [&] {
        shifter->process(in.data() + pos, out.data());
        pos += block;
        // Wraps when the next block would run past the end, so every read stays inside the input.
        if (pos + block > in.size())
            pos = 0;
    };
    // Half a second first, so that every internal buffer is full and the phases run.
    for (size_t n = 0; n < size_t(c.rate) / 2; n += block)
        step();
    // Each iteration processes exactly one block.
    for (auto _ : state) {
        step();
        // Both calls keep the compiler from dropping the processing whose output is never read.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // This counter is what SummaryReporter reads to learn the block size.
    state.counters["block"] = double(block);
    // The per-iteration audio seconds, multiplied by the iteration count and divided by the
    // measured time, give audio seconds processed per second.
    state.counters["xRT"] = benchmark::Counter(double(block) / c.rate, benchmark::Counter::kIsIterationInvariantRate);
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Only the per-iteration runs and the "median" aggregate are kept. With the default
    // --benchmark_report_aggregates_only=true only aggregates arrive, so cpuSecondsPerIteration
    // stays empty unless that flag is overridden.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !isMedian)
                continue;
            Result &r = results[run.run_name.str()];
            // The adjusted CPU time is per iteration in the run's unit (microseconds here);
            // dividing by the unit's multiplier gives seconds, so 250 us becomes 0.00025.
            const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (isMedian)
                r.medianSeconds = seconds;
            else
                r.cpuSecondsPerIteration.push_back(seconds);
            auto it = run.counters.find("block");
            if (it != run.counters.end())
                r.block = int(it->second.value);
        }
        // Forwarding keeps the normal console table alongside the collected figures.
        ConsoleReporter::ReportRuns(runs);
    }
};

// The vector is taken by value so that sorting leaves the caller's copy untouched; for {3, 1, 2,
// 4} the result is 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// CPU milliseconds per second of audio, or a negative value when the case did not run.
double cpuPerAudioSecond(const Case &c)
{
    auto it = results.find(caseName(c));
    if (it == results.end() || it->second.block == 0)
        return -1.0;
    // For example, a block of 512 at 48000 Hz lasts 0.010667 s; 0.0002 s per block then gives 1000
    // * 0.0002 / 0.010667 = 18.75 ms per audio second.
    const double audioSeconds = double(it->second.block) / c.rate;
    const double perBlock = it->second.medianSeconds >= 0 ? it->second.medianSeconds
                                                          : median(it->second.cpuSecondsPerIteration);
    return 1000.0 * perBlock / audioSeconds;
}

void printSummary()
{
    const std::vector<Method> &methods = allMethods();
    std::printf("\nCPU ms per second of audio (median of repetitions); real-time factor = 1000 / value\n");
    std::printf("%6s %5s %5s", "rate", "buf", "p");
    for (Method m : methods)
        std::printf(" %12s", methodName(m).c_str());
    std::printf("\n");
    for (int rate : offeredRates())
        for (int buffer : offeredBuffers())
            for (int p : sliders) {
                std::printf("%6d %5d %+5d", rate, buffer, p);
                for (Method m : methods) {
                    const double v = cpuPerAudioSecond({m, rate, buffer, p});
                    if (v < 0)
                        std::printf(" %12s", "-");
                    else
                        std::printf(" %12.3f", v);
                }
                std::printf("\n");
            }

    std::printf("\nReal-time factor (audio seconds per CPU second)\n");
    std::printf("%6s %5s %5s", "rate", "buf", "p");
    for (Method m : methods)
        std::printf(" %12s", methodName(m).c_str());
    std::printf("\n");
    for (int rate : offeredRates())
        for (int buffer : offeredBuffers())
            for (int p : sliders) {
                std::printf("%6d %5d %+5d", rate, buffer, p);
                for (Method m : methods) {
                    const double v = cpuPerAudioSecond({m, rate, buffer, p});
                    // The guard also avoids dividing by zero for a value of 0.
                    if (v <= 0)
                        std::printf(" %12s", "-");
                    else
                        std::printf(" %12.0f", 1000.0 / v);
                }
                std::printf("\n");
            }

    std::printf("\nCPU ratio Kalvoro / library (below 1: Kalvoro is cheaper)\n");
    std::printf("%6s %5s %5s", "rate", "buf", "p");
    // The column headers abbreviate these two libraries, while the keys in ratios use the full
    // method names.
    const Method libraries[] = {Method::RubberBand, Method::SoundTouch};
    for (Method m : methods)
        if (isKalvoro(m))
            for (Method lib : libraries)
                std::printf(" %20s", (methodName(m) + "/" + (lib == Method::RubberBand ? "RB" : "ST")).c_str());
    std::printf("\n");
    // A std::map, so the final summary lists the pairs in key order.
    std::map<std::string, std::vector<double>> ratios;
    for (int rate : offeredRates())
        for (int buffer : offeredBuffers())
            for (int p : sliders) {
                std::printf("%6d %5d %+5d", rate, buffer, p);
                for (Method m : methods) {
                    if (!isKalvoro(m))
                        continue;
                    const double v = cpuPerAudioSecond({m, rate, buffer, p});
                    for (Method lib : libraries) {
                        const double l = cpuPerAudioSecond({lib, rate, buffer, p});
                        // Either side missing prints "-"; l <= 0 also keeps the division away from
                        // zero.
                        if (v < 0 || l <= 0) {
                            std::printf(" %20s", "-");
                            continue;
                        }
                        std::printf(" %20.3f", v / l);
                        ratios[methodName(m) + "/" + methodName(lib)].push_back(v / l);
                    }
                }
                std::printf("\n");
            }
    std::printf("\nMedian ratio over all rates, buffers and slider values\n");
    // Every vector here holds at least one value, since entries are only created by push_back, so
    // min_element and max_element are never dereferenced on an empty range.
    for (const auto &[pair, values] : ratios)
        std::printf("  %-28s %.3f  (min %.3f, max %.3f)\n", pair.c_str(), median(values),
                    *std::min_element(values.begin(), values.end()),
                    *std::max_element(values.begin(), values.end()));
}

} // namespace

int main(int argc, char **argv)
{
    // The inputs must exist before any benchmark runs, because runCase reads them by rate.
    for (int rate : offeredRates())
        inputs[rate] = SpeechSignal::speechLike(rate, InputSeconds);
    for (Method m : allMethods())
        for (int rate : offeredRates())
            for (int buffer : offeredBuffers())
                for (int p : sliders) {
                    const Case c{m, rate, buffer, p};
                    const std::string name = caseName(c);
                    cases[name] = c;
                    // Each registration takes its own Case, which is passed on to runCase.
                    benchmark::RegisterBenchmark(name.c_str(), runCase, c)->Unit(benchmark::kMicrosecond);
                }

    // Defaults that a command-line flag given after them overrides.
    std::vector<char *> args = {argv[0]};
    // Defaults: 5 repetitions, a minimum time of 0.05 s per repetition, and only aggregates
    // reported.
    std::string reps = "--benchmark_repetitions=5", minTime = "--benchmark_min_time=0.05",
                aggregates = "--benchmark_report_aggregates_only=true";
    args.push_back(reps.data());
    args.push_back(minTime.data());
    args.push_back(aggregates.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    // Initialize removes the flags it recognises from args and lowers count; anything left over is
    // reported and ends the program with status 1.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed after every benchmark has reported, so results is complete.
    printSummary();
    benchmark::Shutdown();
    return 0;
}

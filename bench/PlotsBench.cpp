// Cost of the live plots: the feed that the audio callback pays for every block, the worker's
// alignment and spectrum that run every 40 ms on the low-priority thread, and the GUI thread's
// redraw of both plots. Offscreen widgets, no audio server.

#include "AudioOperations.h"
#include "DrawPlots.h"
#include "SpectrumAnalyzer.h"

#include <QApplication>
#include <QFrame>

#include <qwt_plot.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// The worker's body, called in place so its cost is measured without the thread start.
class MeasuredPlots : public DrawPlots
{
public:
    using DrawPlots::DrawPlots;
    using DrawPlots::run;
};

struct Fixture
{
    Fixture()
    {
        timeBox.setGeometry(0, 0, 489, 130);
        specBox.setGeometry(0, 140, 489, 130);
        engine.sampleRate = 44100; // the widest alignment search
        plots.configureScales();
        plots.setPlotsVisible(true, true);
        voice.resize(4096);
        for (size_t n = 0; n < voice.size(); ++n)
            voice[n] = static_cast<float>(0.4 * std::sin(n * 0.05) + 0.2 * std::sin(n * 0.1 + 1.0));
    }

    QWidget window;
    QFrame timeBox{&window};
    QFrame specBox{&window};
    AudioOperations engine;
    MeasuredPlots plots{&timeBox, &specBox, &engine};
    std::vector<float> voice;
};

Fixture *fixture = nullptr;

void feedWithSnapshot(benchmark::State &state)
{
    const unsigned int block = static_cast<unsigned int>(state.range(0));
    for (auto _ : state) {
        fixture->plots.snapshotReady = false; // the drawing side free: ring and snapshot copy
        fixture->plots.feedSamples(block, fixture->voice.data(), 0.8f);
    }
}
BENCHMARK(feedWithSnapshot)->Arg(64)->Arg(512)->Arg(2048);

void feedRingOnly(benchmark::State &state)
{
    const unsigned int block = static_cast<unsigned int>(state.range(0));
    fixture->plots.snapshotReady = true; // a snapshot waits: only the ring is written
    for (auto _ : state)
        fixture->plots.feedSamples(block, fixture->voice.data(), 0.8f);
}
BENCHMARK(feedRingOnly)->Arg(64)->Arg(512)->Arg(2048);

void workerRun(benchmark::State &state)
{
    fixture->plots.snapshotReady = false;
    fixture->plots.feedSamples(1024, fixture->voice.data(), 1.0f);
    for (auto _ : state)
        fixture->plots.run();
}
BENCHMARK(workerRun)->Unit(benchmark::kMicrosecond);

void spectrumOnly(benchmark::State &state)
{
    SpectrumAnalyzer analyzer;
    for (auto _ : state) {
        analyzer.analyse(fixture->voice.data());
        benchmark::DoNotOptimize(analyzer.levels[0]);
    }
}
BENCHMARK(spectrumOnly)->Unit(benchmark::kMicrosecond);

void redrawBothPlots(benchmark::State &state)
{
    fixture->window.show();
    for (auto _ : state) {
        fixture->plots.timePlot->replot();
        fixture->plots.specPlot->replot();
    }
}
BENCHMARK(redrawBothPlots)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture f;
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fixture = nullptr;
    return 0;
}
